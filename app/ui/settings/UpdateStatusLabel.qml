import QtQuick
import Varnoke

// The update-status row's label column: the status and, while updates work here, what a
// look sends.
Column {
    id: label
    objectName: "UpdateStatusLabel"
    property string status
    property string note
    property bool note_shown: false
    spacing: 4
    Text {
        width: label.width
        text: label.status
        textFormat: Text.PlainText
        wrapMode: Text.Wrap
        font.pixelSize: 13
        color: ThemeData.text
        Accessible.role: Accessible.StaticText
        Accessible.name: text
    }
    Loader {
        active: label.note_shown
        width: label.width
        sourceComponent: Text {
            objectName: "UpdatePrivacyNote"
            width: label.width
            text: label.note
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            font.pixelSize: 12
            color: ThemeData.text_muted
            Accessible.role: Accessible.StaticText
            Accessible.name: text
        }
    }
}
