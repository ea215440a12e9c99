import QtQuick
import Varnoke

// Press, drag the crosshair over a window and let go: raises picked() on the left button's
// release, wherever it happens (the press keeps the pointer).
Rectangle {
    id: picker
    objectName: "WindowPickerButton"
    signal picked()
    readonly property bool pressed: area.pressed
    width: 11 + Math.ceil(glyph.implicitWidth) + 7 + Math.ceil(label.implicitWidth) + 13
    height: 30
    radius: 6
    color: pressed ? ThemeData.accent : area.containsMouse ? ThemeData.shade_c : ThemeData.shade_b
    border.width: pressed ? 0 : 1
    border.color: ThemeData.control_off

    Text {
        id: glyph
        x: 11
        height: 30
        text: "\ue8b0"
        font.family: ThemeData.icon_font
        font.pixelSize: 12
        verticalAlignment: Text.AlignVCenter
        color: picker.pressed ? ThemeData.text_on_accent : ThemeData.text_secondary
        Accessible.role: Accessible.StaticText
        Accessible.name: text
    }
    Text {
        id: label
        x: glyph.x + Math.ceil(glyph.implicitWidth) + 7
        height: 30
        text: picker.pressed ? "Let go over a window" : "Point at a window"
        font.pixelSize: 12
        verticalAlignment: Text.AlignVCenter
        color: picker.pressed ? ThemeData.text_on_accent : ThemeData.text
        Accessible.role: Accessible.StaticText
        Accessible.name: text
    }
    MouseArea {
        id: area
        anchors.fill: parent
        hoverEnabled: true
        acceptedButtons: Qt.LeftButton
        preventStealing: true
        cursorShape: Qt.CrossCursor
        onReleased: (mouse) => { if (mouse.button === Qt.LeftButton) picker.picked() }
    }
}
