import QtQuick
import Varnoke

// One verdict of the latest speed test: a dot of its kind and the sentence.
Item {
    id: line
    objectName: "SpeedVerdictLine"
    property string text
    property int kind: 0
    height: Math.max(sentence.implicitHeight, 12)
    StatusDot { y: 6; width: 6; height: 6; radius: 3; level: line.kind }
    Text {
        id: sentence
        x: 15
        width: line.width - 15
        wrapMode: Text.WordWrap
        text: line.text
        textFormat: Text.PlainText
        font.pixelSize: 13
        color: ThemeData.text
        Accessible.role: Accessible.StaticText
        Accessible.name: text
    }
}
