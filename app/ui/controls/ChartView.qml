import QtQuick
import Varnoke

// One chart: the app's picture stretched over the box, value labels down the left, time labels
// along the bottom and a message over the plot.
Item {
    id: chart
    objectName: "ChartView"
    property string image
    property string message
    property real axis_width: 0
    property var axis_labels: null
    property var time_labels: null
    readonly property color label_colour: ThemeData.dark ? "#8b95a1" : "#5e6772"

    Image {
        width: chart.width
        height: chart.height
        source: chart.image
        fillMode: Image.Stretch
        asynchronous: false
        cache: false
        smooth: true
    }
    Repeater {
        model: chart.axis_labels
        delegate: Text {
            required property var model
            y: model.y - 8
            width: Math.max(chart.axis_width - 8, 0)
            height: 16
            horizontalAlignment: Text.AlignRight
            verticalAlignment: Text.AlignVCenter
            text: model.text
            textFormat: Text.PlainText
            font.family: "Segoe UI"
            font.pixelSize: 11
            color: chart.label_colour
            Accessible.role: Accessible.StaticText
            Accessible.name: text
        }
    }
    Repeater {
        model: chart.time_labels
        delegate: Text {
            required property var model
            x: model.placement === 0 ? model.x : (model.placement === 1 ? model.x - width / 2 : model.x - width)
            y: chart.height - 18
            text: model.text
            textFormat: Text.PlainText
            font.pixelSize: 11
            color: chart.label_colour
            Accessible.role: Accessible.StaticText
            Accessible.name: text
        }
    }
    Text {
        objectName: "ChartNotice"
        visible: chart.message !== ""
        x: chart.axis_width
        width: Math.max(chart.width - chart.axis_width, 0)
        height: Math.max(chart.height - 22, 0)
        // In the middle of the plot, clear of the value labels and the grid's left edge.
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
        wrapMode: Text.Wrap
        text: chart.message
        textFormat: Text.PlainText
        font.pixelSize: 13
        color: chart.label_colour
        Accessible.role: Accessible.StaticText
        Accessible.name: text
        Accessible.ignored: !visible
    }
}
