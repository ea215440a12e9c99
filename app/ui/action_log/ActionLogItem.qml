import QtQuick
import Varnoke

// One row of the Action log: a day heading (is_entry 0) or an entry line (is_entry 1) with its
// time, status dot, sentence, note, status and undo button.
Item {
    id: log_item
    objectName: "ActionLogItem"
    property var row
    signal undo_clicked()

    readonly property bool dark: ColorSchemeData.dark
    readonly property bool is_heading: row && row.is_entry === 0
    readonly property bool is_entry: row && row.is_entry === 1
    readonly property real column_height: sentence.implicitHeight + (note_loader.active ? 2 + note_loader.height : 0)
    readonly property real cells_height: Math.max(17, 8, column_height,
                                                  status_loader.active ? status_loader.item.implicitHeight : 0,
                                                  undo_loader.active ? 30 : 0)
    height: is_heading ? 38 : (is_entry ? Math.max(44, cells_height + 20) : 0)

    Text {
        objectName: "ActionLogDayHeading"
        visible: log_item.is_heading
        x: 28
        y: 38 - implicitHeight - 7
        text: log_item.is_heading ? log_item.row.text : ""
        textFormat: Text.PlainText
        font.pixelSize: 12
        font.weight: Font.DemiBold
        color: log_item.dark ? "#AAB4C0" : "#465260"
        Accessible.role: Accessible.StaticText
        Accessible.name: text
        Accessible.ignored: !visible
    }

    Item {
        id: line
        objectName: "ActionLogEntryLine"
        visible: log_item.is_entry
        width: log_item.width
        height: log_item.height
        Rectangle {
            x: 12
            y: 1
            width: line.width - 24
            height: line.height - 2
            radius: 7
            color: hover.hovered ? (log_item.dark ? "#1A222B" : "#EBE7DE") : "transparent"
        }
        HoverHandler { id: hover }
        Text {
            objectName: "ActionLogTime"
            x: 28
            y: 10
            width: 44
            height: line.height - 20
            verticalAlignment: Text.AlignVCenter
            text: log_item.is_entry ? log_item.row.time : ""
            textFormat: Text.PlainText
            font.pixelSize: 13
            color: log_item.dark ? "#8B95A1" : "#5E6772"
            Accessible.role: Accessible.StaticText
            Accessible.name: text
            Accessible.ignored: !log_item.is_entry
        }
        Rectangle {
            objectName: "ActionLogDot"
            x: 86
            y: 10 + Math.max(0, line.height - 28) / 2
            width: 8
            height: 8
            radius: 4
            color: log_item.is_entry && log_item.row.has_error === 1 ? (log_item.dark ? "#EF7070" : "#C83737")
                                                           : (log_item.dark ? "#8B95A1" : "#5E6772")
        }
        Column {
            id: text_column
            x: 108
            width: Math.max(end_cells.x - (end_cells.width > 0 ? 14 : 0) - x, 0)
            y: 10 + Math.max(line.height - 20 - log_item.column_height, 0) / 2
            spacing: 2
            Text {
                id: sentence
                objectName: "ActionLogSentence"
                width: text_column.width
                text: log_item.is_entry ? log_item.row.text : ""
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                font.pixelSize: 13
                color: log_item.dark ? "#ECEFF3" : "#18212C"
                Accessible.role: Accessible.StaticText
                Accessible.name: text
                Accessible.ignored: !log_item.is_entry
            }
            Loader {
                id: note_loader
                active: log_item.is_entry && log_item.row.note !== ""
                visible: active
                width: text_column.width
                sourceComponent: Text {
                    objectName: "ActionLogEntryNote"
                    width: text_column.width
                    text: log_item.row.note
                    textFormat: Text.PlainText
                    wrapMode: Text.Wrap
                    font.pixelSize: 12
                    color: log_item.dark ? "#AAB4C0" : "#465260"
                    Accessible.role: Accessible.StaticText
                    Accessible.name: text
                }
            }
        }
        Row {
            id: end_cells
            x: line.width - 28 - width
            y: 10
            height: line.height - 20
            spacing: 14
            Loader {
                id: status_loader
                active: log_item.is_entry && log_item.row.status !== ""
                visible: active
                height: end_cells.height
                sourceComponent: Text {
                    objectName: "ActionLogEntryStatus"
                    height: end_cells.height
                    verticalAlignment: Text.AlignVCenter
                    text: log_item.row.status
                    textFormat: Text.PlainText
                    font.pixelSize: 12
                    color: log_item.dark ? "#8B95A1" : "#5E6772"
                    Accessible.role: Accessible.StaticText
                    Accessible.name: text
                }
            }
            Loader {
                id: undo_loader
                active: log_item.is_entry && log_item.row.undo_label !== ""
                visible: active
                height: end_cells.height
                sourceComponent: Item {
                    width: undo.width
                    height: end_cells.height
                    TextButton {
                        id: undo
                        objectName: "ActionLogUndoButton"
                        y: Math.max(0, line.height - 50) / 2
                        height: 30
                        label: log_item.row.undo_label
                        acts_on: log_item.row.time + ", " + log_item.row.text
                        onClicked: log_item.undo_clicked()
                    }
                }
            }
        }
    }
}
