import QtQuick
import Varnoke

// The summary's part cards under one divider, touching each other, none under 46 px.
Item {
    id: frame
    objectName: "PartOverviewFrame"
    property var model
    signal part_chosen(string key)
    implicitHeight: cards.implicitHeight + 8
    height: implicitHeight

    Rectangle {
        width: frame.width
        height: 1
        color: ColorSchemeData.dark ? "#1F2832" : "#E4DFD5"
    }
    Column {
        id: cards
        y: 4
        width: frame.width
        Repeater {
            model: frame.model
            PartOverview {
                required property int index
                required property var model
                row: model
                is_first: index === 0
                row_width: frame.width
                height: Math.max(implicitHeight, 46)
                onClicked: frame.part_chosen(model.key)
            }
        }
    }
}
