import QtQuick
import Varnoke

// The Parts page's right-hand column: the chosen part's heading and status line, then the
// sections its key and the page data call for, each present only under its own condition.
Column {
    id: detail_view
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
    Repeater { id: parts_count; model: SummaryPageData.part_list; Item {} }

    Column {
        width: detail_view.cell_width
        spacing: 2
        bottomPadding: 4
        Text {
            objectName: "PartHeading"
            width: detail_view.cell_width
            wrapMode: Text.Wrap
            text: SummaryPageData.section_title
            textFormat: Text.PlainText
            font.pixelSize: 18
            font.weight: 600
            color: ColorSchemeData.dark ? "#ECEFF3" : "#18212C"
            Accessible.role: Accessible.StaticText
            Accessible.name: text
        }
        Text {
            objectName: "PartStatus"
            visible: text !== ""
            width: detail_view.cell_width
            wrapMode: Text.Wrap
            text: SummaryPageData.hardware_status
            textFormat: Text.PlainText
            font.pixelSize: 13
            color: ColorSchemeData.dark ? "#AAB4C0" : "#465260"
            Accessible.role: Accessible.StaticText
            Accessible.name: text
            Accessible.ignored: !visible
        }
    }
    Loader {
        active: detail_view.summary_chosen && tiles_count.count > 0
        visible: active
        width: detail_view.cell_width
        height: active ? 92 : 0
        sourceComponent: SummaryTileRow {
            width: detail_view.cell_width
            model: SummaryPageData.summary_rows
            tile_width: detail_view.tile_width
        }
    }
    Loader {
        active: detail_view.summary_chosen && overview_count.count > 0
        visible: active
        width: detail_view.cell_width
        sourceComponent: PartOverviewFrame {
            width: detail_view.cell_width
            model: SummaryPageData.part_overview
            onPart_chosen: (key) => detail_view.part_chosen(key)
        }
    }
    Loader {
        active: !detail_view.summary_chosen && detail_view.fact_count > 0
        visible: active
        sourceComponent: CaptionLabel { width: detail_view.cell_width; text: "WHAT IT IS" }
    }
    Loader {
        active: !detail_view.summary_chosen && detail_view.fact_count > 0
        visible: active
        width: detail_view.cell_width
        sourceComponent: PartFactsFrame {
            width: detail_view.cell_width
            model: SummaryPageData.part_facts
        }
    }
    Loader {
        active: !detail_view.summary_chosen && detail_view.sensor_count > 0
        visible: active
        sourceComponent: CaptionLabel { width: detail_view.cell_width; text: "SENSORS" }
    }
    Loader {
        active: !detail_view.summary_chosen && detail_view.sensor_count > 0
        visible: active
        width: detail_view.cell_width
        sourceComponent: SensorSectionFrame {
            width: detail_view.cell_width
            model: SummaryPageData.part_sensors
        }
    }
    // The test sections: the internet speed test for the network, and one local test panel each
    // for the memory, the processor and the drives; none before the parts are listed.
    readonly property bool tests_shown: parts_count.count > 0
    readonly property string test_caption: !tests_shown ? ""
                                          : part_key === "network" ? "SPEED TEST"
                                          : part_key === "memory" ? "MEMORY SPEED"
                                          : part_key === "processor" ? "STRESS TEST"
                                          : part_key === "drives" ? "DRIVE SPEED" : ""
    readonly property string bench_kind: !tests_shown ? ""
                                        : part_key === "memory" ? "memory"
                                        : part_key === "processor" ? "stress"
                                        : part_key === "drives" ? "drive" : ""
    Loader {
        active: detail_view.test_caption !== ""
        visible: active
        sourceComponent: CaptionLabel { width: detail_view.cell_width; text: detail_view.test_caption }
    }
    Loader {
        active: detail_view.tests_shown && detail_view.part_key === "network"
        visible: active
        width: detail_view.cell_width
        sourceComponent: SpeedTestPanel { width: detail_view.cell_width }
    }
    Loader {
        active: detail_view.bench_kind !== ""
        visible: active
        width: detail_view.cell_width
        sourceComponent: BenchPanel {
            width: detail_view.cell_width
            kind: detail_view.bench_kind
            view: detail_view.bench_kind === "memory" ? MemorySpeedPageData.memory_test
                : detail_view.bench_kind === "stress" ? MemorySpeedPageData.stress_test : MemorySpeedPageData.drive_test
        }
    }
    Loader {
        active: !detail_view.summary_chosen && detail_view.fact_count === 0 && detail_view.sensor_count === 0
                && !SummaryPageData.reading_hardware && detail_view.part_key !== "network"
        visible: active
        sourceComponent: Text {
            objectName: "ClosingNote"
            width: detail_view.cell_width
            wrapMode: Text.WordWrap
            text: SummaryPageData.part_detail_note
            textFormat: Text.PlainText
            font.pixelSize: 13
            color: ColorSchemeData.dark ? "#8B95A1" : "#5E6772"
            Accessible.role: Accessible.StaticText
            Accessible.name: text
        }
    }
}
