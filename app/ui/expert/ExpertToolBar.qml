import QtQuick
import Varnoke

// The expert view's tools, left to right: the filter, the window picker, the pane's buttons and
// its note, which takes the rest of the row and wraps.
Item {
    id: bar
    objectName: "ExpertToolBar"
    readonly property bool has_tools: ExpertViewData.filtered || ExpertViewData.idle || buttons.count > 0
                                      || ExpertViewData.summary !== ""
    implicitHeight: Math.max(ExpertViewData.filtered ? 28 : 0,
                             ExpertViewData.idle || buttons.count > 0 ? 30 : 0, note.implicitHeight)

    Row {
        id: cells
        spacing: 8
        Loader {
            active: ExpertViewData.filtered
            visible: active
            width: active ? 220 : 0
            height: 28
            sourceComponent: FilterBar { onEdited: (text) => ExpertViewData.expert_filter_changed(text) }
        }
        Loader {
            active: ExpertViewData.idle
            visible: active
            width: item ? item.width : 0
            height: 30
            sourceComponent: WindowPickerButton { onPicked: ExpertViewData.pick_window() }
        }
        Repeater {
            id: buttons
            model: ExpertViewData.buttons
            TextButton {
                height: 30
                label: model.label
                primary: model.suggested
                onClicked: ExpertViewData.expert_command(model.code)
            }
        }
    }
    Text {
        id: note
        objectName: "ExpertNote"
        x: cells.width > 0 ? cells.width + 8 : 0
        width: Math.max(0, bar.width - x)
        height: Math.max(bar.height, implicitHeight)
        text: ExpertViewData.summary
        textFormat: Text.PlainText
        wrapMode: Text.Wrap
        font.pixelSize: 12
        color: ThemeData.text_secondary
        verticalAlignment: Text.AlignVCenter
        Accessible.role: Accessible.StaticText
        Accessible.name: text
        Accessible.ignored: text === ""
    }
}
