import QtQuick
import Varnoke

// The advice under a test's latest result: a dot of each note's kind and its sentence.
Column {
    id: list
    objectName: "BenchNoteList"
    property var notes: []
    spacing: 6
    Repeater {
        model: list.notes
        Item {
            objectName: "BenchNoteRow"
            width: list.width
            height: Math.max(sentence.implicitHeight, 12)
            StatusDot { y: 6; width: 6; height: 6; radius: 3; level: modelData.kind }
            Text {
                id: sentence
                x: 15
                width: parent.width - 15
                wrapMode: Text.WordWrap
                text: modelData.text
                textFormat: Text.PlainText
                font.pixelSize: 13
                color: ThemeData.text
                Accessible.role: Accessible.StaticText
                Accessible.name: text
            }
        }
    }
}
