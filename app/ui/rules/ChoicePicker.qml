import QtQuick
import Varnoke

// A word of a rule's sentence: shows its value and opens a list of its choices. It never changes
// its own value; a pick is reported through chosen(index) and the value comes back from the app.
Rectangle {
    id: picker
    objectName: "ChoicePicker"
    property var options: []
    property string value
    property string note
    property real value_max_width: 200
    // Asked before the list opens; the list stays shut while it answers false.
    property var may_open: null
    property var open_list: null
    // What held the keyboard focus when the list opened; it has it back when the list closes.
    property var focus_before: null
    signal chosen(int index)

    // The entries as they are now: the list shows this copy, so a pick names what it showed.
    function option_texts() {
        const texts = []
        if (!options) return texts
        if (options.length !== undefined) {
            for (let i = 0; i < options.length; ++i) texts.push(String(options[i]))
        } else if (options.rowCount !== undefined) {
            for (let i = 0; i < options.rowCount(); ++i) texts.push(String(options.data(options.index(i, 0), Qt.UserRole + 1)))
        }
        return texts
    }
    function open_choices() {
        if (may_open && !may_open()) return
        close_choices()
        focus_before = Window.window ? Window.window.activeFocusItem : null
        open_list = list_component.createObject(picker, {entries: option_texts()})
        open_list.open()
    }
    function close_choices() {
        const list = open_list
        open_list = null
        if (list) list.close()
    }
    // Keyboard focus as Tab gives it, with its ring.
    function take_focus() { ring.forceActiveFocus(Qt.TabFocusReason) }
    function pick(index) {
        close_choices()
        chosen(index)
    }

    implicitWidth: Math.ceil(Math.min(value_metrics.advanceWidth, value_max_width)) + chevron.implicitWidth + 22
    implicitHeight: 26
    width: implicitWidth
    height: 26
    radius: 6
    color: area.containsMouse ? ThemeData.shade_c : ThemeData.shade_b
    border.width: 1
    border.color: ThemeData.control_off

    TextMetrics { id: value_metrics; font: value_text.font; text: picker.value }
    Text {
        id: value_text
        x: 9
        width: Math.min(Math.ceil(value_metrics.advanceWidth), picker.value_max_width)
        height: picker.height
        text: picker.value
        textFormat: Text.PlainText
        elide: Text.ElideRight
        verticalAlignment: Text.AlignVCenter
        font.pixelSize: 13
        font.weight: 600
        color: ThemeData.accent
    }
    Text {
        id: chevron
        x: value_text.x + value_text.width + 6
        height: picker.height
        text: "\ue70d"
        textFormat: Text.PlainText
        verticalAlignment: Text.AlignVCenter
        font.family: "Segoe MDL2 Assets"
        font.pixelSize: 8
        color: ThemeData.text_muted
    }
    MouseArea { id: area; anchors.fill: parent; hoverEnabled: true; cursorShape: Qt.PointingHandCursor; onClicked: picker.open_choices() }
    FocusRingArea { id: ring; anchors.fill: parent; ring_radius: 6; onActivated: picker.open_choices() }
    Accessible.role: Accessible.ComboBox
    Accessible.name: value
    Accessible.onPressAction: open_choices()

    Component {
        id: list_component
        ChoicePickerPopup {
            id: made
            picker_width: picker.width
            value: picker.value
            note: picker.note
            onPicked: (index) => picker.pick(index)
            onClosed: {
                if (picker.open_list === made) picker.open_list = null
                const back = picker.focus_before
                picker.focus_before = null
                if (back && back.visible) back.forceActiveFocus(Qt.OtherFocusReason)
                made.destroy()
            }
        }
    }
}
