import QtQuick
import Varnoke

// One rule as an editable sentence: its switch, the five choice words, the remove button, the
// state line and, while an end rule waits for consent, the question. It keeps no rule of its
// own: every change goes out as a signal and comes back as a new row.
Item {
    id: row
    objectName: "RuleEditorRow"
    property bool waiting: false
    property bool on: false
    property string who
    property string amount
    property var amounts: []
    property string resource
    property string minutes
    property string act
    property var acts: []
    property string fired
    property var targets: []
    // Asked before the program list opens (the app keeps the list it shows).
    property var targets_opening: null
    signal option_chosen(int setting, int index)
    signal end_answered(bool keep)
    signal delete_clicked()
    signal switched(bool on)

    // The rule in words, for screen readers: every row has a switch and a remove button.
    readonly property string sentence_text: "When " + who + " uses more than " + amount + " of " + resource
        + " for " + minutes + ", " + act + "."
    readonly property real text_x: 28 + 38 + 14
    readonly property real text_width: Math.max(width - text_x - 14 - 26 - 22, 0)
    implicitWidth: text_x + sentence.implicitWidth + 14 + 26 + 22
    implicitHeight: Math.max(text_column.implicitHeight, 26) + 20
    height: Math.max(implicitHeight, 46)

    HoverHandler { id: hover }
    Rectangle {
        x: 12
        width: Math.max(row.width - 24, 0)
        height: row.height
        radius: 8
        color: hover.hovered ? ThemeData.hover_background : "transparent"
    }
    ToggleSwitch {
        x: 28
        y: 13
        label: "This rule: " + row.sentence_text
        checked: row.on
        // The flip is reported; the switch then follows the rule as the app keeps it.
        onToggled: (on) => {
            row.switched(on)
            checked = Qt.binding(() => row.on)
        }
    }
    Column {
        id: text_column
        x: row.text_x
        y: 10
        width: row.text_width
        spacing: 6
        Row {
            id: sentence
            spacing: 5
            RuleWord { text: "When" }
            ChoicePicker {
                options: row.targets
                value: row.who
                value_max_width: 150
                may_open: row.targets_opening
                onChosen: (index) => row.option_chosen(0, index)
            }
            RuleWord { text: "uses more than" }
            ChoicePicker {
                options: row.amounts
                value: row.amount
                onChosen: (index) => row.option_chosen(1, index)
            }
            RuleWord { text: "of" }
            ChoicePicker {
                options: ["the processor", "the memory", "the disk", "the GPU", "the network"]
                value: row.resource
                onChosen: (index) => row.option_chosen(2, index)
            }
            RuleWord { text: "for" }
            Row {
                spacing: 1
                ChoicePicker {
                    options: ["1 minute", "5 minutes", "15 minutes", "an hour"]
                    value: row.minutes
                    onChosen: (index) => row.option_chosen(3, index)
                }
                RuleWord { text: "," }
            }
            Row {
                spacing: 1
                ChoicePicker {
                    id: act_picker
                    options: row.acts
                    value: row.act
                    note: row.acts && row.acts.length === 1
                          ? "To slow a program down, pause or end it, pick it in the first blank. Any program and the whole PC can only tell you."
                          : ""
                    onChosen: (index) => row.option_chosen(4, index)
                }
                RuleWord { text: "." }
            }
        }
        Text {
            objectName: "RuleStateLine"
            width: text_column.width
            text: row.fired
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            font.pixelSize: 12
            color: ThemeData.text_muted
            Accessible.role: Accessible.StaticText
            Accessible.name: text
        }
        Loader {
            width: text_column.width
            active: row.waiting
            visible: active
            sourceComponent: RuleEndConfirmRow {
                width: text_column.width
                who: row.who
                onAnswered: (keep) => row.end_answered(keep)
                onEscaped: act_picker.take_focus()
            }
        }
    }
    CloseButton {
        acts_on: row.sentence_text
        x: row.width - 22 - 26
        y: 10
        onClicked: row.delete_clicked()
    }

    // A fixed word of the sentence.
    component RuleWord: Text {
        height: 26
        verticalAlignment: Text.AlignVCenter
        textFormat: Text.PlainText
        font.pixelSize: 13
        color: ThemeData.text
        Accessible.role: Accessible.StaticText
        Accessible.name: text
    }
}
