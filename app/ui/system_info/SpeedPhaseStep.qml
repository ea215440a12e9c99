import QtQuick
import Varnoke

// One phase of the running speed test: its name over a thin bar, full when done, filled to the
// progress while measured (at least a sliver), empty when still to come.
Column {
    id: step
    objectName: "SpeedPhaseStep"
    property int index: 0
    property string label
    property int phase: 0
    property real progress: 0
    readonly property real fill_width: index < phase ? width
                                     : index > phase ? 0 : width * Math.max(Math.min(progress, 1), 0.02)
    spacing: 5
    Text {
        width: step.width
        text: step.label
        textFormat: Text.PlainText
        font.pixelSize: 12
        font.weight: step.index === step.phase ? Font.DemiBold : Font.Normal
        color: step.index === step.phase ? ThemeData.text
             : step.index < step.phase ? ThemeData.text_secondary : ThemeData.text_muted
        Accessible.role: Accessible.StaticText
        Accessible.name: text
    }
    Rectangle {
        width: step.width
        height: 4
        radius: 2
        color: ThemeData.shade_g
        Accessible.ignored: true
        Rectangle { width: step.fill_width; height: 4; radius: 2; color: ThemeData.accent; Accessible.ignored: true }
    }
}
