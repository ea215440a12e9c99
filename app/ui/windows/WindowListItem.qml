import QtQuick
import Varnoke

// One row of the Windows page: a group heading (kind 0), a window line (kind 1) or the
// selected window's details with its actions and the outcome of the last one (kind 2).
Item {
    id: entry
    objectName: "WindowListItem"
    property var row
    signal clicked()
    signal action_chosen(int code)

    readonly property bool dark: ColorSchemeData.dark
    readonly property int kind: row ? row.kind : -1
    height: kind === 0 ? 38 : kind === 1 ? 48 : kind === 2 ? details.y + details.implicitHeight : 0

    Text {
        objectName: "WindowGroupHeading"
        visible: entry.kind === 0
        x: 28
        y: 38 - implicitHeight - 7
        text: entry.kind === 0 ? entry.row.title : ""
        textFormat: Text.PlainText
        font.pixelSize: 12
        font.weight: Font.DemiBold
        color: entry.dark ? "#AAB4C0" : "#465260"
        Accessible.role: Accessible.StaticText
        Accessible.name: text
        Accessible.ignored: !visible
    }

    Item {
        id: line
        objectName: "WindowLine"
        visible: entry.kind === 1
        width: entry.width
        height: 48
        readonly property bool selected: entry.kind === 1 && entry.row.selected
        readonly property bool dimmed: entry.kind === 1 && entry.row.minimised_or_hidden
        Accessible.role: Accessible.ListItem
        Accessible.name: entry.kind === 1 ? entry.row.title + ". " + entry.row.subtitle : ""
        Accessible.selectable: true
        Accessible.selected: selected
        Accessible.ignored: !visible
        Accessible.onPressAction: entry.clicked()
        Rectangle {
            id: background
            x: 12
            y: 1
            width: line.width - 24
            height: 46
            radius: 7
            color: line.selected ? (entry.dark ? "#1E2935" : "#E2E8EF")
                 : touch.containsMouse ? (entry.dark ? "#1A222B" : "#EBE7DE") : "transparent"
            FocusRingArea {
                anchors.fill: parent
                ring_radius: 7
                onActivated: entry.clicked()
            }
        }
        Item {
            x: 28
            y: 14
            width: 20
            height: 20
            opacity: line.dimmed ? 0.6 : 1.0
            RowIcon {
                anchors.fill: parent
                source: entry.kind !== 1 || !entry.row.has_icon ? ""
                        : entry.row.icon.startsWith("image:") ? entry.row.icon : "image://icons/" + entry.row.icon
                has_icon: entry.kind === 1 && entry.row.has_icon
                initial: entry.kind === 1 ? entry.row.initial : ""
            }
        }
        Column {
            id: texts
            x: 28 + 20 + 12
            width: Math.max(pills.x - (pills.width > 0 ? 12 : 0) - x, 0)
            y: (48 - implicitHeight) / 2
            spacing: 1
            Text {
                objectName: "WindowTitle"
                width: texts.width
                elide: Text.ElideRight
                text: entry.kind === 1 ? entry.row.title : ""
                textFormat: Text.PlainText
                font.pixelSize: 13
                font.weight: line.dimmed ? Font.Normal : Font.DemiBold
                color: line.dimmed ? (entry.dark ? "#AAB4C0" : "#465260") : (entry.dark ? "#ECEFF3" : "#18212C")
                Accessible.role: Accessible.StaticText
                Accessible.name: text
                Accessible.ignored: !line.visible
            }
            Text {
                width: texts.width
                elide: Text.ElideRight
                text: entry.kind === 1 ? entry.row.subtitle : ""
                textFormat: Text.PlainText
                font.pixelSize: 12
                color: entry.dark ? "#8B95A1" : "#5E6772"
                Accessible.role: Accessible.StaticText
                Accessible.name: text
                Accessible.ignored: !line.visible
            }
        }
        Row {
            id: pills
            x: line.width - 28 - width
            spacing: 12
            Repeater {
                model: entry.kind === 1 ? [[entry.row.badge1, entry.row.badge1_alert], [entry.row.badge2, entry.row.badge2_alert]]
                                       : []
                Rectangle {
                    objectName: "WindowBadge"
                    visible: modelData[0] !== ""
                    y: 15
                    width: visible ? word.implicitWidth + 14 : 0
                    height: 18
                    radius: 3
                    color: "transparent"
                    border.width: 1
                    border.color: word.color
                    Text {
                        id: word
                        anchors.centerIn: parent
                        text: modelData[0]
                        textFormat: Text.PlainText
                        font.pixelSize: 11
                        color: modelData[1] ? (entry.dark ? "#E0B050" : "#8F5D00") : ThemeData.accent
                    }
                }
            }
        }
        MouseArea {
            id: touch
            anchors.fill: parent
            hoverEnabled: true
            cursorShape: Qt.PointingHandCursor
            onClicked: entry.clicked()
        }
    }

    // The details, stacked by hand: the 8 px after the summary stays when there is no action.
    Item {
        id: details
        objectName: "WindowDetails"
        visible: entry.kind === 2
        x: 72
        y: 2
        width: Math.max(entry.width - 100, 0)
        implicitHeight: (message.active ? message.y + message.height : actions_row.y + actions_row.height) + 12
        Text {
            id: summary
            objectName: "WindowSummary"
            width: details.width
            text: WindowsPageData.window_detail
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            font.pixelSize: 12
            color: entry.dark ? "#AAB4C0" : "#465260"
            Accessible.role: Accessible.StaticText
            Accessible.name: text
            Accessible.ignored: !details.visible
        }
        Row {
            id: actions_row
            y: summary.height + 8
            spacing: 8
            height: action_buttons.count > 0 ? 30 : 0
            Repeater {
                id: action_buttons
                model: entry.kind === 2 ? WindowsPageData.actions : null
                TextButton {
                    objectName: "WindowActionButton"
                    height: 30
                    label: model.label
                    primary: model.suggested
                    onClicked: entry.action_chosen(model.code)
                }
            }
        }
        Loader {
            id: message
            active: entry.kind === 2 && WindowsPageData.action_message !== ""
            visible: active
            y: actions_row.y + actions_row.height + 8
            width: details.width
            sourceComponent: Text {
                objectName: "WindowActionMessage"
                width: details.width
                text: WindowsPageData.action_message
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                font.pixelSize: 12
                color: WindowsPageData.action_failed ? (entry.dark ? "#E0B050" : "#8F5D00")
                                                     : (entry.dark ? "#AAB4C0" : "#465260")
                Accessible.role: Accessible.StaticText
                Accessible.name: text
            }
        }
    }
}
