import QtQuick
import Varnoke

// The card under the selected line: what the program is, what ending it does, its facts, the
// actions offered and, once one is picked, its question.
Rectangle {
    id: card
    objectName: "DetailCard"
    property var detail: MainWindow.process_detail
    implicitHeight: body.implicitHeight + 32
    height: implicitHeight
    radius: 6
    color: ThemeData.panel_background
    border.width: 1
    border.color: ThemeData.border
    onImplicitHeightChanged: MainWindow.detail_height = implicitHeight + 8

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
                    width: body.width - 132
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
            objectName: "DetailOutcome"
            width: parent.width
            visible: text !== ""
            text: card.detail.outcome
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            font.family: ThemeData.text_font
            font.pixelSize: 12
            color: card.detail.outcome_kind === 2 ? ThemeData.warning : ThemeData.text_secondary
            Accessible.role: Accessible.StaticText
            Accessible.name: text
        }
        Flow {
            width: parent.width
            spacing: 8
            visible: !card.detail.confirming
            Repeater {
                model: MainWindow.detail_actions_a
                ChipButton { text: label; suggested: model.suggested; onClicked: MainWindow.detail_command(code) }
            }
        }
        Text {
            width: parent.width
            visible: card.detail.confirming
            text: card.detail.question
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            font.family: ThemeData.text_font
            font.pixelSize: 13
            font.weight: Font.DemiBold
            color: ThemeData.text
        }
        Flow {
            width: parent.width
            spacing: 8
            visible: card.detail.confirming
            Repeater {
                model: MainWindow.detail_actions_b
                ChipButton { text: label; suggested: model.suggested; onClicked: MainWindow.action_requested(code) }
            }
        }
    }
    CloseButton {
        anchors.right: parent.right
        anchors.top: parent.top
        anchors.margins: 8
        onClicked: MainWindow.clear_selection()
    }
}
