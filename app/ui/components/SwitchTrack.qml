import QtQuick
import Varnoke

// The drawing of a switch: track and knob, with the focus ring.
Item {
    property bool checked: false
    property bool focused: false
    width: 38
    height: 20
    Rectangle {
        anchors.fill: parent
        radius: 10
        color: parent.checked ? ThemeData.accent : ThemeData.control_off
        border.width: parent.focused ? 2 : 0
        border.color: ThemeData.text
    }
    Rectangle {
        x: parent.checked ? 22 : 4
        y: 4
        width: 12
        height: 12
        radius: 6
        color: parent.checked ? ThemeData.text_on_accent : ThemeData.text_secondary
    }
}
