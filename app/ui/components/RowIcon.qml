import QtQuick
import Varnoke

// A program's icon, or its initial on a tinted tile when it has none.
Item {
    id: icon
    objectName: "RowIcon"
    property string source
    property bool has_icon: false
    property string initial
    property real badge_radius: 4
    width: 20
    height: 20
    Image {
        anchors.fill: parent
        visible: icon.has_icon
        source: icon.has_icon ? icon.source : ""
        sourceSize.width: 20
        sourceSize.height: 20
        asynchronous: false
    }
    Rectangle {
        anchors.fill: parent
        visible: !icon.has_icon
        radius: icon.badge_radius
        color: ThemeData.tint_blue
        Text {
            anchors.centerIn: parent
            text: icon.initial
            textFormat: Text.PlainText
            font.family: ThemeData.text_font
            font.pixelSize: 11
            font.weight: Font.DemiBold
            color: ThemeData.text
        }
    }
    Accessible.ignored: true
}
