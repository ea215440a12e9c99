import QtQuick
import Varnoke

// The facts of a pane without a table, in two columns 28 px apart, scrolling when taller than
// the room.
StandardScrollView {
    id: panel
    objectName: "ExpertDetailsPanel"
    clip: true
    contentWidth: Math.max(availableWidth, 40)
    contentHeight: Math.max(left.implicitHeight, right.implicitHeight) + 6
    readonly property real column_width: Math.max(0, (contentWidth - 12 - 28) / 2)
    Item {
        implicitWidth: panel.contentWidth
        implicitHeight: panel.contentHeight
        DetailSection { id: left; width: panel.column_width; rows: ExpertViewData.facts_left }
        DetailSection { id: right; x: panel.column_width + 28; width: panel.column_width; rows: ExpertViewData.facts_right }
    }
}
