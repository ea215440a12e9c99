import QtQuick
import Varnoke

// The five metric tiles side by side, 10 px apart; a placeholder while there are none.
Item {
    id: row
    objectName: "GraphTilesRow"
    property var tiles: null
    property int chosen: 0
    property string placeholder_name: "TilePlaceholder"
    signal tile_chosen(int index)
    readonly property int count: tiles ? repeater.count : 0
    readonly property bool no_tiles: count === 0
    readonly property int cells: no_tiles ? 1 : count
    readonly property real cell_width: Math.max((width - 10 * (cells - 1)) / cells, 0)
    height: 92

    Item {
        objectName: row.placeholder_name
        visible: row.no_tiles
        width: row.cell_width
        height: 92
    }
    Repeater {
        id: repeater
        model: row.tiles
        delegate: GraphTile {
            required property var model
            required property int index
            data_row: model
            x: index * (row.cell_width + 10)
            width: row.cell_width
            selected: row.chosen === index
            onClicked: row.tile_chosen(index)
        }
    }
}
