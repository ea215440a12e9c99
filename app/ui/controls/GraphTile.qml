import QtQuick
import Varnoke

// One metric tile: name, figure, detail and a sparkline when there is room. It is a tab that
// chooses what the chart below shows; a click, Space or Return and the default action choose it.
Rectangle {
    id: tile
    objectName: "GraphTile"
    property var data_row: ({})
    property int index: 0
    property bool selected: false
    signal clicked()

    readonly property string name: data_row.title || ""
    readonly property string value: data_row.value || ""
    readonly property string detail: data_row.detail || ""
    readonly property real sparkline_room: Math.min(64, width - 12 - 14 - Math.ceil(value_text.implicitWidth) - 10)
    readonly property bool show_sparkline: sparkline_room >= 24
    readonly property string accessible_text: name + ", " + value + ". " + detail

    height: 92
    radius: 4
    color: !selected && touch.containsMouse ? (ThemeData.dark ? "#1a222b" : "#ebe7de") : (ThemeData.dark ? "#0e1318" : "#f4f2ec")
    border.width: selected ? 2 : 1
    border.color: selected ? ThemeData.accent : (ThemeData.dark ? "#222c37" : "#e2ddd2")

    Accessible.role: Accessible.PageTab
    Accessible.name: accessible_text
    Accessible.selectable: true
    Accessible.selected: selected
    Accessible.onPressAction: tile.clicked()

    Text {
        x: 14
        y: 11
        width: tile.width - 28
        text: tile.name
        textFormat: Text.PlainText
        elide: Text.ElideRight
        font.pixelSize: 12
        color: ThemeData.dark ? "#aab4c0" : "#465260"
        Accessible.role: Accessible.StaticText
        Accessible.name: text
    }
    Text {
        id: value_text
        x: 14
        y: 27
        text: tile.value
        textFormat: Text.PlainText
        font.family: "Segoe UI Variable Display"
        font.pixelSize: 24
        font.weight: Font.DemiBold
        color: ThemeData.dark ? "#eceff3" : "#18212c"
        Accessible.role: Accessible.StaticText
        Accessible.name: text
    }
    Text {
        x: 14
        y: 60
        width: tile.width - 24
        text: tile.detail
        textFormat: Text.PlainText
        elide: Text.ElideRight
        font.pixelSize: 11
        color: ThemeData.dark ? "#8b95a1" : "#5e6772"
        Accessible.role: Accessible.StaticText
        Accessible.name: text
    }
    Loader {
        active: tile.show_sparkline
        x: tile.width - tile.sparkline_room - 12
        y: 12
        sourceComponent: Item {
            objectName: "TileSparkline"
            width: tile.sparkline_room
            height: 30
            clip: true
            Image {
                x: parent.width - 64
                width: 64
                height: 30
                source: tile.data_row.chart || ""
                fillMode: Image.Stretch
                asynchronous: false
                cache: false
            }
        }
    }
    FocusRingArea {
        anchors.fill: parent
        ring_radius: 4
        onActivated: tile.clicked()
    }
    MouseArea {
        id: touch
        anchors.fill: parent
        hoverEnabled: true
        cursorShape: Qt.PointingHandCursor
        onClicked: tile.clicked()
    }
}
