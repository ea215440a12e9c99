import QtQuick
import Varnoke

// One tab of the System info page's part list: the part's name, a dot when it needs attention,
// the accent bar while it is the chosen part.
Rectangle {
    id: entry
    objectName: "PartListItem"
    property var item: ({})
    property bool selected: false
    signal clicked()
    readonly property bool has_dot: (entry.item.level ?? 0) > 1
    width: 168
    height: 34
    color: touch.containsMouse && !entry.selected ? (ColorSchemeData.dark ? "#1A222B" : "#EBE7DE") : "transparent"

    Accessible.role: Accessible.PageTab
    Accessible.name: entry.item.title ?? ""
    Accessible.selectable: true
    Accessible.selected: entry.selected
    Accessible.onPressAction: entry.clicked()

    Rectangle {
        objectName: "PartAccentBar"
        visible: entry.selected
        width: 2
        height: 34
        color: ThemeData.accent
    }
    Text {
        objectName: "PartListLabel"
        x: 14
        width: entry.has_dot ? 127 : 142
        height: 34
        verticalAlignment: Text.AlignVCenter
        elide: Text.ElideRight
        text: entry.item.title ?? ""
        textFormat: Text.PlainText
        font.pixelSize: 13
        font.weight: entry.selected ? 600 : 400
        color: entry.selected || touch.containsMouse ? (ColorSchemeData.dark ? "#ECEFF3" : "#18212C")
                                                     : (ColorSchemeData.dark ? "#AAB4C0" : "#465260")
        Accessible.ignored: true
    }
    Rectangle {
        objectName: "PartListDot"
        visible: entry.has_dot
        x: 149
        y: 13.5
        width: 7
        height: 7
        radius: 3.5
        color: (entry.item.level ?? 0) === 2 ? (ColorSchemeData.dark ? "#E0B050" : "#8F5D00")
                                             : (ColorSchemeData.dark ? "#EF7070" : "#C83737")
    }
    FocusRingArea {
        anchors.fill: parent
        ring_radius: 0
        onActivated: entry.clicked()
    }
    MouseArea {
        id: touch
        anchors.fill: parent
        hoverEnabled: true
        cursorShape: Qt.PointingHandCursor
        onClicked: entry.clicked()
    }
}
