import QtQuick
import Varnoke

// A row of tabs; current is the chosen index. Raises chosen(index) on a click.
Rectangle {
    id: strip
    objectName: "TabStrip"
    property var labels: []
    property int current: 0
    signal chosen(int index)
    width: tabs.width + 4
    height: 30
    radius: 6
    color: ThemeData.shade_a
    Accessible.role: Accessible.PageTabList

    Row {
        id: tabs
        x: 2
        y: 2
        Repeater {
            model: strip.labels
            Rectangle {
                width: caption.implicitWidth + 24
                height: 26
                radius: 5
                color: strip.current === index ? ThemeData.panel_background : "transparent"
                Text {
                    id: caption
                    anchors.centerIn: parent
                    text: modelData
                    textFormat: Text.PlainText
                    font.family: ThemeData.text_font
                    font.pixelSize: 13
                    font.weight: strip.current === index ? Font.DemiBold : Font.Normal
                    color: strip.current === index ? ThemeData.text : ThemeData.text_secondary
                }
                MouseArea { anchors.fill: parent; cursorShape: Qt.PointingHandCursor; onClicked: strip.chosen(index) }
                FocusRingArea { anchors.fill: parent; ring_radius: 5; onActivated: strip.chosen(index) }
                Accessible.role: Accessible.PageTab
                Accessible.name: modelData
                Accessible.selectable: true
                Accessible.selected: strip.current === index
                Accessible.onPressAction: strip.chosen(index)
            }
        }
    }
}
