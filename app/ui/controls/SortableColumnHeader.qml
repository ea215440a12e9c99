import QtQuick
import Varnoke

// The clickable title of one column of the process list. On the sort column it shows a chevron
// on the inner side of the name (left of it in a right-aligned header), pointing down for a
// descending order. It only reports clicked(); the host feeds back active and descending.
Item {
    id: header
    objectName: "SortableColumnHeader"
    property string name
    property bool active: false
    property bool descending: false
    property bool align_end: false
    signal clicked()
    readonly property bool hovered: touch.containsMouse
    implicitWidth: caption.width + (active ? 5 + arrow_width : 0)
    implicitHeight: 32
    height: 32

    // The chevron's measured width, the same glyph either side.
    readonly property real arrow_width: Math.ceil(arrow_metrics.advanceWidth)
    TextMetrics {
        id: arrow_metrics
        font.family: "Segoe MDL2 Assets"
        font.pixelSize: 8
        text: header.descending ? "\ue70d" : "\ue70e"
    }
    // Where the run of cells starts: flush right or flush left.
    readonly property real start_x: align_end ? width - implicitWidth : 0

    Component {
        id: sort_arrow
        Text {
            objectName: "SortArrow"
            height: header.height
            verticalAlignment: Text.AlignVCenter
            text: header.descending ? "\ue70d" : "\ue70e"
            textFormat: Text.PlainText
            font.family: "Segoe MDL2 Assets"
            font.pixelSize: 8
            color: ThemeData.text_secondary
            Accessible.role: Accessible.StaticText
            Accessible.name: text
        }
    }
    Loader {
        active: header.active && header.align_end
        x: header.start_x
        width: header.arrow_width
        sourceComponent: sort_arrow
    }
    Text {
        id: caption
        objectName: "columnName"
        x: header.start_x + (header.active && header.align_end ? header.arrow_width + 5 : 0)
        width: Math.ceil(implicitWidth)
        height: header.height
        verticalAlignment: Text.AlignVCenter
        text: header.name
        textFormat: Text.PlainText
        font.pixelSize: 12
        font.weight: header.active ? Font.DemiBold : Font.Normal
        color: header.active || header.hovered ? ThemeData.text_secondary : ThemeData.text_muted
        Accessible.role: Accessible.StaticText
        Accessible.name: text
    }
    Loader {
        active: header.active && !header.align_end
        x: caption.x + caption.width + 5
        width: header.arrow_width
        sourceComponent: sort_arrow
    }
    FocusRingArea { anchors.fill: parent; ring_radius: 4; onActivated: header.clicked() }
    MouseArea {
        id: touch
        anchors.fill: parent
        hoverEnabled: true
        cursorShape: Qt.PointingHandCursor
        onClicked: header.clicked()
    }
    Accessible.role: Accessible.Button
    Accessible.name: "Sort by " + name
    Accessible.onPressAction: clicked()
}
