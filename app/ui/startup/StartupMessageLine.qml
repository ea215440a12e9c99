import QtQuick
import Varnoke

// The line under an entry with the message of its last change or refusal.
Item {
    id: line
    objectName: "StartupMessageLine"
    property var entry
    property int row_height: 30
    Text {
        x: 28
        width: Math.max(line.width - 56, 0)
        height: line.row_height
        verticalAlignment: Text.AlignVCenter
        elide: Text.ElideRight
        text: line.entry ? line.entry.name : ""
        textFormat: Text.PlainText
        font.pixelSize: 12
        color: ThemeData.text_muted
        Accessible.role: Accessible.StaticText
        Accessible.name: text
    }
}
