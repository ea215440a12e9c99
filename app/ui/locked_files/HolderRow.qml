import QtQuick
import Varnoke

// One program that holds the checked file or folder: its icon, name, kind and what it holds,
// and its action buttons. The row itself takes no clicks; only its buttons do.
Item {
    id: row
    objectName: "HolderRow"
    property int pid: 0
    property string name
    property string role
    property string holds
    property string icon
    property bool has_icon: false
    property string initial
    property var actions: []
    signal act(int pid, int code)
    readonly property bool dark: ColorSchemeData.dark
    height: 60

    RowIcon {
        x: 28
        y: 20
        source: row.icon
        has_icon: row.has_icon
        initial: row.initial
    }
    Column {
        id: text_column
        x: 28 + 20 + 12
        width: Math.max(buttons.x - (buttons.width > 0 ? 12 : 0) - x, 0)
        anchors.verticalCenter: parent.verticalCenter
        spacing: 1
        Text {
            objectName: "HolderName"
            width: text_column.width
            elide: Text.ElideRight
            text: row.name
            textFormat: Text.PlainText
            font.pixelSize: 13
            font.weight: Font.DemiBold
            color: row.dark ? "#ECEFF3" : "#18212C"
            Accessible.role: Accessible.StaticText
            Accessible.name: text
        }
        Text {
            objectName: "HolderRole"
            // A program of no known kind and without a description has no line: the column closes up.
            visible: text !== ""
            width: text_column.width
            elide: Text.ElideRight
            text: row.role
            textFormat: Text.PlainText
            font.pixelSize: 12
            color: row.dark ? "#AAB4C0" : "#465260"
            Accessible.role: Accessible.StaticText
            Accessible.name: text
        }
        Loader {
            active: row.holds !== ""
            visible: active
            width: text_column.width
            sourceComponent: Text {
                objectName: "HolderHolds"
                width: text_column.width
                elide: Text.ElideRight
                text: row.holds
                textFormat: Text.PlainText
                font.pixelSize: 12
                color: row.dark ? "#8B95A1" : "#5E6772"
                Accessible.role: Accessible.StaticText
                Accessible.name: text
            }
        }
    }
    Row {
        id: buttons
        x: row.width - 28 - width
        y: 15
        spacing: 12
        Repeater {
            model: row.actions
            TextButton {
                required property var modelData
                label: modelData.label
                primary: modelData.suggested
                acts_on: row.name
                onClicked: row.act(row.pid, modelData.code)
            }
        }
    }
}
