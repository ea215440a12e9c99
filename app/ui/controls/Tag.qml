import QtQuick
import Varnoke

// A small outlined label: tone 1 in the caution colour, any other tone in the accent colour.
Rectangle {
    id: tag
    objectName: "Tag"
    property string text
    property int tone: 0
    readonly property color tone_color: tone === 1 ? ThemeData.warning : ThemeData.accent
    implicitWidth: Math.ceil(label.implicitWidth) + 14
    implicitHeight: 18
    width: implicitWidth
    height: 18
    color: "transparent"
    border.width: 1
    border.color: tone_color
    radius: 3
    Text {
        id: label
        x: 7
        width: Math.max(tag.width - 14, 0)
        height: 18
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
        text: tag.text
        textFormat: Text.PlainText
        font.pixelSize: 11
        color: tag.tone_color
        Accessible.role: Accessible.StaticText
        Accessible.name: text
    }
}
