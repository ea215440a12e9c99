import QtQuick
import QtQuick.Window
import Varnoke

// One question inside the detail card: its title, with a caution dot when the answer needs
// care, over a row of answer chips.
Rectangle {
    id: panel
    objectName: "ChoicePanel"
    property string title
    property bool attention: false
    property var choices
    // The answer that takes keyboard focus; below 0, the one drawn as suggested.
    property int focus_code: -1
    signal chosen(int code)
    // Raised by Escape before the question is dropped (code 0).
    signal escaped()
    function cancel_question() {
        panel.escaped()
        panel.chosen(0)
    }
    // A question takes keyboard focus on its default answer when it shows, and again when it
    // changes, so that Return answers it and the list behind it never gets the key.
    function focus_default() {
        if (!panel.visible) return
        if (panel.focus_code >= 0) chips.focus_code(panel.focus_code)
        else chips.focus_default()
    }
    function focus_kept() {
        if (!panel.Window.activeFocusItem || !panel.contains_focus()) panel.focus_default()
    }
    function contains_focus() {
        for (let at = panel.Window.activeFocusItem; at; at = at.parent)
            if (at === panel) return true
        return false
    }
    Component.onCompleted: Qt.callLater(panel.focus_default)
    onTitleChanged: Qt.callLater(panel.focus_default)
    // 12 above, 11 between the lines and 12 below; the chip line is 0 high without chips.
    implicitHeight: title_line.height + 11 + chips.implicitHeight + 24
    height: implicitHeight
    radius: 8
    color: ThemeData.window_background
    Item {
        id: title_line
        x: 14
        y: 12
        width: Math.max(panel.width - 26, 0)
        height: Math.max(title_text.implicitHeight, panel.attention ? 13 : 0)
        Loader {
            active: panel.attention
            width: 8
            height: parent.height
            sourceComponent: Item { StatusDot { y: 5; level: 2 } }
        }
        Text {
            id: title_text
            objectName: "panelTitle"
            x: panel.attention ? 17 : 0
            width: Math.max(title_line.width - x, 0)
            text: panel.title
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            font.pixelSize: 13
            color: ThemeData.text
            Accessible.role: Accessible.StaticText
            Accessible.name: text
        }
    }
    ChoiceChipRow {
        id: chips
        x: 14
        y: title_line.y + title_line.height + 11
        width: title_line.width
        choices: panel.choices
        // A chip that held focus went with its choice: the default takes it.
        onCountChanged: Qt.callLater(panel.focus_kept)
        onChosen: function(code) { panel.chosen(code) }
    }
    Accessible.ignored: true
}
