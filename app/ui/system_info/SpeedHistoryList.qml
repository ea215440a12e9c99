import QtQuick
import Varnoke

// The EARLIER block of the speed test: a line, the caption and one 24 px row per earlier test.
Column {
    id: list
    objectName: "SpeedHistoryList"
    readonly property alias count: rows.count
    visible: count > 0
    Rectangle { width: list.width; height: 1; color: ThemeData.panel_background; Accessible.ignored: true }
    CaptionLabel { width: list.width; height: 30; verticalAlignment: Text.AlignBottom; text: "EARLIER" }
    Item { width: list.width; height: 6 }
    Repeater {
        id: rows
        model: SpeedTestPageData.earlier_results
        SpeedHistoryRow {
            width: list.width
            when: model.when
            download: model.download
            upload: model.upload
            delay: model.delay
        }
    }
}
