import QtQuick
import Varnoke

// One line of the Disk and network list: an app (kind 0 can be picked, kind 4 cannot), a file
// (1) or a place (2) of the picked app, or a note (3). Texts that do not fit end in "…"; their
// accessible names stay whole.
Item {
    id: row
    objectName: "TrafficRowView"
    property var r  // the TrafficRow of this line
    property real list_width: 0
    property int column_count: 0
    signal activated()

    readonly property int kind: field("kind", 3)
    readonly property bool pickable: kind === 0
    readonly property real row_height: kind === 3 ? 28 : 34
    readonly property real name_column_width: Math.max(0.34 * list_width, 240)
    readonly property bool has_third_column: column_count >= 3
    readonly property int figure_count: has_third_column ? 3 : 2
    readonly property real text_start: kind === 0 || kind === 4 ? 28 + 20 + 10 : 62 + 16 + 10
    readonly property real detail_x: name_column_width + 38
    readonly property real first_figure_x: width - 28 - figure_count * 96 - (figure_count - 1) * 10

    width: list_width
    height: row_height

    // A field of the row's record; the fallback while the record is being replaced.
    function field(name, fallback) { return row.r && row.r[name] !== undefined ? row.r[name] : fallback }
    function figure_x(k) { return row.width - 28 - (row.figure_count - k) * 96 - (row.figure_count - 1 - k) * 10 }

    Accessible.role: pickable ? Accessible.ListItem : Accessible.NoRole
    Accessible.ignored: !pickable
    Accessible.name: pickable ? field("name", "") : ""
    Accessible.selectable: pickable
    Accessible.selected: pickable && field("picked", false)
    Accessible.onPressAction: if (row.pickable) row.activated()

    Rectangle {
        objectName: "TrafficRowHighlight"
        visible: row.pickable
        x: 12
        y: 1
        width: row.width - 24
        height: 32
        radius: 7
        color: row.pickable && row.field("picked", false) ? ThemeData.highlight_background
                                            : (touch.containsMouse ? ThemeData.hover_background : "transparent")
    }
    RowIcon {
        visible: row.kind === 0 || row.kind === 4
        x: 28
        y: 7
        badge_radius: 7
        source: row.field("icon", "")
        has_icon: row.field("has_icon", false)
        initial: row.field("initial", "")
    }
    Text {
        objectName: "TrafficRowGlyph"
        visible: row.kind === 1 || row.kind === 2
        x: 62
        width: 16
        height: row.height
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
        text: row.kind === 1 ? "\ue8a5" : "\ue774"
        textFormat: Text.PlainText
        font.family: ThemeData.icon_font
        font.pixelSize: 12
        color: ThemeData.text_muted
        Accessible.role: Accessible.StaticText
        Accessible.name: text
        Accessible.ignored: !visible
    }
    Text {
        objectName: "TrafficRowNote"
        visible: row.kind === 3
        x: 62
        width: Math.max(row.width - 62 - 28, 0)
        height: row.height
        verticalAlignment: Text.AlignVCenter
        elide: Text.ElideRight
        text: row.field("name", "")
        textFormat: Text.PlainText
        font.pixelSize: 12
        color: ThemeData.text_muted
        Accessible.role: Accessible.StaticText
        Accessible.name: text
        Accessible.ignored: !visible
    }
    Text {
        objectName: "TrafficRowName"
        visible: row.kind !== 3
        x: row.text_start
        width: row.kind === 0 || row.kind === 4 ? row.name_column_width - 30 : row.name_column_width - 60
        height: row.height
        verticalAlignment: Text.AlignVCenter
        elide: Text.ElideRight
        text: row.field("name", "")
        textFormat: Text.PlainText
        font.pixelSize: 13
        font.weight: row.kind === 0 ? Font.DemiBold : Font.Normal
        color: row.kind === 0 ? ThemeData.text : ThemeData.text_secondary
        Accessible.role: Accessible.StaticText
        Accessible.name: text
        Accessible.ignored: !visible
    }
    Text {
        objectName: "TrafficRowDetail"
        visible: row.kind !== 3
        x: row.detail_x
        width: Math.max(row.first_figure_x - 10 - row.detail_x, 0)
        height: row.height
        verticalAlignment: Text.AlignVCenter
        elide: Text.ElideRight
        text: row.field("detail", "")
        textFormat: Text.PlainText
        font.pixelSize: 12
        color: ThemeData.text_muted
        Accessible.role: Accessible.StaticText
        Accessible.name: text
        Accessible.ignored: !visible || text === ""
    }
    Repeater {
        model: row.kind === 3 ? 0 : row.figure_count
        Text {
            objectName: "TrafficRowFigure"
            readonly property string figure: row.field(["figure_a", "figure_b", "figure_c"][index], "")
            readonly property bool idle: row.field(["a_idle", "b_idle", "c_idle"][index], false)
            x: row.figure_x(index)
            width: 96
            height: row.height
            horizontalAlignment: Text.AlignRight
            verticalAlignment: Text.AlignVCenter
            text: figure
            textFormat: Text.PlainText
            font.pixelSize: 13
            color: idle ? ThemeData.text_muted : ThemeData.text
            Accessible.role: Accessible.StaticText
            Accessible.name: text
        }
    }
    FocusRingArea {
        width: row.width
        height: row.height
        enabled: row.pickable
        ring_radius: 7
        onActivated: row.activated()
    }
    MouseArea {
        id: touch
        width: row.width
        height: row.height
        enabled: row.pickable
        hoverEnabled: true
        cursorShape: row.pickable ? Qt.PointingHandCursor : Qt.ArrowCursor
        onClicked: row.activated()
    }
}
