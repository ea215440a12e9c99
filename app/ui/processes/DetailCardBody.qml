import QtQuick
import Varnoke

// The lower half of the detail card: what was noticed, how the last action went, why nothing is
// offered, then the action chips or, while an action waits for an answer, its question.
Item {
    id: body
    objectName: "DetailCardBody"
    property var detail: ({})
    property var action_choices: null
    property var panel_choices: null
    signal action_chosen(int code)
    signal panel_chosen(int code)

    readonly property bool panel_shown: detail.confirming === true
    // The code of the chip whose question shows (0: the question came from elsewhere): Escape
    // gives that chip the focus back.
    property int asked_by: 0
    onPanel_shownChanged: if (!panel_shown) asked_by = 0
    // Preferred sizes: the blocks shown, 11 apart, inside 22 px sides, 13 above and 16 below.
    implicitHeight: blocks.implicitHeight + 29
    implicitWidth: Math.max(observations.visible ? Math.ceil(observations.implicitWidth) : 0,
                            outcome_line.visible ? Math.ceil(outcome_text.implicitWidth) + 16 : 0,
                            note.visible ? Math.ceil(note.implicitWidth) : 0,
                            chips.visible ? chips.implicitWidth : 0,
                            panel.item ? panel.item.implicitWidth : 0) + 44
    Accessible.ignored: true

    Column {
        id: blocks
        x: 22
        y: 13
        width: body.width - 44
        spacing: 11
        Text {
            id: observations
            objectName: "DetailObservations"
            width: parent.width
            visible: text !== ""
            text: body.detail.state_notes || ""
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            font.pixelSize: 12
            color: ThemeData.text_secondary
            Accessible.role: Accessible.StaticText
            Accessible.name: text
        }
        Item {
            id: outcome_line
            objectName: "outcomeLine"
            width: parent.width
            visible: (body.detail.outcome || "") !== ""
            height: Math.max(outcome_text.implicitHeight, 13)
            Accessible.ignored: true
            StatusDot { y: 5; level: body.detail.outcome_kind === 2 ? 3 : 1 }
            Text {
                id: outcome_text
                objectName: "DetailOutcome"
                x: 16
                width: parent.width - 16
                text: body.detail.outcome || ""
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                font.pixelSize: 12
                color: ThemeData.text
                Accessible.role: Accessible.StaticText
                Accessible.name: text
            }
        }
        Text {
            id: note
            objectName: "DetailNoActionNote"
            width: parent.width
            visible: text !== ""
            text: body.detail.notice || ""
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            font.pixelSize: 12
            color: ThemeData.text_muted
            Accessible.role: Accessible.StaticText
            Accessible.name: text
        }
        ChoiceChipRow {
            id: chips
            visible: !body.panel_shown && implicitHeight > 0
            width: parent.width
            choices: body.action_choices
            onChosen: function(code) {
                body.asked_by = code
                body.action_chosen(code)
            }
        }
        Loader {
            id: panel
            active: body.panel_shown
            visible: active
            width: parent.width
            sourceComponent: ChoicePanel {
                width: blocks.width
                title: body.detail.question || ""
                attention: body.detail.asks_twice === true
                focus_code: body.detail.focus_cancel === true ? 0 : -1
                choices: body.panel_choices
                onChosen: function(code) { body.panel_chosen(code) }
                onEscaped: {
                    const code = body.asked_by
                    Qt.callLater(() => chips.focus_code(code))
                }
            }
        }
    }
}
