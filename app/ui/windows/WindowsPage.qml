import QtQuick
import Varnoke

// The Windows page below its header: the counts and the hidden-windows switch, a divider, and
// the grouped list of windows with the selected one's details.
Item {
    id: page
    objectName: "WindowsPage"
    readonly property bool dark: ColorSchemeData.dark

    Item {
        id: summary_bar
        width: page.width
        height: Math.max(counts.implicitHeight, hidden_label.implicitHeight, 20) + 10
        Text {
            id: counts
            objectName: "WindowCounts"
            x: 28
            width: Math.max(hidden_label.x - 12 - x, 0)
            height: summary_bar.height - 10
            verticalAlignment: Text.AlignVCenter
            elide: Text.ElideRight
            text: WindowsPageData.counts_text
            textFormat: Text.PlainText
            font.pixelSize: 13
            color: page.dark ? "#AAB4C0" : "#465260"
            Accessible.role: Accessible.StaticText
            Accessible.name: text
        }
        Text {
            id: hidden_label
            objectName: "HiddenWindowsLabel"
            x: switch_cell.x - 12 - width
            width: Math.ceil(implicitWidth)
            height: summary_bar.height - 10
            verticalAlignment: Text.AlignVCenter
            text: WindowsPageData.hidden_label
            textFormat: Text.PlainText
            font.pixelSize: 13
            color: page.dark ? "#AAB4C0" : "#465260"
            Accessible.role: Accessible.StaticText
            Accessible.name: text
        }
        Item {
            id: switch_cell
            x: page.width - 28 - 38
            width: 38
            height: summary_bar.height - 10
            ToggleSwitch {
                id: hidden_switch
                objectName: "HiddenWindowsSwitch"
                y: Math.max(switch_cell.height - 20, 0) / 2
                label: "Show hidden windows"
                onToggled: (on) => {
                    WindowsPageData.show_hidden = on
                    WindowsPageData.show_hidden_changed(on)
                }
            }
            Binding { target: hidden_switch; property: "checked"; value: WindowsPageData.show_hidden }
        }
    }
    Rectangle {
        x: 24
        y: summary_bar.height
        width: Math.max(page.width - 48, 0)
        height: 1
        color: page.dark ? "#1F2832" : "#E4DFD5"
    }
    StandardScrollView {
        y: summary_bar.height + 1
        width: Math.max(page.width, 50)
        height: Math.max(page.height - y, 50)
        ListView {
            id: list
            objectName: "WindowList"
            model: WindowsPageData.windows
            boundsBehavior: Flickable.StopAtBounds
            Accessible.role: Accessible.List
            delegate: WindowListItem {
                width: list.width
                row: model
                onClicked: WindowsPageData.window_selected(model.key)
                onAction_chosen: (code) => WindowsPageData.window_action(code)
            }
        }
    }
}
