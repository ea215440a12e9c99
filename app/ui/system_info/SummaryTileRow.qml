import QtQuick
import Varnoke

// The summary's tiles side by side, all of one width, 10 px apart; always 92 px high.
Item {
    id: tile_row
    objectName: "SummaryTileRow"
    property var model
    property real tile_width: 0
    height: 92
    Repeater {
        model: tile_row.model
        SummaryTile {
            required property int index
            required property var model
            x: index * (tile_row.tile_width + 10)
            tile_width: tile_row.tile_width
            row: model
        }
    }
}
