import QtQuick
import Varnoke

// The Locked files page below its header: the drop box with the path field and its buttons,
// the status line and the programs that hold the path. File drags are the app's: it sets
// `dragging` and checks a dropped path itself.
Item {
    id: page
    objectName: "LockedFilesPage"
    readonly property bool dark: ColorSchemeData.dark
    readonly property real box_width: Math.max(page.width - 56, drop_box.min_width)

    Item {
        id: top_block
        width: page.width
        height: drop_box.height + 14

        Rectangle {
            id: drop_box
            objectName: "DropBox"
            readonly property real min_width: Math.max(hint.implicitWidth, path_row.min_width) + 32
            x: 28
            width: page.box_width
            height: 16 + hint.height + 10 + 32 + 16
            color: "transparent"
            border.width: LockedFilesPageData.dragging ? 2 : 1
            border.color: LockedFilesPageData.dragging ? ThemeData.accent : (page.dark ? "#222C37" : "#E2DDD2")

            Rectangle {
                width: drop_box.width
                height: 1
                color: page.dark ? "#1F2832" : "#E4DFD5"
            }
            Text {
                id: hint
                objectName: "DropHint"
                x: 16
                y: 16
                width: drop_box.width - 32
                text: LockedFilesPageData.dragging ? "Let go to check it."
                                                   : "Type or paste a path, or drop a file or folder anywhere on this page."
                textFormat: Text.PlainText
                font.pixelSize: 13
                color: page.dark ? "#AAB4C0" : "#465260"
                Accessible.role: Accessible.StaticText
                Accessible.name: text
            }
            Item {
                id: path_row
                readonly property real min_width: check_button.width + file_button.width + folder_button.width + 24
                x: 16
                y: hint.y + hint.height + 10
                width: drop_box.width - 32
                height: 32

                Rectangle {
                    id: path_box
                    width: Math.max(path_row.width - check_button.width - file_button.width - folder_button.width - 24, 0)
                    height: 32
                    radius: 8
                    color: page.dark ? "#0E1318" : "#F4F2EC"
                    border.width: 1
                    border.color: path_field.activeFocus ? ThemeData.accent : (page.dark ? "#222C37" : "#E2DDD2")
                    clip: true

                    TextInput {
                        id: path_field
                        objectName: "PathField"
                        Accessible.name: "File or folder"
                        x: 11
                        width: path_box.width - 22
                        height: 32
                        verticalAlignment: TextInput.AlignVCenter
                        clip: true
                        font.pixelSize: 13
                        color: page.dark ? "#ECEFF3" : "#18212C"
                        selectedTextColor: ThemeData.text
                        selectionColor: ThemeData.tint_blue
                        selectByMouse: true
                        cursorDelegate: Rectangle { width: 1; color: path_field.color; visible: path_field.cursorVisible }
                        Component.onCompleted: text = LockedFilesPageData.path
                        // Every change of the text is the page's path, typed or set through
                        // accessibility alike.
                        onTextChanged: if (LockedFilesPageData.path !== text) LockedFilesPageData.path = text
                        Keys.onReturnPressed: LockedFilesPageData.look_up_path(LockedFilesPageData.path)
                        Keys.onEnterPressed: LockedFilesPageData.look_up_path(LockedFilesPageData.path)
                        Connections {
                            target: LockedFilesPageData
                            function onPathChanged() {
                                if (path_field.text !== LockedFilesPageData.path) path_field.text = LockedFilesPageData.path
                            }
                        }
                        Accessible.role: Accessible.EditableText
                        Accessible.editable: true
                        Accessible.readOnly: false
                    }
                    Text {
                        objectName: "PathPlaceholder"
                        visible: LockedFilesPageData.path === ""
                        x: 11
                        height: 32
                        verticalAlignment: Text.AlignVCenter
                        text: LockedFilesPageData.example_path
                        textFormat: Text.PlainText
                        font.pixelSize: 13
                        color: page.dark ? "#8B95A1" : "#5E6772"
                        Accessible.role: Accessible.StaticText
                        Accessible.name: text
                        Accessible.ignored: !visible
                    }
                }
                TextButton {
                    id: check_button
                    objectName: "CheckButton"
                    x: path_box.width + 8
                    primary: true
                    label: LockedFilesPageData.looking ? "Stop" : "Check"
                    onClicked: LockedFilesPageData.looking ? LockedFilesPageData.cancel_lookup()
                                                           : LockedFilesPageData.look_up_path(LockedFilesPageData.path)
                }
                TextButton {
                    id: file_button
                    objectName: "ChooseFileButton"
                    x: check_button.x + check_button.width + 8
                    label: "Choose a file"
                    onClicked: LockedFilesPageData.pick_path(false)
                }
                TextButton {
                    id: folder_button
                    objectName: "ChooseFolderButton"
                    x: file_button.x + file_button.width + 8
                    label: "Choose a folder"
                    onClicked: LockedFilesPageData.pick_path(true)
                }
            }
        }
    }
    Item {
        id: status_cell
        y: top_block.height
        width: page.width
        height: status.visible ? status.implicitHeight + 8 : 0
        Text {
            id: status
            objectName: "LockedStatus"
            visible: LockedFilesPageData.status_text !== ""
            x: 28
            width: Math.max(page.width - 56, 0)
            wrapMode: Text.Wrap
            text: LockedFilesPageData.status_text
            textFormat: Text.PlainText
            font.pixelSize: 13
            color: page.dark ? "#ECEFF3" : "#18212C"
            Accessible.role: Accessible.StaticText
            Accessible.name: text
        }
    }
    StandardScrollView {
        y: status_cell.y + status_cell.height
        width: Math.max(page.width, 50)
        height: Math.max(page.height - y, 50)
        ListView {
            id: holder_list
            objectName: "HolderList"
            boundsBehavior: Flickable.StopAtBounds
            model: LockedFilesPageData.holders
            delegate: HolderRow {
                width: holder_list.width
                pid: model.pid
                name: model.name
                role: model.role
                holds: model.holds
                icon: model.icon
                has_icon: model.has_icon
                initial: model.initial
                actions: model.actions
                onAct: (pid, code) => LockedFilesPageData.holder_action(pid, code)
            }
            Accessible.role: Accessible.List
        }
    }
}
