import QtQuick
import Varnoke

// The card under the selected line: on the left what the program is and what ending it does, on
// the right its facts, and under a hairline the body with the actions and questions.
Rectangle {
    id: card
    objectName: "DetailCard"
    property var detail: ({})
    property var facts: null
    property var action_choices: null
    property var panel_choices: null
    signal close_requested()
    signal action_chosen(int code)
    signal panel_chosen(int code)

    // The facts column: 46 % of the card's inner width (its width less 108), never under 260.
    readonly property real facts_width: Math.max(Math.fround(0.46 * (width - 108)), 260)
    readonly property real top_height: Math.max(texts.implicitHeight, facts_column.implicitHeight) + 32
    implicitHeight: top_height + 1 + body.implicitHeight
    implicitWidth: Math.max(texts.implicitWidth + facts_width + 108, body.implicitWidth)
    height: implicitHeight
    radius: 4
    color: ThemeData.window_background
    border.width: 1
    border.color: ThemeData.border
    Accessible.ignored: true

    // Ids other than "left" and "right", which every item has as its anchor lines.
    Column {
        id: texts
        objectName: "DetailCardLeft"
        x: 22
        y: 16
        width: card.width - 108 - card.facts_width
        spacing: 6
        Text {
            objectName: "DetailTitle"
            width: parent.width
            text: card.detail.title || ""
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            font.pixelSize: 15
            font.weight: Font.DemiBold
            color: ThemeData.text
            Accessible.role: Accessible.StaticText
            Accessible.name: text
        }
        Text {
            objectName: "DetailWhat"
            width: parent.width
            text: card.detail.what || ""
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            font.pixelSize: 13
            color: ThemeData.text_secondary
            Accessible.role: Accessible.StaticText
            Accessible.name: text
        }
        DetailMoreRow {
            width: parent.width
            visible: text !== ""
            text: card.detail.more || ""
        }
        Text {
            objectName: "DetailNotes"
            width: parent.width
            visible: text !== ""
            text: card.detail.notes || ""
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            font.pixelSize: 13
            color: ThemeData.text
            Accessible.role: Accessible.StaticText
            Accessible.name: text
        }
        Item {
            objectName: "DetailHang"
            width: parent.width
            visible: (card.detail.hang || "") !== ""
            height: hang_text.implicitHeight
            StatusDot { y: 6; level: 2 }
            Text {
                id: hang_text
                x: 16
                width: parent.width - 16
                text: card.detail.hang || ""
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                font.pixelSize: 13
                color: ThemeData.text
                Accessible.role: Accessible.StaticText
                Accessible.name: text
            }
        }
        Item { width: parent.width; height: 6 }
        Item {
            objectName: "DetailVerdict"
            width: parent.width
            height: Math.max(verdict_text.implicitHeight, 8)
            Rectangle {
                y: Math.max(parent.height - 8, 0) / 2
                width: 8
                height: 8
                radius: 4
                readonly property int verdict: Math.round(card.detail.verdict || 0)
                color: verdict === 1 ? ThemeData.success : verdict === 2 ? ThemeData.warning
                                     : verdict === 3 ? ThemeData.danger : ThemeData.text_muted
                Accessible.ignored: true
            }
            Text {
                id: verdict_text
                x: 16
                anchors.verticalCenter: parent.verticalCenter
                text: card.detail.verdict_word || ""
                textFormat: Text.PlainText
                font.pixelSize: 13
                font.weight: Font.DemiBold
                color: ThemeData.text
                Accessible.role: Accessible.StaticText
                Accessible.name: text
            }
        }
        Text {
            objectName: "DetailIfEnded"
            width: parent.width
            text: card.detail.if_ended || ""
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            font.pixelSize: 13
            color: ThemeData.text_secondary
            Accessible.role: Accessible.StaticText
            Accessible.name: text
        }
    }
    Column {
        id: facts_column
        objectName: "DetailFacts"
        x: card.width - 50 - card.facts_width
        y: 16
        width: card.facts_width
        topPadding: 2
        spacing: 7
        Repeater {
            model: card.facts
            Row {
                objectName: "factRow"
                width: facts_column.width
                spacing: 14
                Text {
                    objectName: "factLabel"
                    width: 96
                    height: Math.max(implicitHeight, fact_value.implicitHeight)
                    text: label
                    textFormat: Text.PlainText
                    elide: Text.ElideRight
                    font.pixelSize: 12
                    color: ThemeData.text_muted
                    Accessible.role: Accessible.StaticText
                    Accessible.name: text
                }
                Text {
                    id: fact_value
                    objectName: "factValue"
                    width: parent.width - 110
                    text: value
                    textFormat: Text.PlainText
                    wrapMode: is_path ? Text.WrapAnywhere : Text.Wrap
                    font.pixelSize: 12
                    color: ThemeData.text
                    Accessible.role: Accessible.StaticText
                    Accessible.name: text
                }
            }
        }
    }
    Rectangle {
        objectName: "DetailSeparator"
        y: card.top_height
        width: card.width
        height: 1
        color: ThemeData.panel_background
        Accessible.ignored: true
    }
    DetailCardBody {
        id: body
        y: card.top_height + 1
        width: card.width
        height: implicitHeight
        detail: card.detail
        action_choices: card.action_choices
        panel_choices: card.panel_choices
        onAction_chosen: function(code) { card.action_chosen(code) }
        onPanel_chosen: function(code) { card.panel_chosen(code) }
    }
    CloseButton {
        x: card.width - 36
        y: 10
        onClicked: card.close_requested()
    }
}
