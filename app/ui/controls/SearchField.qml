import QtQuick
import Varnoke

// The one-line search box: the search glyph, the text with its "Search" placeholder, and the
// "Ctrl+F" hint while empty or a clear button while not. Every edit, the clear button included,
// is reported through search_changed; the host writes the text back through search_text, so
// the box never assigns it itself and the host's binding survives.
Rectangle {
    id: field
    objectName: "SearchField"
    property string search_text
    readonly property alias input: input
    readonly property bool empty: input.text === ""
    signal search_changed(string text)
    width: 280
    height: 32
    radius: 4
    border.width: 1
    border.color: input.activeFocus ? ThemeData.accent : ThemeData.border
    color: ThemeData.window_background

    // Empties the box without a script assignment, so the text stays bound to search_text, and
    // reports the empty text once: the input reports it itself when its text and search_text
    // were both non-empty.
    function clear_text() {
        const input_reports = input.text !== "" && field.search_text !== ""
        input.clear()
        if (!input_reports) field.search_changed("")
        input.forceActiveFocus()
    }

    Text {
        id: glyph
        objectName: "searchGlyph"
        x: 11
        width: Math.ceil(implicitWidth)
        height: 32
        verticalAlignment: Text.AlignVCenter
        text: "\ue721"
        textFormat: Text.PlainText
        font.family: "Segoe MDL2 Assets"
        font.pixelSize: 12
        color: ThemeData.text_muted
        Accessible.role: Accessible.StaticText
        Accessible.name: text
    }
    Item {
        id: text_area
        objectName: "searchTextArea"
        x: glyph.x + glyph.width + 8
        width: Math.max((field.empty ? hint.x : clear.x) - 8 - x, 0)
        height: 32
        TextInput {
            id: input
            objectName: "searchInput"
            width: parent.width
            height: 32
            verticalAlignment: TextInput.AlignVCenter
            clip: true
            // On the Tab round, so that Tab goes on from here to the column headers and the list.
            activeFocusOnTab: true
            text: field.search_text
            font.pixelSize: 13
            color: ThemeData.text
            selectionColor: ThemeData.tint_blue
            selectedTextColor: ColorSchemeData.background
            selectByMouse: true
            // Typing, the clear button and a screen reader setting the text all report; the
            // host writing search_text back does not.
            onTextChanged: if (text !== field.search_text) field.search_changed(text)
            Accessible.role: Accessible.EditableText
            Accessible.editable: true
            Accessible.readOnly: false
        }
        Text {
            objectName: "searchPlaceholder"
            visible: field.empty
            width: parent.width
            height: 32
            verticalAlignment: Text.AlignVCenter
            text: "Search"
            textFormat: Text.PlainText
            font.pixelSize: 13
            color: ThemeData.text_muted
            Accessible.role: Accessible.StaticText
            Accessible.name: text
            Accessible.ignored: !visible
        }
    }
    Text {
        id: hint
        objectName: "searchHint"
        visible: field.empty
        x: field.width - 11 - width
        width: Math.ceil(implicitWidth)
        height: 32
        verticalAlignment: Text.AlignVCenter
        text: "Ctrl+F"
        textFormat: Text.PlainText
        font.pixelSize: 11
        color: ThemeData.text_muted
        Accessible.role: Accessible.StaticText
        Accessible.name: text
        Accessible.ignored: !visible
    }
    Item {
        id: clear
        objectName: "searchClear"
        visible: !field.empty
        x: field.width - 4 - width
        width: 24
        height: 32
        Rectangle {
            objectName: "searchClearHover"
            x: 1
            y: 5
            width: 22
            height: 22
            radius: 3
            color: clear_area.containsMouse ? ThemeData.hover_background : "transparent"
            Text {
                x: (22 - implicitWidth) / 2
                y: (22 - implicitHeight) / 2
                text: "\ue711"
                textFormat: Text.PlainText
                font.family: "Segoe MDL2 Assets"
                font.pixelSize: 9
                color: ThemeData.text_secondary
                Accessible.role: Accessible.StaticText
                Accessible.name: text
                Accessible.ignored: !clear.visible
            }
        }
        MouseArea {
            id: clear_area
            anchors.fill: parent
            hoverEnabled: true
            cursorShape: Qt.PointingHandCursor
            onClicked: field.clear_text()
        }
    }
}
