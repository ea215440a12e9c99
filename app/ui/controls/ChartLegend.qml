import QtQuick
import Varnoke

// The legend between a chart's title and its chart; the app places every entry.
Item {
    id: legend
    objectName: "ChartLegend"
    property var model: null
    Repeater {
        model: legend.model
        delegate: LegendChip {
            required property var model
            name: model.name
            detail: model.detail
            category: model.category
            label_width: model.label_width
            x: model.x
            y: model.y
            width: model.width
        }
    }
}
