import QtQuick
import Varnoke

// A row of chips, one per choice, packed from the left 8 px apart; a picked chip reports its
// code, read from its model row at that moment.
Item {
    id: chips
    objectName: "ChoiceChipRow"
    property var choices
    signal chosen(int code)
    // Keyboard focus to the chip drawn as chosen, or to the first chip.
    function focus_default() {
        let target = null
        for (let i = repeater.count - 1; i >= 0; --i) {
            const chip = repeater.itemAt(i)
            if (chip && (chip.selected || !target)) target = chip
            if (chip && chip.selected) break
        }
        if (target) target.take_focus()
    }
    // Keyboard focus to the chip of that code, if the row shows one.
    function focus_code(code) {
        for (let i = 0; i < repeater.count; ++i) {
            const chip = repeater.itemAt(i)
            if (chip && chip.code === code) {
                chip.take_focus()
                return
            }
        }
    }
    implicitWidth: packed.implicitWidth
    readonly property int count: repeater.count
    implicitHeight: repeater.count > 0 ? 30 : 0
    height: implicitHeight
    Row {
        id: packed
        spacing: 8
        Repeater {
            id: repeater
            model: chips.choices
            ChipButton {
                readonly property int code: model.code
                text: model.label
                selected: model.suggested
                height: 30
                onClicked: chips.chosen(model.code)
            }
        }
    }
    Accessible.ignored: true
}
