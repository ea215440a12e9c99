import QtQuick
import QtQuick.Controls.Basic
import Varnoke

// The list of a ChoicePicker's choices, 30 px under the picker; Escape closes it without a pick.
Popup {
    id: list
    objectName: "ChoicePickerPopup"
    property var entries: []
    property string value
    property string note
    property real picker_width: 0
    signal picked(int index)

    x: 0
    y: 30
    width: Math.max(picker_width, note !== "" ? 260 : 190)
    padding: 0
    focus: true
    onOpened: key_scope.forceActiveFocus()

    background: Rectangle {
        color: ThemeData.window_background
        border.width: 1
        border.color: ThemeData.border
        radius: 8
    }
    contentItem: FocusScope {
        id: key_scope
        implicitHeight: column.implicitHeight
        Keys.onEscapePressed: (event) => {
            event.accepted = true
            list.close()
        }
        Column {
            id: column
            width: list.width
            topPadding: 4
            bottomPadding: 4
            leftPadding: 4
            Repeater {
                model: list.entries
                ChoiceOption {
                    width: list.width - 8
                    text: modelData
                    selected: modelData === list.value
                    onClicked: list.picked(index)
                }
            }
            Item {
                objectName: "ChoiceNote"
                visible: list.note !== ""
                width: list.width - 8
                height: visible ? note_text.implicitHeight + 10 : 0
                Text {
                    id: note_text
                    x: 12
                    y: 4
                    width: parent.width - 24
                    text: list.note
                    textFormat: Text.PlainText
                    wrapMode: Text.Wrap
                    font.pixelSize: 12
                    color: ThemeData.text_secondary
                    Accessible.role: Accessible.StaticText
                    Accessible.name: text
                }
            }
        }
    }
}
