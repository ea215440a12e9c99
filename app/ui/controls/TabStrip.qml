import QtQuick
import Varnoke

// A thin outlined frame holding a row of text tabs, one of them current. Choosing a tab sets
// current_index first and then reports tab_chosen(index). A host that follows a value of the
// app binds current_index with a Binding element, which outlives the strip's own assignment.
Rectangle {
    id: strip
    objectName: "TabStrip"
    property var tabs: []
    property int current_index: 0
    signal tab_chosen(int index)

    // Bumped whenever a tab comes, goes or asks for another width.
    property int relayout: 0
    // Each tab asks for its label's width, measured at its current weight, plus 24.
    readonly property var tab_widths: {
        relayout
        const out = []
        for (let i = 0; i < repeater.count; ++i) {
            const tab = repeater.itemAt(i)
            out.push(tab ? tab.wanted : 24)
        }
        return out
    }
    readonly property real wanted_width: tab_widths.reduce((sum, w) => sum + w, 0) + 2 * Math.max(repeater.count - 1, 0) + 4
    // What is left beyond the tabs' widths is shared equally; a narrow strip shrinks them alike.
    readonly property real share: repeater.count > 0 ? (width - wanted_width) / repeater.count : 0

    implicitWidth: wanted_width
    implicitHeight: repeater.count > 0 ? 30 : 4
    width: implicitWidth
    height: implicitHeight
    radius: 4
    color: "transparent"
    border.width: 1
    border.color: ThemeData.border
    Accessible.role: Accessible.PageTabList

    function choose(index) {
        strip.current_index = index
        strip.tab_chosen(index)
    }

    Repeater {
        id: repeater
        model: strip.tabs
        Rectangle {
            id: tab
            objectName: "Tab"
            required property int index
            required property var modelData
            readonly property bool selected: strip.current_index === index
            readonly property real wanted: Math.ceil(caption.implicitWidth) + 24
            onWantedChanged: ++strip.relayout
            Component.onCompleted: ++strip.relayout
            x: 2 + strip.tab_widths.slice(0, index).reduce((sum, w) => sum + w, 0) + index * (2 + strip.share)
            y: 2
            width: Math.max(wanted + strip.share, 0)
            height: 26
            radius: 2
            color: selected ? ThemeData.highlight_background : (touch.containsMouse ? ThemeData.hover_background : "transparent")
            Loader {
                active: tab.selected
                y: 24
                width: tab.width
                height: 2
                sourceComponent: Rectangle { objectName: "tabUnderline"; color: ThemeData.accent }
            }
            Text {
                id: caption
                objectName: "tabLabel"
                x: 12
                width: Math.max(tab.width - 24, 0)
                height: 26
                horizontalAlignment: Text.AlignHCenter
                verticalAlignment: Text.AlignVCenter
                text: tab.modelData
                textFormat: Text.PlainText
                font.pixelSize: 12
                font.weight: tab.selected ? Font.DemiBold : Font.Normal
                color: tab.selected || touch.containsMouse ? ThemeData.text : ThemeData.text_secondary
                Accessible.ignored: true
            }
            MouseArea {
                id: touch
                anchors.fill: parent
                hoverEnabled: true
                cursorShape: Qt.PointingHandCursor
                onClicked: strip.choose(tab.index)
            }
            FocusRingArea { anchors.fill: parent; ring_radius: 2; onActivated: strip.choose(tab.index) }
            Accessible.role: Accessible.PageTab
            Accessible.name: modelData
            Accessible.selectable: true
            Accessible.selected: selected
            Accessible.onPressAction: strip.choose(index)
        }
    }
}
