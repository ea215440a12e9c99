import QtQuick
import Varnoke

// The Parts page's right-hand column: the chosen part's heading and status line, then the
// sections its key and the page data call for, each present only under its own condition.
Column {
    id: view
    objectName: "PartDetailView"
    property real view_width: 0
    property real tile_width: 0
    signal part_chosen(string key)
    readonly property string part_key: SummaryPageData.section
    readonly property bool summary_chosen: part_key === "summary"
    readonly property int fact_count: facts_count.count
    readonly property int sensor_count: sensors_count.count
    readonly property real cell_width: Math.max(view_width - 28, 0)
    spacing: 10
    width: cell_width
    bottomPadding: 24

    // Row counts that the conditions read.
    Repeater { id: facts_count; model: SummaryPageData.part_facts; Item {} }
    Repeater { id: sensors_count; model: SummaryPageData.part_sensors; Item {} }
    Repeater { id: tiles_count; model: SummaryPageData.summary_rows; Item {} }
    Repeater { id: overview_count; model: SummaryPageData.part_overview; Item {} }

    Column {
        width: view.cell_width
        spacing: 2
        bottomPadding: 4
        Text {
            objectName: "PartHeading"
            width: view.cell_width
            wrapMode: Text.Wrap
            text: SummaryPageData.section_title
            textFormat: Text.PlainText
            font.family: ThemeData.text_font
            font.pixelSize: 18
            font.weight: 600
            color: ColorSchemeData.dark ? "#ECEFF3" : "#18212C"
            Accessible.role: Accessible.StaticText
            Accessible.name: text
        }
        Text {
            objectName: "PartStatus"
            visible: text !== ""
            width: view.cell_width
            wrapMode: Text.Wrap
            text: SummaryPageData.hardware_status
            textFormat: Text.PlainText
            font.family: ThemeData.text_font
            font.pixelSize: 13
            color: ColorSchemeData.dark ? "#AAB4C0" : "#465260"
            Accessible.role: Accessible.StaticText
            Accessible.name: text
            Accessible.ignored: !visible
        }
    }
    Loader {
        active: view.summary_chosen && tiles_count.count > 0
        visible: active
        width: view.cell_width
        height: active ? 92 : 0
        sourceComponent: SummaryTileRow {
            width: view.cell_width
            model: SummaryPageData.summary_rows
            tile_width: view.tile_width
        }
    }
    Loader {
        active: view.summary_chosen && overview_count.count > 0
        visible: active
        width: view.cell_width
        height: item ? item.height : 0
        sourceComponent: PartOverviewFrame {
            width: view.cell_width
            model: SummaryPageData.part_overview
            onPart_chosen: (key) => view.part_chosen(key)
        }
    }
    Loader {
        active: !view.summary_chosen && view.fact_count > 0
        visible: active
        height: item ? item.height : 0
        sourceComponent: CaptionLabel { width: view.cell_width; text: "WHAT IT IS" }
    }
    Loader {
        active: !view.summary_chosen && view.fact_count > 0
        visible: active
        width: view.cell_width
        height: item ? item.height : 0
        sourceComponent: PartFactsFrame {
            width: view.cell_width
            model: SummaryPageData.part_facts
        }
    }
    Loader {
        active: !view.summary_chosen && view.sensor_count > 0
        visible: active
        height: item ? item.height : 0
        sourceComponent: CaptionLabel { width: view.cell_width; text: "SENSORS" }
    }
    Loader {
        active: !view.summary_chosen && view.sensor_count > 0
        visible: active
        width: view.cell_width
        height: item ? item.height : 0
        sourceComponent: SensorSectionFrame {
            width: view.cell_width
            model: SummaryPageData.part_sensors
        }
    }
    Loader {
        active: !view.summary_chosen && view.fact_count === 0 && view.sensor_count === 0
                && !SummaryPageData.reading_hardware && view.part_key !== "network"
        visible: active
        height: item ? item.height : 0
        sourceComponent: Text {
            objectName: "ClosingNote"
            width: view.cell_width
            wrapMode: Text.WordWrap
            text: "Windows tells Varnoke nothing more about this part."
            textFormat: Text.PlainText
            font.family: ThemeData.text_font
            font.pixelSize: 13
            color: ColorSchemeData.dark ? "#8B95A1" : "#5E6772"
            Accessible.role: Accessible.StaticText
            Accessible.name: text
        }
    }
}
