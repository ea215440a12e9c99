import QtQuick
import Varnoke
import "bindings.js" as Bindings

// A switch's 38 x 20 pill and knob with its focus ring area and touch area; activated is a
// click, or Space or Return while the ring area holds focus.
Item {
    id: track
    property bool checked: false
    signal activated()
    width: 38
    height: 20

    Rectangle {
        objectName: "switchTrack"
        anchors.fill: parent
        radius: 10
        color: !track.checked ? ThemeData.shade_g : touch.containsMouse ? ThemeData.accent_strong : ThemeData.accent
        border.width: Bindings.off_border(track.checked)
        border.color: ThemeData.control_off
    }
    Rectangle {
        objectName: "switchKnob"
        x: track.checked ? 22 : 4
        y: 4
        width: 12
        height: 12
        radius: 6
        color: track.checked ? ThemeData.text_on_accent : ThemeData.text_secondary
    }
    FocusRingArea {
        anchors.fill: parent
        focus: true
        ring_radius: 10
        onActivated: track.activated()
    }
    MouseArea {
        id: touch
        anchors.fill: parent
        hoverEnabled: true
        cursorShape: Qt.PointingHandCursor
        onClicked: track.activated()
    }
}
