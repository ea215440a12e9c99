import QtQuick
import Varnoke

// A settings row's label column: the title and, when there is one, a note under it.
Column {
    id: label
    objectName: "SettingLabel"
    property string title
    property string note
    property color note_color: ThemeData.text_secondary
    spacing: 2
    Text {
        width: label.width
        text: label.title
        textFormat: Text.PlainText
        wrapMode: Text.Wrap
        font.pixelSize: 13
        color: ThemeData.text
        Accessible.role: Accessible.StaticText
        Accessible.name: text
    }
    Loader {
        active: label.note !== ""
        width: label.width
        sourceComponent: Text {
            objectName: "SettingNote"
            width: label.width
            text: label.note
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            font.pixelSize: 12
            color: label.note_color
            Accessible.role: Accessible.StaticText
            Accessible.name: text
        }
    }
}
