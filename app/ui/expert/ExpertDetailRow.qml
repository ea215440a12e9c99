import QtQuick
import Varnoke

// One fact: a 132 px label, then the value, selectable and copyable but never changed (an
// amber dot before it for tone 2).
Item {
    id: row
    objectName: "ExpertDetailRow"
    property string label
    property string value
    property int tone: 0
    readonly property bool marked: tone === 2
    implicitHeight: Math.max(label_text.implicitHeight, value_text.implicitHeight, marked ? 11 : 0)

    Text {
        id: label_text
        width: 132
        text: row.label
        textFormat: Text.PlainText
        wrapMode: Text.Wrap
        font.pixelSize: 12
        color: ThemeData.text_muted
        Accessible.role: Accessible.StaticText
        Accessible.name: text
    }
    Item {
        x: 144
        width: Math.max(0, row.width - x)
        height: row.height
        Loader {
            active: row.marked
            width: active ? 7 : 0
            sourceComponent: Item {
                Rectangle {
                    objectName: "ExpertDot"
                    y: 4
                    width: 7
                    height: 7
                    radius: 3.5
                    color: ThemeData.warning
                }
            }
        }
        TextEdit {
            id: value_text
            objectName: "ExpertFactValue"
            x: row.marked ? 13 : 0
            width: Math.max(0, parent.width - x)
            text: row.value
            textFormat: TextEdit.PlainText
            wrapMode: TextEdit.Wrap
            readOnly: true
            selectByMouse: true
            selectByKeyboard: true
            font.pixelSize: 12
            color: ThemeData.text
            selectionColor: ThemeData.tint_blue
            selectedTextColor: ThemeData.text
            // Only the value read shows: a write from outside (an assistive tool's set-value)
            // is put back at once.
            onTextChanged: if (text !== row.value) text = Qt.binding(() => row.value)
            Accessible.role: Accessible.EditableText
            Accessible.name: row.label
            Accessible.readOnly: true
        }
    }
}
