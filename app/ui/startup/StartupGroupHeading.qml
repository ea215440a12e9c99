import QtQuick
import Varnoke

// The heading of a group of startup entries, its bottom 7 px above the row's.
Item {
    id: heading
    objectName: "StartupGroupHeading"
    property var entry
    property int row_height: 40
    Text {
        x: 28
        y: heading.row_height - height - 7
        width: Math.ceil(implicitWidth)
        text: heading.entry ? heading.entry.name : ""
        textFormat: Text.PlainText
        font.pixelSize: 12
        font.weight: Font.DemiBold
        color: ThemeData.text_secondary
        Accessible.role: Accessible.StaticText
        Accessible.name: text
    }
}
