import QtQuick
import Varnoke

// The Ctrl+Shift+Esc row: what the setting does now and, where it may be changed, a switch
// that moves only when the app rewrites it.
Item {
    id: row
    objectName: "TaskmgrRow"
    property bool replaced: false
    property bool switchable: false
    property string note
    signal toggled()
    implicitHeight: Math.max(labels.implicitHeight, switchable ? 20 : 0)

    Column {
        id: labels
        width: row.width - (row.switchable ? 54 : 16)
        y: Math.max(row.height - implicitHeight, 0) / 2
        spacing: 2
        Text {
            width: labels.width
            text: "Open Varnoke with Ctrl+Shift+Esc"
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            font.pixelSize: 13
            color: ThemeData.text
            Accessible.role: Accessible.StaticText
            Accessible.name: text
        }
        Loader {
            active: row.note !== ""
            width: labels.width
            sourceComponent: Text {
                objectName: "TaskmgrRowNote"
                width: labels.width
                text: row.note
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                font.pixelSize: 12
                color: ThemeData.text_secondary
                Accessible.role: Accessible.StaticText
                Accessible.name: text
            }
        }
    }
    Loader {
        active: row.switchable
        x: row.width - 38
        y: Math.max(row.height - 20, 0) / 2
        sourceComponent: ControlledToggleSwitch {
            objectName: "TaskmgrRowSwitch"
            label: "Open Varnoke with Ctrl+Shift+Esc"
            checked: row.replaced
            onToggle_requested: row.toggled()
        }
    }
}
