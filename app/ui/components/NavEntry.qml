import QtQuick
import Varnoke

// One sidebar entry: its glyph and label; raises chosen() when clicked or activated.
Item {
    id: entry
    objectName: "NavEntry"
    property string glyph
    property string label
    property bool selected: false
    signal chosen()
    width: 180
    height: 36

    Rectangle {
        anchors.fill: parent
        radius: 4
        color: entry.selected ? ThemeData.sidebar_fill_strong
                              : (area.containsMouse ? ThemeData.sidebar_fill_soft : "transparent")
    }
    Text {
        x: 12
        width: 20
        height: parent.height
        verticalAlignment: Text.AlignVCenter
        text: entry.glyph
        textFormat: Text.PlainText
        font.family: ThemeData.icon_font
        font.pixelSize: 16
        color: entry.selected ? ThemeData.sidebar_text_strong : ThemeData.sidebar_text
        Accessible.ignored: true
    }
    Text {
        x: 44
        width: parent.width - 52
        height: parent.height
        verticalAlignment: Text.AlignVCenter
        text: entry.label
        textFormat: Text.PlainText
        elide: Text.ElideRight
        font.family: ThemeData.text_font
        font.pixelSize: 13
        font.weight: entry.selected ? Font.DemiBold : Font.Normal
        color: entry.selected ? ThemeData.sidebar_text_strong : ThemeData.sidebar_text
        Accessible.ignored: true
    }
    MouseArea {
        id: area
        anchors.fill: parent
        hoverEnabled: true
        cursorShape: Qt.PointingHandCursor
        onClicked: entry.chosen()
    }
    FocusRingArea { anchors.fill: parent; ring_radius: 4; onActivated: entry.chosen() }
    Accessible.role: Accessible.PageTab
    Accessible.name: label
    Accessible.selectable: true
    Accessible.selected: selected
    Accessible.onPressAction: chosen()
}
