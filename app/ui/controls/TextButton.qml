import QtQuick
import Varnoke

// The program's push button: a 1 px outlined face with one line of text, a hover fill, the
// focus ring and a touch area. The primary button draws its border and label in the accent
// colour, the label in weight 600.
Rectangle {
    id: button
    objectName: "TextButton"
    property string label
    property bool primary: false
    // What the button acts on, for a button repeated on every row: a screen reader reads it
    // after the label, so that the row's buttons do not all sound the same.
    property string acts_on: ""
    signal clicked()
    // Keyboard focus as Tab gives it, with its ring: for a question's default answer.
    function take_focus() { ring_area.forceActiveFocus(Qt.TabFocusReason) }
    implicitWidth: Math.ceil(caption.implicitWidth) + 26
    implicitHeight: 30
    width: implicitWidth
    height: 30
    radius: 4
    border.width: 1
    border.color: primary ? ThemeData.accent : ThemeData.control_off
    color: touch.containsMouse ? ThemeData.highlight_background : "transparent"

    Text {
        id: caption
        objectName: "buttonLabel"
        x: 13
        width: Math.max(button.width - 26, 0)
        height: button.height
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
        text: button.label
        textFormat: Text.PlainText
        font.pixelSize: 12
        font.weight: button.primary ? Font.DemiBold : Font.Normal
        color: button.primary ? ThemeData.accent : ThemeData.text
        Accessible.ignored: true
    }
    MouseArea {
        id: touch
        anchors.fill: parent
        hoverEnabled: true
        cursorShape: Qt.PointingHandCursor
        onClicked: button.clicked()
    }
    FocusRingArea { id: ring_area; anchors.fill: parent; ring_radius: 4; onActivated: button.clicked() }
    Accessible.role: Accessible.Button
    Accessible.name: acts_on === "" ? label : label + ": " + acts_on
    Accessible.onPressAction: clicked()
}
