import QtQuick
import Varnoke

// The card under the selected line: what the program is, what ending it does, its facts, the
// actions offered and, once one is picked, its question.
Rectangle {
    id: card
    objectName: "DetailCard"
    property var detail: MainWindow.process_detail
    // The facts column: 46 % of the card's inner width (its width less 108), never under 260.
    readonly property real facts_width: Math.max(Math.fround(0.46 * (width - 108)), 260)
    implicitHeight: body.implicitHeight + 32
    height: implicitHeight
    radius: 6
    color: ThemeData.panel_background
    border.width: 1
    border.color: ThemeData.border

    Column {
        id: body
        objectName: "DetailCardBody"
        x: 20
        y: 16
        width: card.width - 40 - 28
        spacing: 8
        Text {
            width: parent.width
            text: card.detail.title
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            font.family: ThemeData.text_font
            font.pixelSize: 15
            font.weight: Font.DemiBold
            color: ThemeData.text
            Accessible.role: Accessible.Heading
            Accessible.name: text
        }
        Text {
            width: parent.width
            visible: text !== ""
            text: card.detail.what
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            font.family: ThemeData.text_font
            font.pixelSize: 13
            color: ThemeData.text
        }
        Loader {
            active: card.detail.more !== ""
            width: parent.width
            visible: active
            sourceComponent: DetailMoreRow { width: body.width; text: card.detail.more }
        }
        Text {
            width: parent.width
            visible: text !== ""
            text: card.detail.notes
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            font.family: ThemeData.text_font
            font.pixelSize: 13
            color: ThemeData.text_secondary
            Accessible.role: Accessible.StaticText
            Accessible.name: text
        }
        Text {
            width: parent.width
            visible: text !== ""
            text: card.detail.hang
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            font.family: ThemeData.text_font
            font.pixelSize: 13
            color: ThemeData.warning
        }
        Text {
            width: parent.width
            visible: text !== ""
            text: card.detail.verdict_word === "" ? card.detail.if_ended
                                                  : card.detail.verdict_word + ". " + card.detail.if_ended
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            font.family: ThemeData.text_font
            font.pixelSize: 13
            color: ThemeData.text_secondary
        }
        Repeater {
            model: MainWindow.detail_lines
            Row {
                width: Math.min(card.facts_width, body.width)
                spacing: 12
                Text {
                    width: 120
                    text: label
                    textFormat: Text.PlainText
                    font.family: ThemeData.text_font
                    font.pixelSize: 12
                    color: ThemeData.text_secondary
                }
                Text {
                    width: parent.width - 132
                    text: value
                    textFormat: Text.PlainText
                    wrapMode: is_path ? Text.WrapAnywhere : Text.Wrap
                    font.family: ThemeData.text_font
                    font.pixelSize: 12
                    color: ThemeData.text
                }
            }
        }
        Text {
            width: parent.width
            visible: text !== ""
            text: card.detail.notice
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            font.family: ThemeData.text_font
            font.pixelSize: 12
            color: ThemeData.text_secondary
        }
        Text {
            width: parent.width
            visible: text !== ""
            text: card.detail.state_notes
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            font.family: ThemeData.text_font
            font.pixelSize: 12
            color: ThemeData.text_secondary
            Accessible.role: Accessible.StaticText
            Accessible.name: text
        }
        Item {
            objectName: "outcomeLine"
            width: parent.width
            visible: card.detail.outcome !== ""
            height: visible ? Math.max(outcome_text.implicitHeight, 13) : 0
            StatusDot { y: 5; level: card.detail.outcome_kind === 2 ? 3 : 1 }
            Text {
                id: outcome_text
                objectName: "DetailOutcome"
                x: 16
                width: parent.width - 16
                text: card.detail.outcome
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                font.family: ThemeData.text_font
                font.pixelSize: 12
                color: ThemeData.text
                Accessible.role: Accessible.StaticText
                Accessible.name: text
            }
        }
        ChoiceChipRow {
            visible: !card.detail.confirming && implicitHeight > 0
            width: parent.width
            choices: MainWindow.detail_actions_a
            onChosen: function(code) { MainWindow.detail_command(code) }
        }
        Loader {
            active: card.detail.confirming
            visible: active
            width: parent.width
            sourceComponent: ChoicePanel {
                width: body.width
                title: card.detail.question
                attention: card.detail.asks_twice
                choices: MainWindow.detail_actions_b
                onChosen: function(code) { MainWindow.action_requested(code) }
            }
        }
    }
    CloseButton {
        anchors.right: parent.right
        anchors.top: parent.top
        anchors.margins: 10
        onClicked: MainWindow.clear_selection()
    }
}
