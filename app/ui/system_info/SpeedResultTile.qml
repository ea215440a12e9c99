import QtQuick
import Varnoke

// One figure of the latest speed test: caption, figure with its unit, note and its curve.
Column {
    id: tile
    objectName: "SpeedResultTile"
    property string caption
    property string value_text
    property string unit_text
    property string note_text
    property string trend_image
    readonly property real min_width: Math.max(head.implicitWidth, figure_row.implicitWidth)
    spacing: 2
    CaptionLabel { id: head; text: tile.caption; width: tile.width }
    // The unit keeps its place beside an empty figure, which a Row would skip.
    Item {
        id: figure_row
        implicitWidth: unit_label.x + unit_label.implicitWidth
        implicitHeight: Math.max(figure.implicitHeight, unit_label.implicitHeight)
        Text {
            id: figure
            text: tile.value_text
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
            text: tile.unit_text
            textFormat: Text.PlainText
            font.pixelSize: 13
            color: ThemeData.text_secondary
            Accessible.role: Accessible.StaticText
            Accessible.name: text
        }
    }
    Text {
        width: tile.width
        height: Math.max(implicitHeight, 16)
        wrapMode: Text.WordWrap
        text: tile.note_text
        textFormat: Text.PlainText
        font.pixelSize: 12
        color: ThemeData.text_secondary
        Accessible.role: Accessible.StaticText
        Accessible.name: text
    }
    Item {
        width: tile.width
        height: 36
        Image {
            y: 4
            width: Math.min(tile.width, 200)
            height: 32
            fillMode: Image.Stretch
            source: tile.trend_image
            Accessible.ignored: true
        }
    }
}
