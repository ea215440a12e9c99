import QtQuick
import Varnoke

// One entry of a choice list; the current value's entry is bold and selected.
Rectangle {
    id: option
    objectName: "ChoiceOption"
    property string text
    property bool selected: false
    readonly property bool focused: ring.activeFocus
    signal clicked()
    function take_focus() { ring.forceActiveFocus(Qt.TabFocusReason) }
    height: 30
    radius: 3
    color: area.containsMouse || ring.activeFocus ? ThemeData.hover_background : "transparent"
    Text {
        x: 12
        width: option.width - 24
        height: 30
        text: option.text
        textFormat: Text.PlainText
        elide: Text.ElideRight
        verticalAlignment: Text.AlignVCenter
        font.pixelSize: 13
        font.weight: option.selected ? 600 : 400
        color: ThemeData.text
    }
    MouseArea { id: area; anchors.fill: parent; hoverEnabled: true; cursorShape: Qt.PointingHandCursor; onClicked: option.clicked() }
    FocusRingArea { id: ring; anchors.fill: parent; ring_radius: 3; onActivated: option.clicked() }
    Accessible.role: Accessible.ListItem
    Accessible.name: text
    Accessible.selectable: true
    Accessible.selected: selected
    Accessible.onPressAction: clicked()
}
