import QtQuick
import Varnoke

// The expert view ("Nerd out") band under the pages: its top rule, the header, the tool bar
// while the pane has tools, then the facts or, when the pane has columns, the table.
Rectangle {
    id: panel
    objectName: "ExpertViewPanel"
    color: ThemeData.window_background

    // Counts the columns; draws nothing.
    Repeater { id: column_count; model: ExpertViewData.columns; Item {} }

    Rectangle {
        objectName: "ExpertViewRule"
        width: panel.width
        height: 1
        color: ThemeData.panel_background
    }
    ExpertViewHeader {
        id: header
        x: 24
        y: 12
        width: Math.max(0, panel.width - 48)
        height: implicitHeight
    }
    ExpertToolBar {
        id: tools
        x: 24
        y: header.y + header.height + 8
        width: Math.max(0, panel.width - 48)
        height: has_tools ? implicitHeight : 0
        visible: has_tools
    }
    Loader {
        id: body
        x: 24
        y: tools.visible ? tools.y + tools.height + 8 : tools.y
        width: Math.max(column_count.count > 0 ? 0 : 50, panel.width - 48)
        height: Math.max(column_count.count > 0 ? 81 : 50, panel.height - 12 - y)
        sourceComponent: column_count.count > 0 ? table : details
    }
    Component { id: table; ExpertTable {} }
    Component { id: details; ExpertDetailsPanel {} }
}
