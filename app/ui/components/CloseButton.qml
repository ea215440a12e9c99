import QtQuick
import Varnoke

// A square button with the close glyph.
Rectangle {
    id: button
    objectName: "CloseButton"
    signal clicked()
    width: 28
    height: 28
    radius: 4
    color: area.containsMouse ? ThemeData.hover_background : "transparent"
    Text {
        anchors.centerIn: parent
        text: "\ue711"
        textFormat: Text.PlainText
        font.family: ThemeData.icon_font
        font.pixelSize: 10
        color: ThemeData.text_secondary
    }
    MouseArea { id: area; anchors.fill: parent; hoverEnabled: true; onClicked: button.clicked() }
    Accessible.role: Accessible.Button
    Accessible.name: "Close"
    Accessible.onPressAction: clicked()
}
