import QtQuick
import Varnoke

// The System info page's title, and under it the sensors' verdict pill and sentence.
Item {
    id: head
    objectName: "SystemInfoHeader"
    readonly property bool has_pill: SummaryPageData.sensors_detail !== ""
    implicitHeight: column.height + 44
    height: implicitHeight

    Column {
        id: column
        x: 28
        y: 26
        width: Math.max(head.width - 56, Math.ceil(title.implicitWidth))
        spacing: 4
        Text {
            id: title
            width: column.width
            text: "System info"
            textFormat: Text.PlainText
            font.family: "Segoe UI Variable Display"
            font.pixelSize: 28
            font.weight: 600
            color: ColorSchemeData.dark ? "#ECEFF3" : "#18212C"
            Accessible.role: Accessible.StaticText
            Accessible.name: text
        }
        Item {
            id: subtitle_row
            width: column.width
            height: Math.max(head.has_pill ? 22 : 0, Math.ceil(sentence.implicitHeight))
            Loader {
                id: pill
                active: head.has_pill
                width: active && item ? Math.min(item.implicitWidth, subtitle_row.width) : 0
                height: subtitle_row.height
                sourceComponent: Item {
                    implicitWidth: line.implicitWidth
                    StatusLine {
                        id: line
                        y: Math.max((subtitle_row.height - 22) / 2, 0)
                        width: parent.width
                        text: SummaryPageData.sensors_detail
                        level: SummaryPageData.sensors_state
                    }
                }
            }
            Text {
                id: sentence
                objectName: "SystemInfoSentence"
                x: head.has_pill ? pill.width + 8 : 0
                width: Math.max(subtitle_row.width - x, 0)
                height: subtitle_row.height
                verticalAlignment: Text.AlignVCenter
                elide: Text.ElideRight
                text: SummaryPageData.sensors_text !== "" ? SummaryPageData.sensors_text
                                                          : "What this PC is made of, and how each part is doing."
                textFormat: Text.PlainText
                font.pixelSize: 14
                color: ColorSchemeData.dark ? "#AAB4C0" : "#465260"
                Accessible.role: Accessible.StaticText
                Accessible.name: text
            }
        }
    }
}
