import QtQuick
import Varnoke
import "shares.js" as Shares

// A test's latest result: its tiles sharing the width, its notes and the footnote.
Column {
    id: block
    objectName: "BenchResultBlock"
    property var view: ({})
    spacing: 12
    Row {
        id: tiles
        property var minimums: []
        readonly property var widths: Shares.equal_shares(block.width, spacing, minimums, minimums)
        spacing: 16
        function measure() {
            var m = []
            for (var i = 0; i < repeater.count; ++i)
                m.push(repeater.itemAt(i) ? repeater.itemAt(i).min_width : 0)
            minimums = m
        }
        Repeater {
            id: repeater
            model: block.view.tiles || []
            BenchTileView {
                width: tiles.widths[model.index] || 0
                label: modelData.label
                value: modelData.value
                unit: modelData.unit
                note: modelData.note
                onMin_widthChanged: tiles.measure()
                Component.onCompleted: tiles.measure()
            }
        }
    }
    BenchNoteList {
        width: block.width
        notes: block.view.notes || []
        visible: notes.length > 0
    }
    Text {
        objectName: "BenchFootnote"
        visible: text !== ""
        width: block.width
        wrapMode: Text.WordWrap
        text: block.view.spare_text || ""
        textFormat: Text.PlainText
        font.pixelSize: 12
        color: ThemeData.text_muted
        Accessible.role: Accessible.StaticText
        Accessible.name: text
    }
}
