import QtQuick
import Varnoke

// One app of the History list at the moment shown: its stripe while charted, icon, name and the
// five figures under the column titles. A click, Space or Return, or the accessible action
// choose it.
Item {
    id: row
    objectName: "HistoryListRow"
    property var r: ({})
    signal chosen(string key)
    readonly property var values: [r.processor_text || "", r.memory_text || "", r.disk_text || "",
                                   r.gpu_text || "", r.network_text || ""]
    function choose() { row.chosen(row.r.key || "") }
    height: 34

    Rectangle {
        x: 12
        width: Math.max(row.width - 24, 0)
        height: 34
        radius: 7
        color: row.r.selected ? ThemeData.highlight_background
                              : (touch.containsMouse ? ThemeData.hover_background : "transparent")
        FocusRingArea {
            anchors.fill: parent
            ring_radius: 7
            onActivated: row.choose()
        }
    }
    CategoryMark {
        visible: row.r.kind > 0
        x: 13
        y: 8
        width: 4
        height: 18
        category: row.r.kind || 0
    }
    RowIcon {
        x: 28
        y: 7
        source: row.r.icon || ""
        has_icon: row.r.has_icon || false
        initial: row.r.initial || ""
        badge_radius: 7
    }
    Text {
        objectName: "nameText"
        x: 58
        width: Math.max(row.width - 28 - 5 * 94 - x, 0)
        height: 34
        verticalAlignment: Text.AlignVCenter
        elide: Text.ElideRight
        text: row.r.name || ""
        textFormat: Text.PlainText
        font.pixelSize: 13
        font.weight: row.r.selected ? Font.DemiBold : Font.Normal
        color: row.r.idle ? ThemeData.text_secondary : ThemeData.text
        Accessible.role: Accessible.StaticText
        Accessible.name: text
    }
    Repeater {
        model: row.values
        delegate: Text {
            required property string modelData
            required property int index
            objectName: "valueCell"
            x: row.width - 28 - (5 - index) * 94 + 10
            width: 84
            height: 34
            horizontalAlignment: Text.AlignRight
            verticalAlignment: Text.AlignVCenter
            text: modelData
            textFormat: Text.PlainText
            font.family: "Segoe UI"
            font.pixelSize: 13
            color: row.r.idle ? ThemeData.text_muted : ThemeData.text
            Accessible.role: Accessible.StaticText
            Accessible.name: text
            Accessible.ignored: text === ""
        }
    }
    MouseArea {
        id: touch
        anchors.fill: parent
        hoverEnabled: true
        cursorShape: Qt.PointingHandCursor
        onClicked: row.choose()
    }
    Accessible.role: Accessible.ListItem
    Accessible.name: r.name || ""
    Accessible.selectable: true
    Accessible.selected: r.selected || false
    Accessible.onPressAction: choose()
}
