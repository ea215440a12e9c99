import QtQuick
import Varnoke
import "shares.js" as Shares

// The three phases of a speed test side by side, each its name's width plus an equal share of
// the rest.
Row {
    id: strip
    objectName: "SpeedPhaseSteps"
    property int phase: 0
    property real progress: 0
    readonly property var steps: ["Delay", "Download", "Upload"]
    readonly property var label_widths: [Math.ceil(delay.advanceWidth), Math.ceil(download.advanceWidth),
                                         Math.ceil(upload.advanceWidth)]
    readonly property var widths: Shares.equal_shares(width, spacing, label_widths, label_widths)
    spacing: 10
    TextMetrics { id: delay; font.pixelSize: 12; text: strip.steps[0] }
    TextMetrics { id: download; font.pixelSize: 12; text: strip.steps[1] }
    TextMetrics { id: upload; font.pixelSize: 12; text: strip.steps[2] }
    Repeater {
        model: strip.steps
        SpeedPhaseStep {
            index: model.index
            label: modelData
            phase: strip.phase
            progress: strip.progress
            width: strip.widths[model.index]
        }
    }
}
