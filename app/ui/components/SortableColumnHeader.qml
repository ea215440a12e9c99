import QtQuick
import Varnoke

// A column caption that sorts the list by its column when clicked; shows the direction.
Item {
    id: header
    objectName: "SortableColumnHeader"
    property string text
    property int column: 0
    property int sort_column: 0
    property bool sort_descending: false
    property bool align_right: false
    signal sort(int column)
    readonly property bool sorting: sort_column === column
    height: 32

    Text {
        id: caption
        anchors.fill: parent
        horizontalAlignment: header.align_right ? Text.AlignRight : Text.AlignLeft
        verticalAlignment: Text.AlignVCenter
        rightPadding: header.align_right ? 12 : 0
        text: header.text
        textFormat: Text.PlainText
        font.family: ThemeData.text_font
        font.pixelSize: 12
        font.weight: header.sorting ? Font.DemiBold : Font.Normal
        color: header.sorting ? ThemeData.text : ThemeData.text_secondary
    }
    Text {
        anchors.right: parent.right
        height: parent.height
        verticalAlignment: Text.AlignVCenter
        visible: header.sorting && header.column !== 0
        text: header.sort_descending ? "\ue70d" : "\ue70e"
        textFormat: Text.PlainText
        font.family: ThemeData.icon_font
        font.pixelSize: 8
        color: ThemeData.text
        Accessible.ignored: true
    }
    MouseArea { anchors.fill: parent; cursorShape: Qt.PointingHandCursor; onClicked: header.sort(header.column) }
    FocusRingArea { anchors.fill: parent; ring_radius: 4; onActivated: header.sort(header.column) }
    Accessible.role: Accessible.ColumnHeader
    Accessible.name: text
    Accessible.description: sorting ? (sort_descending ? "Sorted, largest first" : "Sorted, smallest first") : ""
    Accessible.onPressAction: sort(column)
}
