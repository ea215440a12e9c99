import QtQuick
import Varnoke

// The expert view's top row: the "Nerd out" badge, the heading with its note, and the section
// switcher while the pane has two sections or more.
Item {
    id: header
    objectName: "ExpertViewHeader"
    readonly property bool has_switcher: switcher_tabs.count >= 2
    implicitHeight: Math.max(22, title.implicitHeight, has_switcher ? 30 : 0)

    // Counts the sections; draws nothing.
    Repeater { id: switcher_tabs; model: ExpertViewData.sub_tabs; Item {} }

    Rectangle {
        objectName: "ExpertBadge"
        width: 70
        height: 22
        radius: 11
        color: ThemeData.accent
        Text {
            anchors.centerIn: parent
            text: "Nerd out"
            font.pixelSize: 11
            font.weight: Font.DemiBold
            color: ThemeData.text_on_accent
            horizontalAlignment: Text.AlignHCenter
            verticalAlignment: Text.AlignVCenter
            Accessible.role: Accessible.StaticText
            Accessible.name: text
        }
    }

    Item {
        id: texts
        x: 82
        width: Math.max(0, (header.has_switcher ? loader.x - 12 : header.width) - x)
        height: header.height
        readonly property real wanted_title: Math.ceil(title.implicitWidth)
        Text {
            id: title
            objectName: "ExpertTitle"
            width: Math.min(texts.wanted_title, texts.width)
            height: parent.height
            text: ExpertViewData.table_caption
            textFormat: Text.PlainText
            font.pixelSize: 13
            font.weight: Font.DemiBold
            color: ThemeData.text
            verticalAlignment: Text.AlignVCenter
            elide: Text.ElideRight
            maximumLineCount: 1
            Accessible.role: Accessible.StaticText
            Accessible.name: text
        }
        Text {
            objectName: "ExpertSubtitle"
            x: title.width + (title.text === "" ? 0 : 10)
            width: Math.max(0, texts.width - x)
            height: parent.height
            text: ExpertViewData.table_note
            textFormat: Text.PlainText
            font.pixelSize: 12
            color: ThemeData.text_secondary
            verticalAlignment: Text.AlignVCenter
            elide: Text.ElideRight
            maximumLineCount: 1
            Accessible.role: Accessible.StaticText
            Accessible.name: text
            Accessible.ignored: text === ""
        }
    }

    Loader {
        id: loader
        active: header.has_switcher
        x: header.width - width
        width: item ? item.width : 0
        height: 30
        sourceComponent: TabStrip {
            tabs: ExpertViewData.sub_tabs
            Binding on current_index { value: ExpertViewData.sub_tab }
            onTab_chosen: (index) => {
                ExpertViewData.sub_tab = index
                ExpertViewData.expert_tab(index)
            }
        }
    }
}
