import QtQuick
import Varnoke

// The verdicts of the latest speed test, 6 px apart.
Column {
    id: list
    objectName: "SpeedVerdictList"
    property alias model: rows.model
    readonly property alias count: rows.count
    spacing: 6
    Repeater {
        id: rows
        SpeedVerdictLine { width: list.width; text: model.text; kind: model.kind }
    }
}
