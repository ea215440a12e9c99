import QtQuick
import Varnoke

// A part heading of the process list, upper-cased ("APPS · 3"), its bottom 7 px above the
// header's 38 px bottom edge.
Item {
    id: header
    objectName: "ProcessSectionHeader"
    property string text
    implicitHeight: 38
    height: 38
    Text {
        objectName: "sectionTitle"
        x: 28
        y: 31 - height
        text: header.text.toUpperCase()
        textFormat: Text.PlainText
        font.pixelSize: 11
        font.weight: Font.Bold
        font.letterSpacing: 0.9
        color: ThemeData.text_secondary
        Accessible.role: Accessible.StaticText
        Accessible.name: text
    }
}
