import QtQuick
import Varnoke

// The 30 px band under the History chart: a rule, then the events along the time axis.
Item {
    id: strip
    objectName: "HistoryMarkerStrip"
    property var markers: null
    property real offset: 0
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
        }
    }
}
