import QtQuick
import Varnoke

// The header's small "Update" pill: 20 high, light on the dark sidebar, the sidebar text
// colour on hover.
Item {
    id: pill
    objectName: "UpdatePill"
    property string text
    property string accessible_label
    signal clicked()
    implicitWidth: Math.ceil(caption.implicitWidth) + 14
    implicitHeight: 22
    width: implicitWidth
    height: 22

    Rectangle {
        id: frame
        objectName: "updatePillFrame"
        y: 1
        width: pill.width
        height: 20
        radius: 4
        color: touch.containsMouse ? ThemeData.sidebar_text : ThemeData.sidebar_text_strong
        Text {
            id: caption
            x: 7
            width: Math.ceil(implicitWidth)
            height: 20
            horizontalAlignment: Text.AlignHCenter
            verticalAlignment: Text.AlignVCenter
            text: pill.text
            textFormat: Text.PlainText
            font.pixelSize: 11
            font.weight: Font.DemiBold
            color: ThemeData.sidebar_background
            Accessible.ignored: true
        }
        MouseArea {
            id: touch
            anchors.fill: parent
            hoverEnabled: true
            cursorShape: Qt.PointingHandCursor
            onClicked: pill.clicked()
        }
        FocusRingArea { anchors.fill: parent; ring_radius: 4; ring_color: ThemeData.sidebar_text_strong; onActivated: pill.clicked() }
        Accessible.role: Accessible.Button
        Accessible.name: pill.accessible_label
        Accessible.onPressAction: pill.clicked()
    }
}
