import QtQuick
import Varnoke

// A square button with the close glyph; acts_on names what it closes when it stands on
// every row.
Rectangle {
    id: button
    objectName: "CloseButton"
    property string acts_on: ""
    signal clicked()
    width: 26
    height: 26
    radius: 4
    color: area.containsMouse ? ThemeData.hover_background : "transparent"
    Text {
        anchors.centerIn: parent
        text: "\ue711"
        textFormat: Text.PlainText
        font.family: "Segoe MDL2 Assets"
        font.pixelSize: 10
        color: ThemeData.text_secondary
    }
    MouseArea { id: area; anchors.fill: parent; hoverEnabled: true; cursorShape: Qt.PointingHandCursor; onClicked: button.clicked() }
    FocusRingArea { anchors.fill: parent; ring_radius: 4; onActivated: button.clicked() }
    Accessible.role: Accessible.Button
    Accessible.name: acts_on === "" ? "Close" : "Close: " + acts_on
    Accessible.onPressAction: clicked()
}
