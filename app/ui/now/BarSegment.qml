import QtQuick
import Varnoke

// One part of the memory bar in its category colour, with its name inside.
Rectangle {
    id: segment
    objectName: "BarSegment"
    property string label
    property int kind: 0
    property bool dark_text: false
    height: 28
    radius: 4
    color: ColorSchemeData.color_scheme, CategoryPalette.category_color(kind)
    Text {
        visible: segment.label !== ""
        x: segment.kind === 6 ? segment.width - width - 10 : 8
        y: (28 - height) / 2
        text: segment.label
        textFormat: Text.PlainText
        font.pixelSize: 12
        font.weight: segment.kind === 6 ? Font.Normal : Font.DemiBold
        color: segment.kind === 6 ? (ThemeData.dark ? "#aab4c0" : "#465260")
                                  : (segment.dark_text ? "#18212c" : "#ffffff")
        Accessible.role: Accessible.StaticText
        Accessible.name: text
        Accessible.ignored: !visible
    }
}
