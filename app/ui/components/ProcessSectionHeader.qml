import QtQuick
import Varnoke

// A category heading of the process list ("Apps · 3").
Item {
    objectName: "ProcessSectionHeader"
    property string text
    height: 38
    Text {
        x: 24
        height: parent.height
        verticalAlignment: Text.AlignBottom
        bottomPadding: 6
        text: parent.text
        textFormat: Text.PlainText
        font.family: ThemeData.text_font
        font.pixelSize: 12
        font.weight: Font.DemiBold
        color: ThemeData.text_secondary
        Accessible.role: Accessible.Heading
        Accessible.name: text
    }
}
