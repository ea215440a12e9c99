import QtQuick
import Varnoke

// The running speed test: the phase and its figure so far, Stop, the live curve, the phases and
// the data used.
Column {
    id: running
    objectName: "SpeedTestRunning"
    spacing: 12
    Item {
        width: running.width
        height: Math.max(texts.implicitHeight, 30)
        Column {
            id: texts
            width: parent.width - stop.width - 12
            spacing: 2
            Text {
                text: SpeedTestPageData.phase_text
                textFormat: Text.PlainText
                font.pixelSize: 13
                color: ThemeData.text_secondary
                Accessible.role: Accessible.StaticText
                Accessible.name: text
            }
            Row {
                spacing: 6
                Text {
                    id: figure
                    text: SpeedTestPageData.live_text
                    textFormat: Text.PlainText
                    font.family: ThemeData.display_font
                    font.pixelSize: 34
                    font.weight: Font.DemiBold
                    color: ThemeData.text
                    Accessible.role: Accessible.StaticText
                    Accessible.name: text
                }
                Text {
                    height: figure.height
                    verticalAlignment: Text.AlignBottom
                    text: SpeedTestPageData.live_unit
                    textFormat: Text.PlainText
                    font.pixelSize: 14
                    color: ThemeData.text_secondary
                    Accessible.role: Accessible.StaticText
                    Accessible.name: text
                }
            }
        }
        TextButton {
            id: stop
            anchors.right: parent.right
            height: 30
            label: "Stop"
            onClicked: SpeedTestPageData.speed_stop_clicked()
        }
    }
    Item {
        width: running.width
        height: 40
        Image {
            width: Math.min(running.width, 320)
            height: 40
            fillMode: Image.Stretch
            source: SpeedTestPageData.live_chart
            Accessible.ignored: true
        }
    }
    SpeedPhaseSteps {
        width: running.width
        phase: SpeedTestPageData.phase
        progress: SpeedTestPageData.progress
    }
    Text {
        width: running.width
        text: SpeedTestPageData.data_used_text
        textFormat: Text.PlainText
        font.pixelSize: 12
        color: ThemeData.text_muted
        Accessible.role: Accessible.StaticText
        Accessible.name: text
    }
}
