import QtQuick
import Varnoke

// The dark column at the window's left edge: the logo, the title and the update pill, the
// host's three groups of pages (the middle one under "TOOLS"), and the "Nerd out" row held
// with the last group against the bottom edge. It only reports choices; the host feeds back
// current_page and nerd_out_on. For a screen reader the whole column is one tab list.
Rectangle {
    id: sidebar
    objectName: "NavSidebar"
    property var items_top: []
    property var items_middle: []
    property var items_bottom: []
    property real current_page: 0
    property string title
    property url logo
    property bool show_logo: false
    property string update_text
    property string update_description
    property bool nerd_out_on: false
    signal page_chosen(int page)
    signal nerd_out_toggle_requested()
    signal update_clicked()

    width: 196
    color: ThemeData.sidebar_background
    Accessible.role: Accessible.PageTabList
    Accessible.name: "Pages"

    Component {
        id: entry
        NavEntry {
            required property var modelData
            x: 12
            width: 176
            icon: modelData.icon
            label: modelData.label
            selected: Math.abs(modelData.page - sidebar.current_page) < 0.000001
            onClicked: sidebar.page_chosen(modelData.page)
        }
    }

    Column {
        objectName: "navUpper"
        y: 20
        width: sidebar.width
        spacing: 2
        Item {
            objectName: "navHeader"
            x: 12
            width: 176
            height: 42
            Loader {
                active: sidebar.show_logo
                x: 12
                width: 22
                height: 22
                sourceComponent: Image {
                    objectName: "navLogo"
                    source: sidebar.logo
                    fillMode: Image.PreserveAspectFit
                    sourceSize.width: 22
                    sourceSize.height: 22
                    Accessible.ignored: true
                }
            }
            Item {
                objectName: "navTitleGroup"
                x: sidebar.show_logo ? 44 : 12
                width: title.width + (pill_loader.active ? 6 + pill_loader.width : 0)
                height: 22
                Text {
                    id: title
                    objectName: "appName"
                    width: Math.ceil(implicitWidth)
                    height: 22
                    verticalAlignment: Text.AlignVCenter
                    text: sidebar.title
                    textFormat: Text.PlainText
                    font.family: "Segoe UI Variable Display"
                    font.pixelSize: 17
                    font.weight: Font.DemiBold
                    color: ThemeData.sidebar_text_strong
                    Accessible.role: Accessible.StaticText
                    Accessible.name: text
                }
                Loader {
                    id: pill_loader
                    active: sidebar.update_text !== ""
                    x: title.width + 6
                    sourceComponent: UpdatePill {
                        text: sidebar.update_text
                        accessible_label: sidebar.update_description
                        onClicked: sidebar.update_clicked()
                    }
                }
            }
        }
        Repeater { model: sidebar.items_top; delegate: entry }
        Item {
            objectName: "navCaptionRow"
            x: 12
            width: 176
            height: 40
            Text {
                objectName: "navCaption"
                x: 42
                width: Math.ceil(implicitWidth)
                height: 34
                verticalAlignment: Text.AlignBottom
                text: "TOOLS"
                textFormat: Text.PlainText
                font.pixelSize: 11
                font.weight: Font.Bold
                font.letterSpacing: 0.9
                color: ThemeData.sidebar_text
                Accessible.ignored: true
            }
        }
        Repeater { model: sidebar.items_middle; delegate: entry }
    }

    Column {
        objectName: "navBottom"
        y: sidebar.height - implicitHeight - 12
        width: sidebar.width
        spacing: 2
        Rectangle {
            id: nerd
            objectName: "nerdOut"
            x: 12
            width: 176
            height: 36
            radius: 4
            color: nerd_touch.containsMouse ? ThemeData.sidebar_fill_soft : "transparent"
            Text {
                objectName: "nerdOutGlyph"
                x: 14
                width: 16
                height: 36
                horizontalAlignment: Text.AlignHCenter
                verticalAlignment: Text.AlignVCenter
                text: "\ue943"
                textFormat: Text.PlainText
                font.family: ThemeData.icon_font
                font.pixelSize: 14
                color: sidebar.nerd_out_on ? ThemeData.sidebar_text_strong : ThemeData.sidebar_text
                Accessible.ignored: true
            }
            Text {
                objectName: "nerdOutLabel"
                x: 42
                width: nerd_switch.x - 12 - x
                height: 36
                verticalAlignment: Text.AlignVCenter
                text: "Nerd out"
                textFormat: Text.PlainText
                font.pixelSize: 13
                font.weight: sidebar.nerd_out_on ? Font.DemiBold : Font.Normal
                color: sidebar.nerd_out_on || nerd_touch.containsMouse ? ThemeData.sidebar_text_strong : ThemeData.sidebar_text
                Accessible.ignored: true
            }
            Item {
                id: nerd_switch
                x: 176 - 10 - 28
                width: 28
                height: 36
                Rectangle {
                    objectName: "nerdOutTrack"
                    y: 10
                    width: 28
                    height: 16
                    radius: 8
                    color: sidebar.nerd_out_on ? ThemeData.accent : ThemeData.sidebar_shade
                    border.width: sidebar.nerd_out_on ? 0 : 1
                    border.color: ThemeData.sidebar_text
                    Rectangle {
                        objectName: "nerdOutKnob"
                        x: sidebar.nerd_out_on ? 15 : 3
                        y: 3
                        width: 10
                        height: 10
                        radius: 5
                        color: sidebar.nerd_out_on ? ThemeData.text_on_accent : ThemeData.sidebar_text
                    }
                }
            }
            FocusRingArea {
                anchors.fill: parent
                ring_radius: 4
                ring_color: ThemeData.sidebar_text_strong
                onActivated: sidebar.nerd_out_toggle_requested()
            }
            MouseArea {
                id: nerd_touch
                anchors.fill: parent
                hoverEnabled: true
                cursorShape: Qt.PointingHandCursor
                onClicked: sidebar.nerd_out_toggle_requested()
            }
            Accessible.role: Accessible.CheckBox
            Accessible.name: "Nerd out"
            Accessible.checkable: true
            Accessible.checked: sidebar.nerd_out_on
            Accessible.onPressAction: sidebar.nerd_out_toggle_requested()
        }
        Repeater { model: sidebar.items_bottom; delegate: entry }
    }
}
