import QtQuick
import Varnoke

// One facts block per section of the chosen part, 10 px apart.
Column {
    id: frame
    objectName: "PartFactsFrame"
    property var model
    spacing: 10
    Repeater {
        model: frame.model
        PartFacts {
            required property var model
            section: model
            block_width: frame.width
        }
    }
}
