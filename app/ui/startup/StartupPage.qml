import QtQuick
import QtQuick.Window
import Varnoke

// The Startup page below its header: the note, the Windows'-own switch, a divider, and the list
// of headings, entries, questions and messages; the reading message while the first read runs.
Item {
    id: page
    objectName: "StartupPage"

    // The entry whose switch holds keyboard focus in the list. Rows are rewritten in place, so
    // when rows come or go above it, focus follows the entry to the row that now holds it.
    property string focus_id: ""

    function inside_list(item) {
        for (let at = item; at; at = at.parent)
            if (at === list) return true
        return false
    }
    // The row that holds the entry, among the rows the list has made.
    function row_of(id) {
        for (let i = 0; i < list.count; ++i) {
            const row = list.itemAtIndex(i)
            if (row && row.kind === 1 && row.entry_id === id) return row
        }
        return null
    }
    function question_row() {
        for (let i = 0; i < list.count; ++i) {
            const row = list.itemAtIndex(i)
            if (row && row.question) return row
        }
        return null
    }
    // The entry whose question last took the focus.
    property string asked_id: ""
    function restore_focus() {
        // A new question takes the focus on its answer; while it is asked, rows rewritten keep
        // the focus on it unless the user took the focus out of the list.
        list.forceLayout()
        const asking = page.question_row()
        if (asking) {
            const holder = page.Window.window ? page.Window.window.activeFocusItem : null
            const fresh = asking.question.entry_id !== page.asked_id
            if (fresh || !holder || page.inside_list(holder)) {
                page.asked_id = asking.question.entry_id
                if (!asking.question.holds_focus()) asking.question.focus_default()
            }
            return
        }
        page.asked_id = ""
        if (page.focus_id === "") return
        list.forceLayout()
        const row = page.row_of(page.focus_id)
        if (row && row.entry_switch) {
            if (!row.entry_switch.activeFocus) row.focus_switch()
            return
        }
        const holder = page.Window.window ? page.Window.window.activeFocusItem : null
        if (row) {
            // Its switch is away while the change runs: no other entry's switch keeps focus.
            if (holder && page.inside_list(holder) && holder !== list) list.forceActiveFocus()
            return
        }
        page.focus_id = ""
        if (holder && page.inside_list(holder)) page.forceActiveFocus()
    }

    Connections {
        target: page.Window.window
        function onActiveFocusItemChanged() {
            const holder = page.Window.window.activeFocusItem
            if (holder && !page.inside_list(holder)) page.focus_id = ""
        }
    }
    Connections {
        target: StartupPageData.entries
        function onDataChanged() { Qt.callLater(page.restore_focus) }
        function onRowsInserted() { Qt.callLater(page.restore_focus) }
        function onRowsRemoved() { Qt.callLater(page.restore_focus) }
    }

    Item {
        id: header_row
        width: page.width
        height: Math.max(note.implicitHeight, own_label.implicitHeight, 20) + 10
        Text {
            id: note
            objectName: "StartupNote"
            x: 28
            width: Math.max((own_label.visible ? own_label.x : page.width - 28) - 12 - x, 0)
            height: header_row.height - 10
            verticalAlignment: Text.AlignVCenter
            elide: Text.ElideRight
            text: StartupPageData.notice
            textFormat: Text.PlainText
            font.pixelSize: 12
            color: ThemeData.text_muted
            Accessible.role: Accessible.StaticText
            Accessible.name: text
        }
        Text {
            id: own_label
            objectName: "WindowsOwnLabel"
            visible: StartupPageData.windows_own_offered
            x: toggle_cell.x - 12 - width
            width: Math.ceil(implicitWidth)
            height: header_row.height - 10
            verticalAlignment: Text.AlignVCenter
            text: StartupPageData.windows_own_label
            textFormat: Text.PlainText
            font.pixelSize: 13
            color: ThemeData.text_secondary
            Accessible.role: Accessible.StaticText
            Accessible.name: text
            Accessible.ignored: text === ""  // empty until the first read has counted Windows' own
        }
        Item {
            id: toggle_cell
            visible: StartupPageData.windows_own_offered
            x: page.width - 28 - 38
            width: 38
            height: header_row.height - 10
            ToggleSwitch {
                id: own_toggle
                y: Math.max(toggle_cell.height - 20, 0) / 2
                label: "Show Windows' own"
                onToggled: (on) => {
                    StartupPageData.show_windows_own = on
                    StartupPageData.show_windows_own_changed(on)
                }
            }
            Binding { target: own_toggle; property: "checked"; value: StartupPageData.show_windows_own }
        }
    }
    Rectangle {
        x: 24
        y: header_row.height
        width: Math.max(page.width - 48, 0)
        height: 1
        color: ThemeData.panel_background
    }
    Item {
        id: list_cell
        y: header_row.height + 1
        width: page.width
        height: Math.max(page.height - y, 0)
        StandardScrollView {
            anchors.fill: parent
            ListView {
                id: list
                objectName: "StartupList"
                model: StartupPageData.entries
                boundsBehavior: Flickable.StopAtBounds
                Accessible.role: Accessible.List
                delegate: StartupEntryRow {
                    width: list.width
                    row_width: list.width
                    entry: model
                    onSwitch_focused: (id) => page.focus_id = id
                    // Escape on a question gives the focus back to the entry's switch.
                    onQuestion_escaped: (id) => {
                        const asked = page.row_of(id)
                        if (asked) asked.focus_switch()
                    }
                }
            }
        }
        Loader {
            active: StartupPageData.reading && list.count === 0
            anchors.centerIn: parent
            sourceComponent: Text {
                objectName: "StartupReadingNote"
                horizontalAlignment: Text.AlignHCenter
                verticalAlignment: Text.AlignVCenter
                text: "Reading what starts by itself."
                textFormat: Text.PlainText
                font.pixelSize: 13
                color: ThemeData.text_muted
                Accessible.role: Accessible.StaticText
                Accessible.name: text
            }
        }
    }
}
