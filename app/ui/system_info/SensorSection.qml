import QtQuick
import Varnoke

// One sensor section of the chosen part: a divider, the caption and headline, the bar columns
// with their note, one meter per reading, the meters' note and the footer. Nested lists are
// repeated by count and read by index, so a new row updates the instances in place.
Item {
    id: section
    objectName: "SensorSection"
    property var row: ({})
    property real section_width: 0
    readonly property string caption: row.title ?? ""
    readonly property string headline: row.subtitle ?? ""
    readonly property var cores: row.cores ?? []
    readonly property var meters: row.meters ?? []
    readonly property string meters_note: row.note ?? ""
    readonly property color divider: ColorSchemeData.dark ? "#1F2832" : "#E4DFD5"
    width: section_width
    implicitHeight: blocks.implicitHeight
    height: implicitHeight

    Rectangle {
        width: section.section_width
        height: 1
        color: section.divider
    }
    Column {
        id: blocks
        width: section.section_width
        topPadding: 13
        bottomPadding: 8
        CaptionLabel {
            visible: section.caption !== ""
            width: parent.width
            text: section.caption
            Accessible.ignored: !visible
        }
        Text {
            visible: section.headline !== ""
            width: parent.width
            wrapMode: Text.WordWrap
            text: section.headline
            textFormat: Text.PlainText
            font.pixelSize: 15
            font.weight: 600
            color: ColorSchemeData.dark ? "#ECEFF3" : "#18212C"
            Accessible.role: Accessible.StaticText
            Accessible.name: text
            Accessible.ignored: !visible
        }
        Item {
            objectName: "SensorTopGap"
            visible: section.caption !== "" || section.headline !== ""
            width: parent.width
            height: 8
        }
        Loader {
            active: section.cores.length > 0
            visible: active
            width: parent.width
            height: item ? item.height : 0
            sourceComponent: SensorCard {
                width: section.section_width
                bars: section.cores
                note: section.row.busiest ?? ""
            }
        }
        Text {
            objectName: "BarsNoteBelow"
            visible: section.cores.length > 10
            width: parent.width
            wrapMode: Text.WordWrap
            text: section.row.busiest ?? ""
            textFormat: Text.PlainText
            font.pixelSize: 12
            color: ColorSchemeData.dark ? "#AAB4C0" : "#465260"
            Accessible.role: Accessible.StaticText
            Accessible.name: text
            Accessible.ignored: !visible
        }
        Repeater {
            model: section.meters.length
            SensorMeter {
                required property int index
                row: section.meters[index] ?? ({})
                row_width: section.section_width
                first_in_group: index === 0 && section.cores.length === 0 && section.caption === ""
                                && section.headline === ""
            }
        }
        Item {
            objectName: "MetersNote"
            visible: section.meters_note !== ""
            width: parent.width
            height: visible ? Math.ceil(meters_note_text.implicitHeight) + 11 : 0
            Rectangle {
                visible: section.cores.length > 0 || section.meters.length > 0
                width: parent.width
                height: 1
                color: section.divider
            }
            Text {
                id: meters_note_text
                y: 7
                width: parent.width
                wrapMode: Text.WordWrap
                text: section.meters_note
                textFormat: Text.PlainText
                font.pixelSize: 12
                color: ColorSchemeData.dark ? "#8B95A1" : "#5E6772"
                Accessible.role: Accessible.StaticText
                Accessible.name: text
                Accessible.ignored: !parent.visible
            }
        }
        Loader {
            active: (section.row.status ?? "") !== ""
            visible: active
            width: parent.width
            height: item ? item.height : 0
            sourceComponent: SensorFooter {
                width: section.section_width
                row: section.row
            }
        }
    }
}
