import QtQuick
import Varnoke

// A small rounded button; the suggested one is filled with the accent colour.
Rectangle {
    id: chip
    objectName: "ChipButton"
    property string text
    property bool suggested: false
    signal clicked()
    width: label.implicitWidth + 24
    height: 28
    radius: 14
    color: suggested ? ThemeData.accent : (area.containsMouse ? ThemeData.hover_background : ThemeData.shade_a)
    Text {
        id: label
        anchors.centerIn: parent
        text: chip.text
        textFormat: Text.PlainText
        font.family: ThemeData.text_font
        font.pixelSize: 12
        color: chip.suggested ? ThemeData.text_on_accent : ThemeData.text
    }
    MouseArea { id: area; anchors.fill: parent; hoverEnabled: true; cursorShape: Qt.PointingHandCursor; onClicked: chip.clicked() }
    FocusRingArea { anchors.fill: parent; ring_radius: chip.radius; onActivated: chip.clicked() }
    Accessible.role: Accessible.Button
    Accessible.name: text
    Accessible.onPressAction: clicked()
}
