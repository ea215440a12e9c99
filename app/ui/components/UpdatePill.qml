import QtQuick
import Varnoke

// The sidebar's update badge: shown while there is an update; opens Settings.
Rectangle {
    id: pill
    objectName: "UpdatePill"
    property string text
    signal clicked()
    visible: text !== ""
    width: label.implicitWidth + 20
    height: 24
    radius: 12
    color: ThemeData.accent
    Text {
        id: label
        anchors.centerIn: parent
        text: pill.text
        textFormat: Text.PlainText
        font.family: ThemeData.text_font
        font.pixelSize: 12
        color: ThemeData.text_on_accent
    }
    MouseArea { anchors.fill: parent; cursorShape: Qt.PointingHandCursor; onClicked: pill.clicked() }
    FocusRingArea { anchors.fill: parent; ring_radius: 4; onActivated: pill.clicked() }
    Accessible.role: Accessible.Button
    Accessible.name: text
    Accessible.onPressAction: clicked()
}
