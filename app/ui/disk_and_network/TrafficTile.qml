import QtQuick
import Varnoke

// One summary tile of the Disk and network page: a 190 px column (chip and title, the rate, one
// or two small lines) and the small chart stretched over the rest of the width.
Item {
    id: tile
    objectName: "TrafficTile"
    property string title
    property string value_text
    property string detail_text
    property string note_text
    property string chart
    property color accent_color
    readonly property real natural_chart_width: picture.status === Image.Ready ? picture.implicitWidth : 0
    implicitWidth: 204 + natural_chart_width
    implicitHeight: column.implicitHeight

    Column {
        id: column
        width: 190
        y: (tile.height - height) / 2
        spacing: 1
        Row {
            width: 190
            height: Math.max(8, title_text.implicitHeight)
            spacing: 7
            Rectangle {
                objectName: "TrafficTileChip"
                y: Math.max(parent.height - 8, 0) / 2
                width: 8
                height: 8
                radius: 4
                color: tile.accent_color
            }
            Text {
                id: title_text
                height: parent.height
                verticalAlignment: Text.AlignVCenter
                text: tile.title
                textFormat: Text.PlainText
                font.pixelSize: 12
                color: ThemeData.text_secondary
                Accessible.role: Accessible.StaticText
                Accessible.name: text
            }
        }
        Text {
            objectName: "TrafficTileValue"
            width: 190
            text: tile.value_text
            textFormat: Text.PlainText
            font.pixelSize: 18
            font.weight: Font.DemiBold
            color: ThemeData.text
            Accessible.role: Accessible.StaticText
            Accessible.name: text
        }
        Text {
            objectName: "TrafficTileDetail"
            width: 190
            elide: Text.ElideRight
            text: tile.detail_text
            textFormat: Text.PlainText
            font.pixelSize: 11
            color: ThemeData.text_muted
            Accessible.role: Accessible.StaticText
            Accessible.name: text
        }
        Text {
            objectName: "TrafficTileNote"
            width: 190
            // An empty note still takes its line, so both tiles keep one rhythm.
            height: implicitHeight > 0 ? implicitHeight : fontMetrics.height
            elide: Text.ElideRight
            text: tile.note_text
            textFormat: Text.PlainText
            font.pixelSize: 11
            color: ThemeData.text_muted
            Accessible.role: Accessible.StaticText
            Accessible.name: text
            Accessible.ignored: text === ""
            FontMetrics { id: fontMetrics; font.pixelSize: 11 }
        }
    }
    Image {
        id: picture
        objectName: "TrafficTileChart"
        x: 204
        width: Math.max(tile.width - 204, 0)
        height: tile.height
        fillMode: Image.Stretch
        source: tile.chart
        cache: false
        Accessible.role: Accessible.Graphic
        Accessible.name: ""
    }
}
