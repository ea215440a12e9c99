import QtQuick
import QtQuick.Controls.Basic
import Varnoke

// The list of a ChoicePicker's choices, 30 px under the picker; Escape closes it without a pick.
// It is as wide as its longest entry, up to 8 px short of the window's right edge.
// It ends 8 px above the window's bottom edge (with room for fewer than five entries there, the
// window pushes it up): a longer list scrolls by the wheel, Up, Down, Home, End and Tab, and the
// entry with keyboard focus is kept in view.
Popup {
    id: list
    objectName: "ChoicePickerPopup"
    property var entries: []
    property string value
    property string note
    property real picker_width: 0
    signal picked(int index)

    // The room between the list's top and the window's bottom edge, and between its left edge and
    // the window's right edge, as the window is now.
    property real room: 0
    property real room_across: 0
    // The widest entry's text, so that names that begin alike show whole where the window has room.
    property real entries_width: 0
    readonly property Item host: parent
    function fit() {
        const window = host ? host.Window.window : null
        if (!window) return
        const top_left = host.mapToItem(null, 0, 30)
        room = Math.max(window.height - top_left.y - 8, 0)
        room_across = Math.max(window.width - top_left.x - 8, 0)
        let widest = 0
        for (let i = 0; i < entries.length; ++i) {
            metrics.text = entries[i]
            widest = Math.max(widest, metrics.advanceWidth)
        }
        entries_width = Math.ceil(widest)
    }
    TextMetrics { id: metrics; font.pixelSize: 13; font.weight: 600 }
    // Keyboard focus to the entry `step` places after (negative: before) the one holding it; from
    // the key scope itself, Down goes to the first entry and Up to the last.
    function move_focus(step) {
        const count = options.count
        if (count === 0) return
        let at = -1
        for (let i = 0; i < count; ++i)
            if (options.itemAt(i).focused) at = i
        focus_entry(at < 0 ? (step > 0 ? 0 : count - 1) : at + step)
    }
    // Keyboard focus to the entry at `index`, held to the list's ends.
    function focus_entry(index) {
        if (options.count > 0) options.itemAt(Math.min(Math.max(index, 0), options.count - 1)).take_focus()
    }

    function take_key(event) {
        if (event.key === Qt.Key_Escape) list.close()
        else if (event.key === Qt.Key_Down) list.move_focus(1)
        else if (event.key === Qt.Key_Up) list.move_focus(-1)
        else if (event.key === Qt.Key_Home) list.focus_entry(0)
        else if (event.key === Qt.Key_End) list.focus_entry(options.count - 1)
        else return
        event.accepted = true
    }

    x: 0
    y: 30
    width: Math.max(picker_width, note !== "" ? 260 : 190, Math.min(entries_width + 40, room_across))
    height: Math.min(column.implicitHeight, Math.max(room, 158))
    topMargin: 8
    bottomMargin: 8
    padding: 0
    focus: true
    onAboutToShow: fit()
    onOpened: key_scope.forceActiveFocus()
    Connections {
        target: list.host ? list.host.Window.window : null
        function onHeightChanged() { list.fit() }
        function onWidthChanged() { list.fit() }
    }

    background: Rectangle {
        color: ThemeData.window_background
        border.width: 1
        border.color: ThemeData.border
        radius: 8
    }
    contentItem: FocusScope {
        id: key_scope
        implicitHeight: column.implicitHeight
        Keys.onPressed: (event) => list.take_key(event)
        StandardScrollView {
            id: scroller
            objectName: "ChoiceScroller"
            width: list.width
            height: list.height
            contentWidth: list.width
            contentHeight: column.implicitHeight
            Column {
                id: column
                width: list.width
                topPadding: 4
                bottomPadding: 4
                leftPadding: 4
                // An entry's keys come here before the scroll view, which would scroll by them.
                Keys.onPressed: (event) => list.take_key(event)
                Repeater {
                    id: options
                    model: list.entries
                    ChoiceOption {
                        width: list.width - 8
                        text: modelData
                        selected: modelData === list.value
                        onClicked: list.picked(index)
                        onFocusedChanged: if (focused) scroller.show_band(y, height)
                    }
                }
                Item {
                    objectName: "ChoiceNote"
                    visible: list.note !== ""
                    width: list.width - 8
                    height: visible ? note_text.implicitHeight + 10 : 0
                    Text {
                        id: note_text
                        x: 12
                        y: 4
                        width: parent.width - 24
                        text: list.note
                        textFormat: Text.PlainText
                        wrapMode: Text.Wrap
                        font.pixelSize: 12
                        color: ThemeData.text_secondary
                        Accessible.role: Accessible.StaticText
                        Accessible.name: text
                    }
                }
            }
        }
    }
}
