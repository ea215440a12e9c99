import QtQuick
import Varnoke

// A program's 20 x 20 picture: its icon, kept in proportion, or else a rounded tile with its
// short fallback text. Exactly one of the two exists at a time.
Item {
    id: icon
    objectName: "RowIcon"
    property string source
    property bool has_icon: false
    property string initial
    property real badge_radius: 5.6
    width: 20
    height: 20
    Loader {
        active: icon.has_icon
        width: 20
        height: 20
        sourceComponent: Image {
            objectName: "rowIconImage"
            source: icon.source
            sourceSize.width: 20
            sourceSize.height: 20
            fillMode: Image.PreserveAspectFit
            asynchronous: false
            Accessible.role: Accessible.Graphic
        }
    }
    Loader {
        active: !icon.has_icon
        width: 20
        height: 20
        sourceComponent: Rectangle {
            objectName: "rowIconTile"
            radius: icon.badge_radius
            color: ThemeData.shade_a
            Text {
                x: (20 - implicitWidth) / 2
                y: (20 - implicitHeight) / 2
                text: icon.initial
                textFormat: Text.PlainText
                // 10.4 px: a pixel size must be whole, a point size need not (96 dots an inch).
                font.pointSize: 7.8
                font.weight: Font.DemiBold
                color: ThemeData.text_secondary
                Accessible.role: Accessible.StaticText
                Accessible.name: text
                Accessible.ignored: text === ""
            }
        }
    }
}
