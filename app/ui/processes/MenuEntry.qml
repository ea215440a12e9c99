import QtQuick
import Varnoke

// One line of a popup menu: its text, a hover fill and a click.
Item {
    id: menu_entry
    objectName: "MenuEntry"
    property string text
    property real min_text_width: 0
    signal clicked()
    height: 30

    Rectangle {
        anchors.fill: parent
        radius: 3
        color: area.containsMouse ? ThemeData.hover_background : "transparent"
    }
    Text {
        x: 12
        width: Math.max(Math.ceil(implicitWidth), menu_entry.min_text_width)
        height: 30
        verticalAlignment: Text.AlignVCenter
        text: menu_entry.text
        textFormat: Text.PlainText
        font.pixelSize: 13
        color: ThemeData.text
        Accessible.role: Accessible.StaticText
        Accessible.name: text
    }
    MouseArea {
        id: area
        width: menu_entry.width
        height: 30
        hoverEnabled: true
        cursorShape: Qt.PointingHandCursor
        onClicked: menu_entry.clicked()
    }
}
