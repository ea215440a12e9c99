import QtQuick
import Varnoke

// One line of the expert table, or its header: cells sharing the width less 20 px by their
// weights (0.1 past the weights given; equal shares when every weight is 0). A header caption's
// click raises sort_chosen(column).
Rectangle {
    id: line
    objectName: "ExpertTableRow"
    property var cells: []
    property string key
    property int tone: 0
    property bool is_header: false
    property var weights: []
    signal clicked()
    signal sort_chosen(int column)
    readonly property bool live: !is_header && key !== ""
    height: is_header ? 26 : 24
    radius: 5
    color: tone === 1 ? ThemeData.highlight_background
                      : live && area.containsMouse ? ThemeData.hover_background : "transparent"

    function weight(i) {
        const w = i < weights.length ? Number(weights[i]) : 0.1
        return isFinite(w) && w > 0 ? w : 0
    }
    readonly property real total_weight: {
        let sum = 0
        for (let i = 0; i < cells.length; ++i) sum += weight(i)
        return sum
    }
    function share(i) {
        const room = Math.max(0, width - 20)
        return total_weight > 0 ? room * weight(i) / total_weight : room / Math.max(cells.length, 1)
    }
    function offset(i) {
        let x = 10
        for (let k = 0; k < i; ++k) x += share(k)
        return x
    }

    Repeater {
        model: line.cells
        Text {
            objectName: "ExpertTableCell"
            x: line.offset(index)
            width: line.share(index)
            height: line.height
            text: modelData
            textFormat: Text.PlainText
            elide: Text.ElideRight
            maximumLineCount: 1
            verticalAlignment: Text.AlignVCenter
            font.pixelSize: line.is_header ? 11 : 12
            font.weight: line.is_header ? Font.DemiBold : Font.Normal
            color: line.is_header || line.tone === 3 ? ThemeData.text_muted
                 : line.tone === 2 ? ThemeData.warning : ThemeData.text
            Accessible.role: line.is_header ? Accessible.ColumnHeader : Accessible.StaticText
            Accessible.name: text
            Accessible.ignored: text === ""
            Accessible.onPressAction: if (line.is_header) line.sort_chosen(index)
            // A header caption sorts the table by its column.
            MouseArea {
                objectName: "ExpertSortArea"
                anchors.fill: parent
                enabled: line.is_header
                cursorShape: Qt.PointingHandCursor
                onClicked: line.sort_chosen(index)
            }
        }
    }
    MouseArea {
        id: area
        anchors.fill: parent
        enabled: line.live
        hoverEnabled: true
        cursorShape: line.key !== "" && !line.is_header ? Qt.PointingHandCursor : Qt.ArrowCursor
        onClicked: line.clicked()
    }
}
