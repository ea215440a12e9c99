import QtQuick
import Varnoke

// One sensor section per row of the chosen part, 10 px apart.
Column {
    id: frame
    objectName: "SensorSectionFrame"
    property var model
    spacing: 10
    Repeater {
        model: frame.model
        SensorSection {
            required property var model
            row: model
            section_width: frame.width
        }
    }
}
