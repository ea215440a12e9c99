import QtQuick
import Varnoke

// The busy word beside the load sentence; level 0 calm, 1 busy, 2 very busy.
Rectangle {
    id: badge
    objectName: "LoadBadge"
    property string text
    property int level: 0
    width: label.implicitWidth + 14
    height: 18
    radius: 9
    color: level >= 2 ? ThemeData.danger : (level === 1 ? ThemeData.warning : ThemeData.success)
    Text {
        id: label
        anchors.centerIn: parent
        text: badge.text
        textFormat: Text.PlainText
        font.family: ThemeData.text_font
        font.pixelSize: 11
        color: ThemeData.text_on_accent
    }
    Accessible.role: Accessible.StaticText
    Accessible.name: text
}
