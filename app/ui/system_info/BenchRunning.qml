import QtQuick
import Varnoke
import "shares.js" as Shares

// A running memory, drive or stress test: its stage and figure so far, Stop, its steps and the
// live detail.
Column {
    id: running
    objectName: "BenchRunning"
    property string kind
    property var view: ({})
    spacing: 12
    Item {
        width: running.width
        height: Math.max(texts.implicitHeight, 30)
        Column {
            id: texts
            width: parent.width - stop.width - 12
            spacing: 2
            Text {
                text: running.view.stage || ""
                textFormat: Text.PlainText
                font.pixelSize: 13
                color: ThemeData.text_secondary
                Accessible.role: Accessible.StaticText
                Accessible.name: text
            }
            // The unit keeps its place beside an empty figure, which a Row would skip.
            Item {
                implicitWidth: unit_label.x + unit_label.implicitWidth
                implicitHeight: Math.max(figure.implicitHeight, unit_label.implicitHeight)
                Text {
                    id: figure
                    text: running.view.live_value || ""
                    textFormat: Text.PlainText
                    font.family: ThemeData.display_font
                    font.pixelSize: 34
                    font.weight: Font.DemiBold
                    color: ThemeData.text
                    Accessible.role: Accessible.StaticText
                    Accessible.name: text
                }
                Text {
                    id: unit_label
                    x: figure.width + 6
                    height: figure.height
                    verticalAlignment: Text.AlignBottom
                    text: running.view.live_unit || ""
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
            onClicked: MemorySpeedPageData.test_stop_clicked(running.kind)
        }
    }
    Row {
        id: bar
        objectName: "BenchStepBar"
        // Each step its name's width and an equal share of the rest, never below its minimum.
        property var name_widths: []
        property var minimums: []
        readonly property var widths: Shares.equal_shares(running.width, spacing, name_widths, minimums)
        spacing: 10
        Repeater {
            id: pieces
            model: running.view.steps || []
            BenchStepSegment {
                index: model.index
                label: modelData
                step: running.view.step || 0
                progress: running.view.step_progress || 0
                width: bar.widths[model.index] || 0
                onName_widthChanged: bar.measure()
                onMin_widthChanged: bar.measure()
                Component.onCompleted: bar.measure()
            }
        }
        function measure() {
            var names = []
            var m = []
            for (var i = 0; i < pieces.count; ++i) {
                const piece = pieces.itemAt(i)
                names.push(piece ? piece.name_width : 0)
                m.push(piece ? piece.min_width : 0)
            }
            name_widths = names
            minimums = m
        }
    }
    Text {
        objectName: "BenchLiveDetail"
        visible: text !== ""
        width: running.width
        wrapMode: Text.WordWrap
        text: running.view.detail || ""
        textFormat: Text.PlainText
        font.pixelSize: 12
        color: ThemeData.text_muted
        Accessible.role: Accessible.StaticText
        Accessible.name: text
    }
}
