import QtQuick
import Varnoke

// One line of the process list: an app line (kind 1) or one of its processes (kind 2).
Item {
    id: row
    objectName: "ProcessListRow"
    property var r: ({})
    property real name_column_width: 250
    property bool list_has_focus: false
    property bool nerd_out: false
    signal select_line()
    signal toggle_group()
    // A press on the row: the list takes keyboard focus, so the arrow keys work after a click.
    signal pointer_pressed()
    signal request_action(string key, int pid, int code)
    readonly property bool line: r.kind === 1
    // The room the count pill and the state chips take after the name, spacing included.
    readonly property real marks_width: (count.visible ? count.width + 9 : 0) + (paused_chip.visible ? paused_chip.width + 9 : 0)
        + (hung_chip.visible ? hung_chip.width + 9 : 0) + (new_chip.visible ? new_chip.width + 9 : 0)
        + (growing_chip.visible ? growing_chip.width + 9 : 0)
    readonly property real info_width: width - 48 - name_column_width - (nerd_out ? 64 : 0) - 92 - 96 - 96 - 72
    height: 38

    Rectangle {
        x: 12
        y: 1
        width: row.width - 24
        height: 36
        radius: 3
        objectName: "rowBackground"
        // The expand toggle lies over the row's touch area: its hover counts as the row's.
        color: row.r.selected ? ThemeData.highlight_background
                              : (touch.containsMouse || expand_touch.containsMouse ? ThemeData.hover_background
                                                                                   : "transparent")
        border.width: row.r.current && row.list_has_focus ? 2 : 0
        border.color: ThemeData.contrast
    }
    Rectangle {
        visible: row.r.chart_mark > 0
        x: 13; y: 10; width: 4; height: 18; radius: 2
        color: ColorSchemeData.color_scheme, row.r.chart_mark > 0 ? CategoryPalette.category_color(row.r.chart_mark) : "transparent"
    }
    // The expand toggle's hover square, under the chevron.
    Rectangle {
        objectName: "expandHover"
        visible: row.r.expandable || false
        x: 19
        y: 7
        width: 24
        height: 24
        radius: 3
        color: expand_touch.containsMouse ? ThemeData.shade_g : "transparent"
    }
    Row {
        id: name_line
        objectName: "nameLine"
        x: 24
        width: row.name_column_width
        height: 38
        spacing: 9
        Item {
            width: 14
            height: 38
            Text {
                objectName: "expandChevron"
                visible: row.r.expandable || false
                x: (14 - implicitWidth) / 2
                y: (38 - implicitHeight) / 2
                text: row.r.expanded ? "\ue70d" : "\ue76c"
                textFormat: Text.PlainText
                font.family: "Segoe MDL2 Assets"
                font.pixelSize: 9
                color: expand_touch.containsMouse ? ThemeData.text : ThemeData.text_muted
                Accessible.role: Accessible.StaticText
                Accessible.name: text
                Accessible.ignored: !visible
            }
        }
        RowIcon {
            visible: row.line
            y: 9
            source: row.r.icon || ""
            has_icon: row.r.has_icon || false
            initial: row.r.initial || ""
        }
        Item {
            visible: !row.line
            width: 20
            height: 38
            Rectangle {
                objectName: "memberDot"
                x: 7.5; y: 16.5; width: 5; height: 5; radius: 2.5
                color: row.r.selected ? ThemeData.text_muted : ThemeData.shade_g
            }
        }
        Text {
            id: name_text
            objectName: "nameText"
            width: Math.min(implicitWidth, row.name_column_width - x - 8 - row.marks_width)
            height: 38
            verticalAlignment: Text.AlignVCenter
            elide: Text.ElideRight
            text: row.r.name || ""
            textFormat: Text.PlainText
            font.pixelSize: 13
            font.weight: row.line ? Font.DemiBold : Font.Normal
            color: row.line || row.r.selected ? ThemeData.text : ThemeData.text_secondary
            Accessible.role: Accessible.StaticText
            Accessible.name: text
        }
        Rectangle {
            id: count
            objectName: "countPill"
            visible: row.line && row.r.count >= 2
            y: 10
            width: Math.ceil(count_text.implicitWidth) + 14
            height: 18
            radius: 3
            color: ThemeData.shade_d
            Text {
                id: count_text
                x: 7
                width: Math.ceil(implicitWidth)
                height: 18
                horizontalAlignment: Text.AlignHCenter
                verticalAlignment: Text.AlignVCenter
                text: String(row.r.count)
                textFormat: Text.PlainText
                font.pixelSize: 11
                color: ThemeData.text_secondary
                Accessible.role: Accessible.StaticText
                Accessible.name: text
                Accessible.ignored: !count.visible
            }
        }
        Tag { id: paused_chip; visible: row.r.paused || false; y: 10; text: "Paused"; tone: 1 }
        Tag { id: hung_chip; visible: row.r.not_responding || false; y: 10; text: "Not responding"; tone: 1 }
        Tag { id: new_chip; visible: row.r.new_today || false; y: 10; text: "New"; tone: 0 }
        Tag { id: growing_chip; visible: row.r.growing || false; y: 10; text: "Growing"; tone: 1 }
    }
    Text {
        objectName: "infoText"
        x: 24 + row.name_column_width
        width: Math.max(row.info_width, 0)
        height: 38
        verticalAlignment: Text.AlignVCenter
        elide: Text.ElideRight
        text: row.r.note || ""
        textFormat: Text.PlainText
        font.pixelSize: 13
        color: row.line ? ThemeData.text_secondary : ThemeData.text_muted
        Accessible.role: Accessible.StaticText
        Accessible.name: text
        Accessible.ignored: text === ""
    }
    Text {
        objectName: "pidCell"
        visible: row.nerd_out
        x: 24 + row.name_column_width + Math.max(row.info_width, 0)
        width: 64
        height: 38
        horizontalAlignment: Text.AlignRight
        verticalAlignment: Text.AlignVCenter
        text: row.r.pid_text || ""
        textFormat: Text.PlainText
        font.pixelSize: 12
        color: ThemeData.text_muted
        Accessible.role: Accessible.StaticText
        Accessible.name: text
        Accessible.ignored: !visible || text === ""
    }
    Item {
        id: figures
        x: row.width - 24 - 72 - 96 - 96 - 92
        width: 92 + 96 + 96 + 72
        height: 38
        Rectangle {
            visible: row.r.cpu_level > 0
            x: 10; y: 17; width: 28; height: 4; radius: 2
            color: ThemeData.shade_g
            Rectangle { width: Math.max(28 * row.r.cpu_level, 4); height: 4; radius: 2; color: ThemeData.accent }
        }
        Repeater {
            model: [{x: 0, w: 84, t: row.r.cpu, dim: row.r.cpu_idle}, {x: 92, w: 96, t: row.r.memory, dim: row.r.no_memory},
                    {x: 188, w: 96, t: row.r.disk, dim: row.r.disk_idle}, {x: 284, w: 72, t: row.r.gpu, dim: row.r.gpu_idle}]
            Text {
                objectName: "figureText"
                x: modelData.x
                width: modelData.w
                height: 38
                horizontalAlignment: Text.AlignRight
                verticalAlignment: Text.AlignVCenter
                text: modelData.t || ""
                textFormat: Text.PlainText
                font.pixelSize: 13
                color: modelData.dim ? ThemeData.text_muted : ThemeData.text
                Accessible.role: Accessible.StaticText
                Accessible.name: text
                Accessible.ignored: text === ""
            }
        }
    }
    MouseArea {
        id: touch
        anchors.fill: parent
        hoverEnabled: true
        acceptedButtons: Qt.LeftButton | Qt.RightButton
        onPressed: (mouse) => {
            row.pointer_pressed()
            if (mouse.button === Qt.RightButton) row.open_menu(mouse.x, mouse.y)
        }
        onClicked: (mouse) => { if (mouse.button === Qt.LeftButton) row.select_line() }
    }
    // The actions menu at the pointer; a new press first closes the one still open.
    property var menu: null
    function open_menu(at_x, at_y) {
        if (menu) menu.close()
        if (!row.r.actionable) return
        menu = action_menu.createObject(row, {x: at_x, y: at_y, key: row.r.key, pid: row.r.pid || 0})
        menu.open()
    }
    Component {
        id: action_menu
        ProcessActionMenu {
            r: row.r
            onRequest_action: (key, pid, code) => row.request_action(key, pid, code)
            onClosed: destroy()
        }
    }
    MouseArea {
        id: expand_touch
        x: 17
        width: row.r.expandable ? 28 : 0
        height: 38
        enabled: row.r.expandable || false
        hoverEnabled: true
        cursorShape: Qt.PointingHandCursor
        onClicked: row.toggle_group()
    }
    Accessible.role: Accessible.ListItem
    // A hidden row (under a heading or the card) is no line for a screen reader.
    Accessible.ignored: !visible
    Accessible.name: (r.name || "") + (r.note ? ". " + r.note : "")
    // The toolkit has no expanded state here, so an app line that opens says it in words.
    Accessible.description: "Processor " + (r.cpu || "") + ", memory " + (r.memory || "") + ", disk " + (r.disk || "")
        + (r.expandable ? (r.expanded ? ", expanded" : ", collapsed") : "")
    Accessible.selectable: true
    Accessible.selected: r.selected || false
    Accessible.onPressAction: select_line()
}
