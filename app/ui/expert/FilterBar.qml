import QtQuick
import Varnoke

// The expert view's filter field: its text is ExpertViewData.filter_text both ways; every edit
// raises edited(text) with the whole text.
Rectangle {
    id: bar
    objectName: "FilterBar"
    signal edited(string text)
    width: 220
    height: 28
    radius: 7
    color: ThemeData.window_background
    border.width: 1
    border.color: input.activeFocus ? ThemeData.accent : ThemeData.border

    Connections {
        target: ExpertViewData
        function onFilter_textChanged() {
            if (input.text !== ExpertViewData.filter_text) input.text = ExpertViewData.filter_text
        }
    }

    Text {
        id: glyph
        x: 9
        height: 28
        text: "\ue71c"
        font.family: ThemeData.icon_font
        font.pixelSize: 11
        verticalAlignment: Text.AlignVCenter
        color: ThemeData.text_muted
        Accessible.role: Accessible.StaticText
        Accessible.name: text
    }
    Item {
        id: input_area
        x: glyph.x + Math.ceil(glyph.implicitWidth) + 7
        width: Math.max(bar.width - 9 - x, Math.ceil(input.contentWidth))
        height: 28
        TextInput {
            id: input
            objectName: "FilterInput"
            width: parent.width
            height: 28
            // Linked both ways with filter_text: the app's writes show at once, typing writes back.
            Component.onCompleted: text = ExpertViewData.filter_text
            font.pixelSize: 12
            color: ThemeData.text
            selectionColor: ThemeData.tint_blue
            selectedTextColor: ThemeData.text
            selectByMouse: true
            verticalAlignment: TextInput.AlignVCenter
            cursorDelegate: Rectangle { width: 1; color: ThemeData.text; visible: input.cursorVisible }
            // Typing and an assistive tool's set-value both count as edits; the app's own
            // writes arrive equal and raise nothing.
            onTextChanged: {
                if (text === ExpertViewData.filter_text) return
                ExpertViewData.filter_text = text
                bar.edited(text)
            }
            Accessible.role: Accessible.EditableText
            Accessible.name: "Filter"
            Accessible.readOnly: false
        }
        Loader {
            active: input.text === ""
            width: parent.width
            height: 28
            sourceComponent: Text {
                text: "Filter"
                font.pixelSize: 12
                verticalAlignment: Text.AlignVCenter
                color: ThemeData.text_muted
                Accessible.role: Accessible.StaticText
                Accessible.name: text
            }
        }
    }
}
