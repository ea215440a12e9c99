import QtQuick
import Varnoke

// One event under the History chart: a ring and its label.
Item {
    id: marker
    objectName: "HistoryMarker"
    property string label
    height: 14
    width: 9 + 6 + Math.ceil(label_text.implicitWidth)

    Rectangle {
        y: 2.5
        width: 9
        height: 9
        radius: 4.5
        color: ThemeData.window_background
        border.width: 2
        border.color: ThemeData.text_muted
    }
    Text {
        id: label_text
        x: 15
        height: 14
        verticalAlignment: Text.AlignVCenter
        text: marker.label
        textFormat: Text.PlainText
        font.family: ThemeData.text_font
        font.pixelSize: 11
        color: ThemeData.text_secondary
        Accessible.role: Accessible.StaticText
        Accessible.name: text
    }
}
