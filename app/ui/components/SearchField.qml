import QtQuick
import Varnoke

// A search box: glyph, text input with its placeholder and hint, and a clear button.
Rectangle {
    id: field
    objectName: "SearchField"
    property alias text: input.text
    property string placeholder: "Search"
    property string hint: "Ctrl+F"
    readonly property alias input: input
    signal edited(string text)
    width: 280
    height: 32
    radius: 4
    border.width: 1
    border.color: input.activeFocus ? ThemeData.accent : (ThemeData.dark ? "#222C37" : "#E2DDD2")
    color: ThemeData.window_background

    Text {
        width: 32
        height: 32
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
        text: "\ue721"
        textFormat: Text.PlainText
        font.family: ThemeData.icon_font
        font.pixelSize: 12
        color: ThemeData.text_secondary
        Accessible.ignored: true
    }
    TextInput {
        id: input
        objectName: "searchInput"
        x: 32
        width: parent.width - 32 - (clear.visible ? 28 : 8)
        height: 32
        verticalAlignment: TextInput.AlignVCenter
        clip: true
        font.family: ThemeData.text_font
        font.pixelSize: 13
        color: ThemeData.text
        selectionColor: ThemeData.tint_blue
        selectedTextColor: ThemeData.text
        selectByMouse: true
        onTextEdited: field.edited(text)
        Accessible.role: Accessible.EditableText
        Accessible.name: "Search"
        Accessible.description: field.hint
    }
    Text {
        x: 32
        height: 32
        verticalAlignment: Text.AlignVCenter
        visible: input.text === ""
        text: field.placeholder
        textFormat: Text.PlainText
        font.family: ThemeData.text_font
        font.pixelSize: 13
        color: ThemeData.text_muted
        Accessible.ignored: true
    }
    Text {
        anchors.right: parent.right
        anchors.rightMargin: 10
        height: 32
        verticalAlignment: Text.AlignVCenter
        visible: input.text === "" && !input.activeFocus
        text: field.hint
        textFormat: Text.PlainText
        font.family: ThemeData.text_font
        font.pixelSize: 11
        color: ThemeData.text_muted
        Accessible.role: Accessible.StaticText
        Accessible.name: text
    }
    Text {
        id: clear
        anchors.right: parent.right
        width: 28
        height: 32
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
        visible: input.text !== ""
        text: "\ue711"
        textFormat: Text.PlainText
        font.family: ThemeData.icon_font
        font.pixelSize: 10
        color: ThemeData.text_secondary
        MouseArea {
            anchors.fill: parent
            onClicked: { input.text = ""; field.edited("") }
        }
        Accessible.role: Accessible.Button
        Accessible.name: "Clear search"
        Accessible.onPressAction: { input.text = ""; field.edited("") }
    }
}
