import QtQuick
import Varnoke

// One legend entry: a swatch, the name and an emphasised figure.
Item {
    id: chip
    objectName: "LegendChip"
    property string name
    property string detail
    property int category: 0
    property real label_width: 0
    height: 22
    Accessible.role: Accessible.StaticText
    Accessible.name: detail === "" ? name : name + ", " + detail

    Rectangle {
        y: 6
        width: 10
        height: 10
        radius: 3
        color: ColorSchemeData.color_scheme, CategoryPalette.category_color(chip.category)
    }
    Text {
        x: 16
        width: chip.label_width
        height: 22
        verticalAlignment: Text.AlignVCenter
        elide: Text.ElideRight
        text: chip.name
        textFormat: Text.PlainText
        font.pixelSize: 13
        color: ThemeData.dark ? "#aab4c0" : "#465260"
        Accessible.ignored: true
    }
    Text {
        visible: chip.detail !== ""
        x: chip.label_width + 22
        height: 22
        verticalAlignment: Text.AlignVCenter
        text: chip.detail
        textFormat: Text.PlainText
        font.family: "Segoe UI"
        font.pixelSize: 13
        font.weight: Font.DemiBold
        color: ThemeData.dark ? "#eceff3" : "#18212c"
        Accessible.ignored: true
    }
}
