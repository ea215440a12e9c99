import QtQuick
import Varnoke

// One entry of the process list: a heading, a line, or the detail card, by the row's kind.
Item {
    id: entry
    objectName: "ProcessListEntry"
    property var r: ({})
    property real name_column_width: 250
    property bool list_has_focus: false
    property bool nerd_out: false
    // The entry carrying the detail card tells the list when it moves or changes height.
    signal detail_placed(real height)
    signal pointer_pressed()
    height: r.kind === 3 ? card.height + 12 : 38
    function report_place() { if (r.kind === 3) detail_placed(height) }
    onYChanged: report_place()
    onHeightChanged: report_place()
    Component.onCompleted: report_place()

    ProcessSectionHeader {
        visible: entry.r.kind === 0
        width: entry.width
        text: entry.r.kind === 0 ? entry.r.name : ""
    }
    ProcessListRow {
        visible: entry.r.kind === 1 || entry.r.kind === 2
        width: entry.width
        r: entry.r
        name_column_width: entry.name_column_width
        list_has_focus: entry.list_has_focus
        nerd_out: entry.nerd_out
        onSelect_line: MainWindow.line_selected(entry.r.key, entry.r.pid)
        onToggle_group: MainWindow.group_toggled(entry.r.key)
        onPointer_pressed: entry.pointer_pressed()
        onRequest_action: (key, pid, code) => MainWindow.detail_tab_opened(key, pid, code)
    }
    Loader {
        id: card
        active: entry.r.kind === 3
        x: 12
        y: 2
        width: entry.width - 24
        // The card's own content height: the loader sizes its item to this, so it must not
        // follow the item's height, which a reused entry's loader has already set to 0.
        height: active && item ? item.implicitHeight : 0
        sourceComponent: DetailCard {
            width: card.width
            detail: MainWindow.process_detail
            facts: MainWindow.detail_lines
            action_choices: MainWindow.detail_actions_a
            panel_choices: MainWindow.detail_actions_b
            onClose_requested: MainWindow.clear_selection()
            onAction_chosen: function(code) { MainWindow.detail_command(code) }
            onPanel_chosen: function(code) { MainWindow.action_requested(code) }
        }
    }
}
