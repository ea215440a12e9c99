import QtQuick
import Varnoke

// One figure of the memory view: its name, the value in semibold and an optional note.
Row {
    id: figure
    objectName: "MemoryFigure"
    property string label
    property string value
    property string note
    spacing: 4
    Text {
        text: figure.label
        textFormat: Text.PlainText
        font.pixelSize: 12
        color: ThemeData.dark ? "#aab4c0" : "#465260"
        Accessible.role: Accessible.StaticText
        Accessible.name: text
    }
    Text {
        text: figure.value
        textFormat: Text.PlainText
        font.pixelSize: 12
        font.weight: Font.DemiBold
        color: ThemeData.dark ? "#eceff3" : "#18212c"
        Accessible.role: Accessible.StaticText
        Accessible.name: text
    }
    Text {
        visible: figure.note !== ""
        text: figure.note
        textFormat: Text.PlainText
        font.pixelSize: 12
        color: ThemeData.dark ? "#aab4c0" : "#465260"
        Accessible.role: Accessible.StaticText
        Accessible.name: text
        Accessible.ignored: !visible
    }
}
