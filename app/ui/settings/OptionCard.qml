import QtQuick
import Varnoke

// One choice of a one-of-several setting: a round indicator, a title and a description.
// It never selects itself; clicked tells the host.
Item {
    id: card
    objectName: "OptionCard"
    property bool selected: false
    property string title
    property string description
    signal clicked()
    implicitHeight: Math.max(texts.implicitHeight, 17) + 16

    Rectangle {
        anchors.fill: parent
        radius: 8
        color: area.containsMouse ? ThemeData.hover_background : "transparent"
    }
    Rectangle {
        x: 10
        y: 9
        width: 16
        height: 16
        radius: 8
        color: card.selected ? (ThemeData.dark ? "#0C1420" : "#FFFFFF") : "transparent"
        border.width: card.selected ? 5 : 1.5
        border.color: card.selected ? ThemeData.accent : ThemeData.text_muted
    }
    Column {
        id: texts
        x: 38
        y: 8
        width: card.width - 46
        spacing: 2
        Text {
            width: parent.width
            text: card.title
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            font.pixelSize: 13
            font.weight: card.selected ? 600 : 400
            color: ThemeData.text
        }
        Text {
            width: parent.width
            text: card.description
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            font.pixelSize: 12
            color: ThemeData.text_secondary
        }
    }
    FocusRingArea { anchors.fill: parent; ring_radius: 8; onActivated: card.clicked() }
    MouseArea {
        id: area
        anchors.fill: parent
        hoverEnabled: true
        cursorShape: Qt.PointingHandCursor
        onClicked: card.clicked()
    }
    Accessible.role: Accessible.RadioButton
    Accessible.name: title
    Accessible.checkable: true
    Accessible.checked: selected
    Accessible.onPressAction: clicked()
    Accessible.onToggleAction: clicked()
}
