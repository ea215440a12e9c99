import QtQuick
import Varnoke

// One step of a running memory, drive or stress test: its name over a thin bar, full when done,
// filled to the progress while running (at least a sliver), empty when still to come.
Column {
    id: segment
    objectName: "BenchStepSegment"
    property int index: 0
    property string label
    property int step: 0
    property real progress: 0
    readonly property real fill_width: step > index ? width
                                     : step === index ? width * Math.max(Math.min(progress, 1), 0.02) : 0
    // Its name's whole width; it may shrink to an ellipsis.
    readonly property real name_width: Math.ceil(name.implicitWidth)
    readonly property real min_width: Math.min(name_width, Math.ceil(dots.advanceWidth))
    spacing: 5
    TextMetrics { id: dots; font: name.font; text: "…" }
    Text {
        id: name
        width: segment.width
        elide: Text.ElideRight
        text: segment.label
        textFormat: Text.PlainText
        font.pixelSize: 12
        font.weight: segment.index === segment.step ? Font.DemiBold : Font.Normal
        color: segment.index === segment.step ? ThemeData.text
             : segment.index < segment.step ? ThemeData.text_secondary : ThemeData.text_muted
        Accessible.role: Accessible.StaticText
        Accessible.name: text
    }
    Rectangle {
        width: segment.width
        height: 4
        radius: 2
        color: ThemeData.shade_g
        Accessible.ignored: true
        Rectangle { width: segment.fill_width; height: 4; radius: 2; color: ThemeData.accent; Accessible.ignored: true }
    }
}
