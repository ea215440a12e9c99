import QtQuick
import Varnoke

// One sidebar entry, 36 high: the page's glyph and name, the bar and strong fill while its page
// is current, a soft fill on hover. It only reports clicked(); the sidebar decides selected.
Rectangle {
    id: entry
    objectName: "NavEntry"
    property string icon
    property string label
    property bool selected: false
    signal clicked()
    implicitWidth: Math.ceil(caption.implicitWidth) + 52
    implicitHeight: 36
    height: 36
    radius: 4
    color: selected ? ThemeData.sidebar_fill_strong : (touch.containsMouse ? ThemeData.sidebar_fill_soft : "transparent")

    Loader {
        active: entry.selected
        width: 2
        height: 36
        sourceComponent: Rectangle { objectName: "navSelectionBar"; color: ThemeData.sidebar_text_strong }
    }
    Text {
        objectName: "navIcon"
        x: 14
        width: 16
        height: 36
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
        text: entry.icon
        textFormat: Text.PlainText
        font.family: ThemeData.icon_font
        font.pixelSize: 14
        color: entry.selected ? ThemeData.sidebar_text_strong : ThemeData.sidebar_text
        Accessible.ignored: true
    }
    Text {
        id: caption
        objectName: "navLabel"
        x: 42
        width: Math.max(entry.width - 52, 0)
        height: 36
        verticalAlignment: Text.AlignVCenter
        text: entry.label
        textFormat: Text.PlainText
        elide: Text.ElideRight
        font.pixelSize: 13
        font.weight: entry.selected ? Font.DemiBold : Font.Normal
        color: entry.selected || touch.containsMouse ? ThemeData.sidebar_text_strong : ThemeData.sidebar_text
        Accessible.ignored: true
    }
    FocusRingArea { anchors.fill: parent; ring_radius: 4; ring_color: ThemeData.sidebar_text_strong; onActivated: entry.clicked() }
    MouseArea {
        id: touch
        anchors.fill: parent
        hoverEnabled: true
        cursorShape: Qt.PointingHandCursor
        onClicked: entry.clicked()
    }
    Accessible.role: Accessible.PageTab
    Accessible.name: label
    Accessible.selectable: true
    Accessible.selected: selected
    Accessible.onPressAction: clicked()
}
