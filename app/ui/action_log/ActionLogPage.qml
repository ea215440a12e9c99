import QtQuick
import Varnoke

// The Action log's list: day headings and entries, newest first, each with its undo; an empty
// text while there is nothing.
Item {
    id: page
    objectName: "ActionLogPage"
    property var rows: MainWindow.action_log_rows
    property string empty_text: MainWindow.action_log_empty_text
    signal undo_requested(int entry_id)

    StandardScrollView {
        width: page.width
        height: page.height
        ListView {
            id: list
            objectName: "ActionLogList"
            model: page.rows
            boundsBehavior: Flickable.StopAtBounds
            Accessible.role: Accessible.List
            delegate: ActionLogItem {
                width: list.width
                row: model
                onUndo_clicked: page.undo_requested(model.id)
            }
        }
    }
    Text {
        objectName: "LogEmptyNote"
        visible: list.count === 0
        y: 40
        x: (page.width - width) / 2
        width: Math.ceil(implicitWidth)
        height: 24
        horizontalAlignment: Text.AlignHCenter
        text: page.empty_text
        textFormat: Text.PlainText
        font.pixelSize: 13
        color: ColorSchemeData.dark ? "#8B95A1" : "#5E6772"
        Accessible.role: Accessible.StaticText
        Accessible.name: text
    }
}
