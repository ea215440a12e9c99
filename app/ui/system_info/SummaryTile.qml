import QtQuick
import Varnoke

// One tile of the summary's row: caption, large value, note and, on wide tiles, a small graph.
Item {
    id: tile
    objectName: "SummaryTile"
    property var row: ({})
    property real tile_width: 0
    width: tile_width
    height: 92

    Rectangle {
        width: tile.tile_width
        height: 1
        color: ColorSchemeData.dark ? "#1F2832" : "#E4DFD5"
    }
    Column {
        y: 11
        width: Math.max(tile.tile_width - 14, 0)
        Text {
            width: parent.width
            elide: Text.ElideRight
            text: tile.row.caption ?? ""
            textFormat: Text.PlainText
            font.pixelSize: 12
            color: ColorSchemeData.dark ? "#AAB4C0" : "#465260"
            Accessible.role: Accessible.StaticText
            Accessible.name: text
        }
        Text {
            width: parent.width
            elide: Text.ElideRight
            text: tile.row.value ?? ""
            textFormat: Text.PlainText
            font.family: "Segoe UI Variable Display"
            font.pixelSize: 24
            font.weight: 600
            color: ColorSchemeData.dark ? "#ECEFF3" : "#18212C"
            Accessible.role: Accessible.StaticText
            Accessible.name: text
        }
        Text {
            width: parent.width
            elide: Text.ElideRight
            text: tile.row.note ?? ""
            textFormat: Text.PlainText
            font.pixelSize: 11
            color: ColorSchemeData.dark ? "#8B95A1" : "#5E6772"
            Accessible.role: Accessible.StaticText
            Accessible.name: text
            Accessible.ignored: text === ""  // nothing to read out
        }
    }
    Loader {
        active: (tile.row.has_graph ?? false) && tile.tile_width >= 150
        x: tile.tile_width - 68
        y: 14
        width: 56
        height: 26
        sourceComponent: Image {
            objectName: "TileGraph"
            width: 56
            height: 26
            source: tile.row.graph ?? ""
            cache: false
            Accessible.role: Accessible.Graphic
        }
    }
}
