import QtQuick
import Varnoke

// A status circle followed by a short text; 22 px high, 10 px kept free after the text.
Item {
    id: line
    objectName: "StatusLine"
    property int level: 0
    property string text
    implicitWidth: Math.ceil(label.implicitWidth) + 23
    implicitHeight: 22
    height: 22
    Rectangle {
        x: 0
        y: 7.5
        width: 7
        height: 7
        radius: 3.5
        color: line.level === 1 ? ThemeData.success : line.level === 2 ? ThemeData.warning
             : line.level === 3 ? ThemeData.danger : ThemeData.text_muted
    }
    Text {
        id: label
        x: 13
        width: Math.max(line.width - 23, 0)
        height: 22
        verticalAlignment: Text.AlignVCenter
        text: line.text
        textFormat: Text.PlainText
        font.pixelSize: 12
        color: ThemeData.text_secondary
        Accessible.role: Accessible.StaticText
        Accessible.name: text
    }
}
