import QtQuick
import Varnoke

// The chart card under the tiles: the sentence about what is busy with its note, the legend and
// the chart of the chosen metric, or for memory the breakdown of what holds it.
Item {
    id: card
    objectName: "NowChartCard"
    readonly property real chart_height: 182
    readonly property bool memory_chosen: ChartsPageData.memory_chosen
    readonly property bool show_title_note: ChartsPageData.chart_verdict_note !== ""
    readonly property real inner_width: width - 32
    implicitHeight: column.y + column.height + (memory_chosen ? 16 : 10)

    Rectangle {
        width: card.width
        height: 1
        color: ThemeData.dark ? "#1f2832" : "#e4dfd5"
    }
    Column {
        id: column
        x: 16
        y: 14
        width: card.inner_width
        Item {
            id: title_row
            width: column.width
            height: Math.max(title.implicitHeight, note.implicitHeight)
            Text {
                id: title
                width: Math.max(title_row.width - (card.show_title_note ? Math.ceil(note.implicitWidth) + 12 : 0), 0)
                height: title_row.height
                text: ChartsPageData.chart_verdict
                textFormat: Text.PlainText
                elide: Text.ElideRight
                font.pixelSize: 14
                font.weight: Font.DemiBold
                color: ThemeData.dark ? "#eceff3" : "#18212c"
                Accessible.role: Accessible.StaticText
                Accessible.name: text
            }
            Text {
                id: note
                objectName: "ChartNote"
                visible: card.show_title_note
                x: title_row.width - width
                width: Math.min(Math.ceil(implicitWidth), title_row.width)
                height: title_row.height
                horizontalAlignment: Text.AlignRight
                verticalAlignment: Text.AlignVCenter
                elide: Text.ElideRight
                text: ChartsPageData.chart_verdict_note
                textFormat: Text.PlainText
                font.pixelSize: 12
                color: ThemeData.dark ? "#8b95a1" : "#5e6772"
                Accessible.role: Accessible.StaticText
                Accessible.name: text
                Accessible.ignored: !visible
            }
        }
        Item { width: column.width; height: 8 }
        ChartLegend {
            width: column.width
            height: ChartsPageData.legend_height
            model: ChartsPageData.legend_entries
        }
        Item { width: column.width; height: card.memory_chosen ? 14 : 10 }
        Item {
            width: column.width
            height: chart.height
            clip: true
            ChartView {
                id: chart
                visible: !card.memory_chosen
                width: column.width
                height: card.memory_chosen ? 0 : card.chart_height
                image: ChartsPageData.chart_image
                message: ChartsPageData.chart_notice
                axis_width: ChartsPageData.axis_label_width
                axis_labels: ChartsPageData.value_axis_labels
                time_labels: ChartsPageData.time_axis_labels
            }
        }
        Loader {
            active: card.memory_chosen
            width: column.width
            sourceComponent: MemoryBreakdown {
                width: column.width
                segments: ChartsPageData.memory_segments
                figures: ChartsPageData.memory_facts
                verdict: ChartsPageData.memory_advice
                title: ChartsPageData.chart_verdict
            }
        }
    }
}
