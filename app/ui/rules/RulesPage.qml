import QtQuick
import Varnoke

// The Rules page: the user's rules as editable sentences, the ready-made rules on offer and how
// rules fire. Everything shown comes from its inputs; every action goes out as a signal.
StandardScrollView {
    id: page
    objectName: "RulesPage"
    property var rules: null
    property var suggestions: null
    property var targets: null
    property string empty_text
    property string explanation
    // Asked before a rule's program list opens.
    property var targets_opening: null
    signal new_rule()
    signal rule_edited(int rule_id, int setting, int index)
    signal rule_end_answered(int rule_id, bool yes)
    signal suggestion_added(int index)
    signal rule_deleted(int rule_id)
    signal rule_switched(int rule_id, bool on)

    // The widest the column can be squeezed: the caption row, and each sentence, which never wraps.
    readonly property real column_min_width: {
        let widest = 56 + caption.implicitWidth + new_rule_button.width
        for (let i = 0; i < rule_rows.count; ++i) {
            const item = rule_rows.itemAt(i)
            if (item) widest = Math.max(widest, item.implicitWidth)
        }
        return Math.ceil(widest)
    }
    contentWidth: Math.max(availableWidth, column_min_width)
    contentHeight: Math.max(column.implicitHeight, availableHeight)
    clip: true

    Column {
        id: column
        width: page.contentWidth

        Item {
            objectName: "RulesCaptionRow"
            width: column.width
            height: Math.max(caption.implicitHeight, 30) + 10
            SectionCaption {
                id: caption
                x: 28
                y: 4
                height: parent.height - 10
                verticalAlignment: Text.AlignVCenter
                title: "Your rules"
            }
            TextButton {
                id: new_rule_button
                x: parent.width - 28 - width
                y: 4
                height: 30
                label: "New rule"
                primary: true
                onClicked: page.new_rule()
            }
        }
        Repeater {
            id: rule_rows
            model: page.rules
            RuleEditorRow {
                required property var model
                width: column.width
                waiting: model.waiting
                on: model.on
                who: model.who
                amount: model.amount
                amounts: model.amounts
                resource: model.resource
                minutes: model.minutes
                act: model.act
                acts: model.acts
                fired: model.fired
                targets: page.targets
                targets_opening: page.targets_opening
                onOption_chosen: (setting, index) => page.rule_edited(model.id, setting, index)
                onEnd_answered: (keep) => page.rule_end_answered(model.id, keep)
                onDelete_clicked: page.rule_deleted(model.id)
                onSwitched: (on) => page.rule_switched(model.id, on)
            }
        }
        Item {
            objectName: "NoRulesText"
            visible: rule_rows.count === 0
            width: column.width
            height: visible ? empty_label.implicitHeight + 12 : 0
            Text {
                id: empty_label
                x: 28
                y: 6
                width: Math.max(parent.width - 56, 0)
                text: page.empty_text
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                font.pixelSize: 13
                color: ThemeData.text_muted
                Accessible.role: Accessible.StaticText
                Accessible.name: text
            }
        }
        Item {
            objectName: "ReadyMadeCaption"
            visible: ready_rows.count > 0
            width: column.width
            height: visible ? ready_caption.implicitHeight + 24 : 0
            SectionCaption {
                id: ready_caption
                x: 28
                y: 18
                title: "Ready-made"
            }
        }
        Repeater {
            id: ready_rows
            model: page.suggestions
            ReadyRule {
                width: column.width
                text: model.modelData
                index: model.index
                onSuggestion_added: (at) => page.suggestion_added(at)
            }
        }
        Item {
            objectName: "RulesFooter"
            width: column.width
            height: footer_text.implicitHeight + 42
            Text {
                id: footer_text
                x: 28
                y: 22
                width: Math.max(parent.width - 56, 0)
                text: page.explanation
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                font.pixelSize: 12
                color: ThemeData.text_muted
                Accessible.role: Accessible.StaticText
                Accessible.name: text
            }
        }
    }
}
