import QtQuick
import QtQuick.Layouts
import QtQuick.Shapes
import QtQuick.Templates as T
import Varnoke
import "scrolling.js" as Scrolling

// The window's scrolling area: thin bars that widen under the pointer, an arrow button at each
// end that steps 10 px, a handle to drag and the wheel over a bar. Its content is either one
// Flickable or ListView child, or plain items sized by contentWidth and contentHeight.
T.ScrollView {
    id: view
    objectName: "StandardScrollView"
    // Raised after each drag step of either bar.
    signal scrolled()

    // Shows the band from top to top + height of the content with the least movement.
    function show_band(top, height) {
        const flick = view.contentItem
        const maximum = flick.contentHeight - flick.height
        const v = Scrolling.band_viewport(-(flick.contentY - flick.originY), top, height, flick.height)
        flick.contentY = -Scrolling.clamp(v, -Math.max(maximum, 0), 0) + flick.originY
    }

    clip: true
    implicitWidth: Math.max(50, contentWidth + leftPadding + rightPadding)
    implicitHeight: Math.max(50, contentHeight + topPadding + bottomPadding)
    Layout.minimumWidth: 50
    Layout.minimumHeight: 50
    Layout.fillWidth: true
    Layout.fillHeight: true

    T.ScrollBar.vertical: Bar { id: vertical_bar; host: view; other: horizontal_bar; orientation: Qt.Vertical }
    T.ScrollBar.horizontal: Bar { id: horizontal_bar; host: view; other: vertical_bar; orientation: Qt.Horizontal }

    // An arrow button's glyph, centred in the 16 px at one end of a bar's track.
    component Arrow: Item {
        id: arrow
        property bool vertical
        property real track
        property bool shown
        property bool at_end
        property int state_code
        readonly property real across: vertical ? (state_code === 1 ? 6 : 8) : (state_code === 1 ? 4 : 6)
        property color tint: state_code === 2 ? (ColorSchemeData.dark ? Qt.rgba(1, 1, 1, 201 / 255) : Qt.rgba(0, 0, 0, 153 / 255))
                                              : (ColorSchemeData.dark ? Qt.rgba(1, 1, 1, 20 / 255) : Qt.rgba(0, 0, 0, 115 / 255))
        Behavior on tint { ColorAnimation { duration: 150; easing.type: Easing.Linear } }
        visible: shown
        x: vertical ? (parent.width - width) / 2 : (at_end ? track - 8 : 8) - width / 2
        y: vertical ? (at_end ? track - 8 : 8) - height / 2 : (parent.height - height) / 2
        width: across
        height: vertical ? across * 6 / 8 : across * 8 / 6
        Shape {
            anchors.fill: parent
            // A triangle pointing up, down, left or right.
            ShapePath {
                strokeColor: "transparent"
                fillColor: arrow.tint
                startX: arrow.vertical ? arrow.width / 2 : (arrow.at_end ? arrow.width : 0)
                startY: arrow.vertical ? (arrow.at_end ? arrow.height : 0) : arrow.height / 2
                PathLine {
                    x: arrow.vertical ? 0 : (arrow.at_end ? 0 : arrow.width)
                    y: arrow.vertical ? (arrow.at_end ? 0 : arrow.height) : 0
                }
                PathLine {
                    x: arrow.vertical ? arrow.width : (arrow.at_end ? 0 : arrow.width)
                    y: arrow.vertical ? (arrow.at_end ? 0 : arrow.height) : arrow.height
                }
            }
        }
    }

    // One bar: a 14 px cell along an edge of the view, drawn 2 px thick, 6 px while the pointer is
    // over it or it is pressed.
    component Bar: T.ScrollBar {
        id: bar
        property T.ScrollView host
        readonly property Flickable flick: host.contentItem
        property T.ScrollBar other
        readonly property real page: vertical ? flick.height : flick.width
        readonly property real maximum: (vertical ? flick.contentHeight : flick.contentWidth) - page
        readonly property real offset: vertical ? flick.contentY - flick.originY : flick.contentX - flick.originX
        readonly property real track: vertical ? height : width
        readonly property real handle_length: Scrolling.handle_length(track, page, maximum)
        readonly property bool shown: policy === T.ScrollBar.AlwaysOn || (policy === T.ScrollBar.AsNeeded && maximum > 0)
        readonly property bool expanded: touch.containsMouse || touch.pressed
        // Where the drag began: the maximum and offset then, and the pointer there.
        property var drag_start: ({ maximum: 0, offset: 0, x: 0, y: 0 })
        // 1 pressed, 2 under the pointer, else 0; for the arrow at the start and at the end.
        readonly property int start_arrow: arrow_state(touch.pressed_part === 1, touch.hover_part === 1)
        readonly property int end_arrow: arrow_state(touch.pressed_part === 2, touch.hover_part === 2)
        property real thickness: expanded ? 6 : 2
        Behavior on thickness { NumberAnimation { duration: 150; easing.type: Easing.BezierSpline; easing.bezierCurve: [0, 0, 0.58, 1, 1, 1] } }

        function arrow_state(pressed, hovered) { return pressed ? 1 : hovered ? 2 : 0 }
        function set_offset(value) {
            if (vertical) flick.contentY = value + flick.originY
            else flick.contentX = value + flick.originX
        }
        function record_drag_start(x, y) { drag_start = { maximum: maximum, offset: offset, x: x, y: y } }
        function step(by) { set_offset(-Scrolling.arrow_viewport(-offset, by, maximum)) }

        parent: host
        x: vertical ? host.width - width : 0
        y: vertical ? 0 : host.height - height
        width: vertical ? 14 : host.width - (other && other.shown ? 14 : 0)
        height: vertical ? host.height - (other && other.shown ? 14 : 0) : 14
        visible: shown
        interactive: false
        contentItem: Item {}
        Accessible.name: vertical ? "Vertical scroll bar" : "Horizontal scroll bar"

        Item {
            id: face
            x: bar.vertical ? bar.width - width : 0
            y: bar.vertical ? 0 : bar.height - height
            width: bar.vertical ? bar.thickness : bar.width
            height: bar.vertical ? bar.height : bar.thickness
            Rectangle {
                anchors.fill: parent
                color: !bar.expanded ? "transparent" : ColorSchemeData.dark ? Qt.rgba(44 / 255, 44 / 255, 44 / 255, 1)
                                                                            : Qt.rgba(240 / 255, 240 / 255, 240 / 255, 1)
            }
            Rectangle {
                objectName: "ScrollHandle"
                property real length: bar.handle_length
                Behavior on length { NumberAnimation { duration: 150; easing.type: Easing.BezierSpline; easing.bezierCurve: [0, 0, 0.58, 1, 1, 1] } }
                readonly property real position: Scrolling.handle_position(bar.track, bar.handle_length, bar.offset, bar.maximum)
                x: bar.vertical ? 0 : position
                y: bar.vertical ? position : 0
                width: bar.vertical ? face.width : length
                height: bar.vertical ? length : face.height
                radius: face.width / 2
                color: ColorSchemeData.dark ? Qt.rgba(1, 1, 1, 0.55) : Qt.rgba(0, 0, 0, 0.45)
            }
            Arrow { vertical: bar.vertical; track: bar.track; shown: bar.expanded; at_end: false; state_code: bar.start_arrow }
            Arrow { vertical: bar.vertical; track: bar.track; shown: bar.expanded; at_end: true; state_code: bar.end_arrow }
        }

        // The bar's touch area: the arrows at its ends, the drag anywhere else, the wheel.
        MouseArea {
            id: touch
            anchors.fill: parent
            hoverEnabled: true
            acceptedButtons: Qt.LeftButton
            property int hover_part: 0
            property int pressed_part: 0
            function part_at(x, y) {
                const along = bar.vertical ? y : x
                return along < Scrolling.arrow_room ? 1 : along > bar.track - Scrolling.arrow_room ? 2 : 0
            }
            onPositionChanged: (mouse) => {
                hover_part = part_at(mouse.x, mouse.y)
                if (!pressed || pressed_part !== 0) return
                if (Scrolling.range_changed(bar.drag_start.maximum, bar.maximum)) bar.record_drag_start(mouse.x, mouse.y)
                const moved = bar.vertical ? mouse.y - bar.drag_start.y : mouse.x - bar.drag_start.x
                bar.set_offset(Scrolling.drag_offset(bar.drag_start.offset, moved, bar.maximum, bar.track, bar.handle_length))
                bar.host.scrolled()
            }
            onExited: hover_part = 0
            onPressed: (mouse) => {
                pressed_part = part_at(mouse.x, mouse.y)
                if (pressed_part === 1) bar.step(10)
                else if (pressed_part === 2) bar.step(-10)
                else bar.record_drag_start(mouse.x, mouse.y)
            }
            onReleased: pressed_part = 0
            onCanceled: pressed_part = 0
            onWheel: (wheel) => {
                const pixels = bar.vertical ? wheel.pixelDelta.y : wheel.pixelDelta.x
                const delta = pixels !== 0 ? pixels : bar.vertical ? wheel.angleDelta.y : wheel.angleDelta.x
                const next = Scrolling.wheel_viewport(-bar.offset, delta, bar.maximum)
                wheel.accepted = next !== null
                if (next !== null) bar.set_offset(-next)
            }
        }
    }
}
