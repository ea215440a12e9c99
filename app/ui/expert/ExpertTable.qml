import QtQuick
import Varnoke

// The expert view's table: a header, a rule and the list of 24 px lines, or the empty note
// over it; a click on a line with a key raises expert_row_chosen(key), one on a caption
// expert_sort_chosen(column).
Item {
    id: table
    objectName: "ExpertTable"
    readonly property var weights: weight_list.values
    implicitHeight: 81

    // The column titles and weights as plain lists, for the lines' share arithmetic.
    Repeater {
        id: weight_list
        model: ExpertViewData.column_widths
        property var values: []
        Item {
            readonly property real value: modelData
            onValueChanged: Qt.callLater(weight_list.collect)
        }
        onItemAdded: Qt.callLater(collect)
        onItemRemoved: Qt.callLater(collect)
        function collect() {
            const out = []
            for (let i = 0; i < count; ++i) if (itemAt(i)) out.push(itemAt(i).value)
            values = out
        }
    }
    Repeater {
        id: column_list
        model: ExpertViewData.columns
        property var values: []
        Item {
            readonly property string value: modelData
            onValueChanged: Qt.callLater(column_list.collect)
        }
        onItemAdded: Qt.callLater(collect)
        onItemRemoved: Qt.callLater(collect)
        function collect() {
            const out = []
            for (let i = 0; i < count; ++i) if (itemAt(i)) out.push(itemAt(i).value)
            values = out
        }
    }

    ExpertTableRow {
        width: table.width
        is_header: true
        cells: column_list.values
        weights: table.weights
        onSort_chosen: (column) => ExpertViewData.expert_sort_chosen(column)
    }
    Rectangle {
        objectName: "ExpertDivider"
        y: 28
        width: table.width
        height: 1
        color: ThemeData.panel_background
    }
    StandardScrollView {
        y: 31
        width: table.width
        height: Math.max(50, table.height - 31)
        ListView {
            id: list
            objectName: "ExpertList"
            boundsBehavior: Flickable.StopAtBounds
            model: ExpertViewData.rows
            Accessible.role: Accessible.List
            delegate: ExpertTableRow {
                width: list.width
                cells: model.cells
                key: model.key
                tone: model.tone
                weights: table.weights
                onClicked: ExpertViewData.expert_row_chosen(key)
            }
        }
    }
    Text {
        objectName: "ExpertEmptyNote"
        visible: list.count === 0
        x: (table.width - width) / 2
        y: 31 + 12
        width: Math.ceil(implicitWidth)
        height: 20
        text: ExpertViewData.empty_text
        textFormat: Text.PlainText
        font.pixelSize: 12
        color: ThemeData.text_muted
        horizontalAlignment: Text.AlignHCenter
        Accessible.role: Accessible.StaticText
        Accessible.name: text
    }
}
