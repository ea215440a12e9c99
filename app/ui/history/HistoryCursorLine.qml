import QtQuick
import Varnoke

// One line of the cursor card: the share's dot, its name and its value at the moment.
Item {
    id: line
    objectName: "HistoryCursorLine"
    property string label
    property string value
    property int category: 0
    width: 204
    height: 19

    Rectangle {
        y: 5.5
        width: 8
        height: 8
        radius: 4
        color: ColorSchemeData.color_scheme, CategoryPalette.category_color(line.category)
    }
    Text {
        x: 16
        width: Math.max(line.width - 16 - 8 - value_text.width, 0)
        height: 19
        verticalAlignment: Text.AlignVCenter
        elide: Text.ElideRight
        text: line.label
        textFormat: Text.PlainText
        font.pixelSize: 12
        color: ThemeData.text_secondary
        Accessible.role: Accessible.StaticText
        Accessible.name: text
    }
    Text {
        id: value_text
        x: line.width - width
        width: Math.ceil(implicitWidth)
        height: 19
        horizontalAlignment: Text.AlignRight
        verticalAlignment: Text.AlignVCenter
        text: line.value
        textFormat: Text.PlainText
        font.family: "Segoe UI"
        font.pixelSize: 12
        color: ThemeData.text
        Accessible.role: Accessible.StaticText
        Accessible.name: text
    }
}
