import QtQuick
import Varnoke

// The left column: the product's name, three lists of pages, the Nerd out switch and the
// update badge.
Rectangle {
    id: sidebar
    objectName: "NavSidebar"
    property int selected_page: 0
    property string product_name
    property bool nerd_out_on: false
    property string update_badge
    signal navigate(int page)
    signal open_settings()
    signal nerd_out_clicked()

    readonly property var top_items: [
        {glyph: "\ue9d9", label: "Monitor", page: 0}, {glyph: "\ue950", label: "System info", page: 7}]
    readonly property var main_items: [
        {glyph: "\ue737", label: "Windows", page: 5}, {glyph: "\ue7e8", label: "Startup", page: 6},
        {glyph: "\ue7c1", label: "Rules", page: 3}, {glyph: "\ue72e", label: "Locked files", page: 8},
        {glyph: "\ue8fd", label: "Action log", page: 4}, {glyph: "\ue9f9", label: "Report", page: 9}]
    readonly property var bottom_items: [
        {glyph: "\ue713", label: "Settings", page: 10}, {glyph: "\ue946", label: "About", page: 11}]

    width: 196
    color: ThemeData.sidebar_background

    Text {
        objectName: "appName"
        x: 20
        y: 22
        text: sidebar.product_name
        textFormat: Text.PlainText
        font.family: ThemeData.display_font
        font.pixelSize: 18
        font.weight: Font.DemiBold
        color: ThemeData.sidebar_text_strong
        Accessible.role: Accessible.StaticText
        Accessible.name: text
    }

    Column {
        id: lists
        x: 8
        y: 64
        spacing: 2
        Accessible.role: Accessible.PageTabList
        Accessible.name: "Pages"
        Repeater {
            model: sidebar.top_items
            NavEntry {
                glyph: modelData.glyph; label: modelData.label
                selected: sidebar.selected_page === modelData.page
                onChosen: sidebar.navigate(modelData.page)
            }
        }
        Text {
            width: 180
            height: 40
            leftPadding: 12
            verticalAlignment: Text.AlignBottom
            bottomPadding: 6
            text: "TOOLS"
            textFormat: Text.PlainText
            font.family: ThemeData.text_font
            font.pixelSize: 11
            font.letterSpacing: 0.8
            color: ThemeData.sidebar_text
        }
        Repeater {
            model: sidebar.main_items
            NavEntry {
                glyph: modelData.glyph; label: modelData.label
                selected: sidebar.selected_page === modelData.page
                onChosen: sidebar.navigate(modelData.page)
            }
        }
    }

    Column {
        x: 8
        anchors.bottom: parent.bottom
        anchors.bottomMargin: 12
        spacing: 2
        UpdatePill {
            x: 12
            text: sidebar.update_badge
            onClicked: sidebar.open_settings()
        }
        Item {
            id: nerd
            objectName: "nerdOut"
            width: 180
            height: 36
            Text {
                x: 12
                height: parent.height
                verticalAlignment: Text.AlignVCenter
                text: "Nerd out"
                textFormat: Text.PlainText
                font.family: ThemeData.text_font
                font.pixelSize: 13
                color: ThemeData.sidebar_text
            }
            Rectangle {
                x: parent.width - 48
                y: 9
                width: 36
                height: 18
                radius: 9
                color: sidebar.nerd_out_on ? ThemeData.accent : ThemeData.control_off
                Rectangle {
                    x: sidebar.nerd_out_on ? 20 : 2
                    y: 2
                    width: 14
                    height: 14
                    radius: 7
                    color: ThemeData.text_on_accent
                }
            }
            MouseArea { anchors.fill: parent; cursorShape: Qt.PointingHandCursor; onClicked: sidebar.nerd_out_clicked() }
            FocusRingArea { anchors.fill: parent; ring_radius: 4; onActivated: sidebar.nerd_out_clicked() }
            Accessible.role: Accessible.CheckBox
            Accessible.name: "Nerd out"
            Accessible.checkable: true
            Accessible.checked: sidebar.nerd_out_on
            Accessible.onPressAction: sidebar.nerd_out_clicked()
        }
        Repeater {
            model: sidebar.bottom_items
            NavEntry {
                glyph: modelData.glyph; label: modelData.label
                selected: sidebar.selected_page === modelData.page
                onChosen: sidebar.navigate(modelData.page)
            }
        }
    }
}
