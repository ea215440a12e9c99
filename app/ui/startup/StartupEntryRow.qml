import QtQuick
import Varnoke

// One line of the Startup list: its body by kind (0 heading, 1 entry, 2 question, 3 message;
// any other kind an empty line). A row handed a record of another kind gets a fresh body.
Item {
    id: row
    objectName: "StartupEntryRow"
    property var entry
    property real row_width: width
    readonly property int kind: entry ? entry.kind : -1
    readonly property int row_height: kind === 0 ? 40 : kind === 1 ? 54 : kind === 2 ? 46 : 30
    readonly property string entry_id: entry ? entry.id : ""
    // The entry's switch while the body offers one.
    readonly property Item entry_switch: kind === 1 && body.item && body.item.entry_switch ? body.item.entry_switch : null
    // The question's line while the row is one.
    readonly property Item question: kind === 2 && body.item ? body.item : null
    signal switch_focused(string id)
    signal question_escaped(string id)

    function focus_switch() {
        if (entry_switch) entry_switch.forceActiveFocus(Qt.TabFocusReason)
    }

    height: row_height

    Loader {
        id: body
        width: row.row_width
        height: row.row_height
        sourceComponent: row.kind === 0 ? heading
                       : row.kind === 1 ? entry_body
                       : row.kind === 2 ? confirm_line
                       : row.kind === 3 ? message_line : null
    }
    Component {
        id: heading
        StartupGroupHeading { entry: row.entry; row_height: row.row_height }
    }
    Component {
        id: entry_body
        StartupEntryBody {
            entry: row.entry
            row_height: row.row_height
            onSwitch_focused: row.switch_focused(row.entry_id)
        }
    }
    Component {
        id: confirm_line
        StartupConfirmLine { entry: row.entry; row_height: row.row_height; onEscaped: row.question_escaped(row.entry_id) }
    }
    Component {
        id: message_line
        StartupMessageLine { entry: row.entry; row_height: row.row_height }
    }
}
