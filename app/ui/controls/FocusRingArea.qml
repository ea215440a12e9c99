import QtQuick
import Varnoke

// Keyboard focus for a clickable control, laid over its whole surface: taken by Tab only (a
// click never moves focus), a 2 px ring while held, and Space or Return activate the control.
Item {
    id: area
    objectName: "FocusRingArea"
    property real ring_radius: 6
    // The sidebar's dark background in both schemes takes its own light ring.
    property color ring_color: ThemeData.contrast
    signal activated()
    activeFocusOnTab: enabled
    Keys.onPressed: function(event) {
        if (event.key === Qt.Key_Space || event.key === Qt.Key_Return || event.key === Qt.Key_Enter) {
            area.activated()
            event.accepted = true
        }
    }
    Loader {
        active: area.activeFocus
        anchors.fill: parent
        sourceComponent: Rectangle {
            objectName: "focusRing"
            color: "transparent"
            border.width: 2
            border.color: area.ring_color
            radius: area.ring_radius
        }
    }
    Accessible.ignored: true
}
