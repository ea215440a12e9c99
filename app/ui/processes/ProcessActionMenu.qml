import QtQuick
import QtQuick.Controls.Basic
import Varnoke

// The actions menu of one line of the process list. It keeps the key and pid of the line it
// was opened on: it follows that line's flags while the row shows it, closes as soon as the
// row shows another line, and only ever sends its own line's identity.
Popup {
    id: menu
    objectName: "ProcessActionMenu"
    property string key
    property int pid: 0
    property var r: ({})
    signal request_action(string key, int pid, int code)

    readonly property bool same_line: r !== undefined && r !== null && r.key === key && (r.pid || 0) === pid
    readonly property var line: same_line ? r : ({})
    onSame_lineChanged: if (!same_line) close()

    width: 210
    height: 8 + 30 * entries.visible_count
    padding: 0
    closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside
    background: Rectangle {
        color: ThemeData.window_background
        radius: 4
        border.width: 1
        border.color: ColorSchemeData.dark ? Qt.rgba(34 / 255, 44 / 255, 55 / 255, 1) : Qt.rgba(226 / 255, 221 / 255, 210 / 255, 1)
    }

    function choose(code) {
        if (menu.same_line) menu.request_action(menu.key, menu.pid, code)
        menu.close()
    }

    contentItem: Column {
        id: entries
        readonly property int visible_count: 4 + (menu.line.kind === 2 && menu.line.has_children ? 1 : 0)
                                              + (menu.line.has_window ? 1 : 0)
        topPadding: 4
        bottomPadding: 4
        MenuEntry { x: 4; width: 202; text: "End"; onClicked: menu.choose(1) }
        MenuEntry {
            x: 4; width: 202
            visible: menu.line.kind === 2 && menu.line.has_children === true
            text: "End with what it started"
            onClicked: menu.choose(2)
        }
        MenuEntry {
            x: 4; width: 202
            text: menu.line.paused ? "Resume" : "Pause"
            onClicked: menu.choose(menu.line.paused ? 4 : 3)
        }
        MenuEntry {
            x: 4; width: 202
            text: menu.line.limited ? "Restore cores" : "Limit cores"
            onClicked: menu.choose(menu.line.limited ? 6 : 5)
        }
        MenuEntry {
            x: 4; width: 202
            text: menu.line.lowered ? "Restore priority" : "Lower priority"
            onClicked: menu.choose(menu.line.lowered ? 8 : 7)
        }
        MenuEntry {
            x: 4; width: 202
            visible: menu.line.has_window === true
            text: "Safe stop"
            onClicked: menu.choose(9)
        }
    }
}
