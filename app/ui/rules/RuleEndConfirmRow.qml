import QtQuick
import Varnoke

// The question under a rule that would end a program without asking: keep it, or tell instead.
Rectangle {
    id: panel
    objectName: "RuleEndConfirmRow"
    property string who
    signal answered(bool keep)
    // Raised by Escape before the answer, so that the focus goes back where the question came from.
    signal escaped()
    // A rule that ends programs unseen is kept only by a deliberate press: the keyboard focus,
    // and so Return, starts on "Tell me instead", as Escape does.
    function focus_default() { if (panel.visible) tell.take_focus() }
    function cancel_question() {
        panel.escaped()
        panel.answered(false)
    }
    Component.onCompleted: Qt.callLater(panel.focus_default)
    radius: 8
    color: ThemeData.window_background
    implicitHeight: column.implicitHeight + 24
    height: implicitHeight

    Column {
        id: column
        x: 12
        y: 12
        width: panel.width - 24
        spacing: 10
        Item {
            width: column.width
            height: Math.max(message.implicitHeight, 13)
            StatusDot { y: 5; level: 2 }
            Text {
                id: message
                objectName: "RuleEndMessage"
                x: 17
                width: parent.width - 17
                text: "This rule ends " + panel.who
                      + " each time it fires, at once and without asking. Unsaved work in it is lost. Varnoke asks this once."
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                font.pixelSize: 13
                color: ThemeData.text
                Accessible.role: Accessible.StaticText
                Accessible.name: text
            }
        }
        Row {
            spacing: 8
            TextButton { label: "Keep it"; primary: true; height: 30; onClicked: panel.answered(true) }
            TextButton { id: tell; label: "Tell me instead"; height: 30; onClicked: panel.answered(false) }
        }
    }
}
