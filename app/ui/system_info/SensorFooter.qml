import QtQuick
import Varnoke

// The end of a sensor section: why a figure is missing, a smaller line under it, and the button
// that sets the sensor driver up or restarts with administrator rights.
Item {
    id: footer
    objectName: "SensorFooter"
    property var row: ({})
    readonly property bool has_button: (row.action_label ?? "") !== ""
    readonly property bool has_detail: (row.action_note ?? "") !== ""
    readonly property bool divided: (row.meters ?? []).length > 0 || (row.cores ?? []).length > 0 || (row.note ?? "") !== ""
    readonly property real text_width: Math.max(width - (has_button ? button.width + 12 : 0), 0)
    implicitHeight: Math.max(texts.implicitHeight, has_button ? 30 : 0) + 18
    height: implicitHeight

    Rectangle {
        objectName: "SensorFooterDivider"
        visible: footer.divided
        width: footer.width
        height: 1
        color: ColorSchemeData.dark ? "#1F2832" : "#E4DFD5"
    }
    Column {
        id: texts
        y: 10 + Math.max((footer.height - 18 - implicitHeight) / 2, 0)
        width: footer.text_width
        spacing: 4
        Text {
            width: parent.width
            wrapMode: Text.WordWrap
            text: footer.row.status ?? ""
            textFormat: Text.PlainText
            font.pixelSize: 12
            color: ColorSchemeData.dark ? "#AAB4C0" : "#465260"
            Accessible.role: Accessible.StaticText
            Accessible.name: text
        }
        Text {
            visible: footer.has_detail
            width: parent.width
            wrapMode: Text.WordWrap
            text: footer.row.action_note ?? ""
            textFormat: Text.PlainText
            font.pixelSize: 11
            color: ColorSchemeData.dark ? "#8B95A1" : "#5E6772"
            Accessible.role: Accessible.StaticText
            Accessible.name: text
            Accessible.ignored: !visible
        }
    }
    TextButton {
        id: button
        visible: footer.has_button
        x: footer.width - width
        y: 10 + Math.max((footer.height - 10 - 8 - 30) / 2, 0)
        label: footer.row.action_label ?? ""
        Accessible.ignored: !visible
        // The row's code as it is at the moment of the press, 0 included.
        onClicked: SummaryPageData.set_up_sensors(footer.row.action ?? 0)
    }
}
