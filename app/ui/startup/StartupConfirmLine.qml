import QtQuick
import Varnoke

// The question under an entry the user turns off against the card's advice, with its answers.
Item {
    id: line
    objectName: "StartupConfirmLine"
    property var entry
    property int row_height: 46
    readonly property string entry_id: entry ? entry.id : ""
    // Raised by Escape before the answer, so that the focus goes back to the entry's switch.
    signal escaped()
    // The page gives the question keyboard focus on its default answer, the safe one Varnoke
    // advises: "Keep it on", as Escape does.
    function focus_default() { if (line.visible) keep_on.take_focus() }
    function holds_focus() { return turn_off.activeFocus || keep_on.activeFocus }
    function cancel_question() {
        line.escaped()
        StartupPageData.switch_entry_confirmed(line.entry_id, false)
    }

    Text {
        objectName: "StartupQuestion"
        x: 60
        width: Math.max(turn_off.x - 10 - x, 0)
        height: line.row_height
        verticalAlignment: Text.AlignVCenter
        wrapMode: Text.WordWrap
        text: line.entry ? line.entry.maker : ""
        textFormat: Text.PlainText
        font.pixelSize: 13
        color: ThemeData.warning
        Accessible.role: Accessible.StaticText
        Accessible.name: text
    }
    TextButton {
        id: turn_off
        x: keep_on.x - 10 - width
        y: Math.max(line.row_height - 30, 0) / 2
        height: 30
        label: "Turn it off"
        primary: true
        onClicked: StartupPageData.switch_entry_confirmed(line.entry_id, true)
    }
    TextButton {
        id: keep_on
        x: line.width - 28 - width
        y: Math.max(line.row_height - 30, 0) / 2
        height: 30
        label: "Keep it on"
        onClicked: StartupPageData.switch_entry_confirmed(line.entry_id, false)
    }
}
