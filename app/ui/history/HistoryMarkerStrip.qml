import QtQuick
import Varnoke

// The 30 px band under the History chart: a rule, then the events along the time axis.
Item {
    id: strip
    objectName: "HistoryMarkerStrip"
    property var markers: null
    property real offset: 0
    // Where the chart's time axis ends, from the strip's left.
    property real plot_end: width
    readonly property int count: repeater.count
    height: 30

    Rectangle {
        width: strip.width
        height: 1
        color: ThemeData.panel_background
    }
    Repeater {
        id: repeater
        model: strip.markers
        delegate: HistoryMarker {
            required property var model
            x: strip.offset + model.offset
            y: 9
            label: model.label
            room: strip.plot_end - x
        }
    }
}
