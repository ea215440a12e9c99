import QtQuick
import Varnoke

// One figure of a test's latest result: caption, figure with its unit, and its note.
Column {
    id: tile
    objectName: "BenchTileView"
    property string label
    property string value
    property string unit
    property string note
    readonly property real min_width: Math.ceil(Math.max(head.implicitWidth, figure_row.implicitWidth))
    spacing: 2
    CaptionLabel { id: head; text: tile.label; width: tile.width }
    // The unit keeps its place beside an empty figure, which a Row would skip.
    Item {
        id: figure_row
        implicitWidth: unit_label.x + unit_label.implicitWidth
        implicitHeight: Math.max(figure.implicitHeight, unit_label.implicitHeight)
        Text {
            id: figure
            text: tile.value
            textFormat: Text.PlainText
            font.family: ThemeData.display_font
            font.pixelSize: 28
            font.weight: Font.DemiBold
            color: ThemeData.text
            Accessible.role: Accessible.StaticText
            Accessible.name: text
        }
        Text {
            id: unit_label
            x: figure.width + 5
            height: figure.height
            verticalAlignment: Text.AlignBottom
            text: tile.unit
            textFormat: Text.PlainText
            font.pixelSize: 13
            color: ThemeData.text_secondary
            Accessible.role: Accessible.StaticText
            Accessible.name: text
        }
    }
    Text {
        width: tile.width
        wrapMode: Text.WordWrap
        text: tile.note
        textFormat: Text.PlainText
        font.pixelSize: 12
        color: ThemeData.text_secondary
        Accessible.role: Accessible.StaticText
        Accessible.name: text
    }
}
