import QtQuick
import Varnoke

// The System info page's body: the tab list of parts on the left and the chosen part's details
// in a scrolling column; a centred line while the hardware is still being read.
Item {
    id: page
    objectName: "PartsPage"
    readonly property bool summary_chosen: SummaryPageData.section === "summary"
    readonly property int tile_count: tiles_count.count
    readonly property real tile_width: (scroll.width - 28 - 10 * Math.max(tile_count - 1, 0)) / Math.max(tile_count, 1)
    readonly property bool loading: SummaryPageData.reading_hardware && part_repeater.count === 0

    Repeater { id: tiles_count; model: SummaryPageData.summary_rows; Item {} }

    // A row or card writes the part's key first, then tells the app, also for the part shown.
    function choose(key) {
        SummaryPageData.section = key
        SummaryPageData.section_chosen(key)
    }

    Column {
        objectName: "PartList"
        x: 28
        width: 168
        spacing: 2
        Accessible.role: Accessible.PageTabList
        Accessible.name: "Parts"
        Repeater {
            id: part_repeater
            model: SummaryPageData.part_list
            PartListItem {
                required property var model
                item: model
                selected: SummaryPageData.section === model.key
                onClicked: page.choose(model.key)
            }
        }
    }
    StandardScrollView {
        x: 216
        width: Math.max(page.width - 216, 0)
        height: page.height
        Flickable {
            id: scroll
            objectName: "PartScroll"
            contentWidth: width
            contentHeight: Math.max(detail.implicitHeight, height)
            boundsBehavior: Flickable.StopAtBounds
            PartDetailView {
                id: detail
                view_width: scroll.width
                tile_width: page.tile_width
                onPart_chosen: (key) => page.choose(key)
            }
        }
    }
    Loader {
        active: page.loading
        anchors.centerIn: parent
        sourceComponent: Text {
            objectName: "HardwareLoading"
            text: "Reading the hardware."
            textFormat: Text.PlainText
            verticalAlignment: Text.AlignVCenter
            font.pixelSize: 13
            color: ColorSchemeData.dark ? Qt.rgba(139 / 255, 149 / 255, 161 / 255, 1) : Qt.rgba(94 / 255, 103 / 255, 114 / 255, 1)
            Accessible.role: Accessible.StaticText
            Accessible.name: text
        }
    }
}
