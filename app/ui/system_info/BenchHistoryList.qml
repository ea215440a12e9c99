import QtQuick
import Varnoke

// The EARLIER block of a test panel: a line, the caption and one 24 px row per earlier result.
Column {
    id: list
    objectName: "BenchHistoryList"
    property var rows: []
    visible: rows.length > 0
    Rectangle { width: list.width; height: 1; color: ThemeData.panel_background; Accessible.ignored: true }
    CaptionLabel { width: list.width; height: 30; verticalAlignment: Text.AlignBottom; text: "EARLIER" }
    Item { width: list.width; height: 6 }
    Repeater {
        model: list.rows
        Row {
            width: list.width
            height: 24
            spacing: 12
            Text {
                width: 190
                height: 24
                verticalAlignment: Text.AlignVCenter
                elide: Text.ElideRight
                text: modelData.when
                textFormat: Text.PlainText
                font.pixelSize: 12
                color: ThemeData.text_secondary
                Accessible.role: Accessible.StaticText
                Accessible.name: text
            }
            Text {
                width: list.width - 190 - 12
                height: 24
                verticalAlignment: Text.AlignVCenter
                elide: Text.ElideRight
                text: modelData.text
                textFormat: Text.PlainText
                font.pixelSize: 12
                color: ThemeData.text
                Accessible.role: Accessible.StaticText
                Accessible.name: text
            }
        }
    }
}
