import QtQuick
import Varnoke

// One event under the History chart: a ring and its label.
Item {
    id: marker
    objectName: "HistoryMarker"
    property string label
    // The room to the plot's right end: a longer label is cut with an ellipsis, so that the
    // ring stays at its moment.
    property real room: 9 + 6 + Math.ceil(label_text.implicitWidth)
    height: 14
    width: Math.min(9 + 6 + Math.ceil(label_text.implicitWidth), Math.max(room, 9))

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
        width: Math.max(marker.width - 15, 0)
        height: 14
        verticalAlignment: Text.AlignVCenter
        elide: Text.ElideRight
        text: marker.label
        textFormat: Text.PlainText
        font.pixelSize: 11
        color: ThemeData.text_secondary
        Accessible.role: Accessible.StaticText
        Accessible.name: text
    }
}
