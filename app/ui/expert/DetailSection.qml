import QtQuick
import Varnoke

// One column of facts, 7 px apart.
Column {
    id: section
    objectName: "DetailSection"
    property alias rows: repeater.model
    spacing: 7
    Repeater {
        id: repeater
        ExpertDetailRow {
            width: section.width
            height: implicitHeight
            label: model.label
            value: model.value
            tone: model.tone
        }
    }
}
