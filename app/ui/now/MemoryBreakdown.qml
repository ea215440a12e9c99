import QtQuick
import Varnoke

// What the memory holds: the bar of the drawn apps, everything else and the free part, then the
// figures from Windows and the advice at the right.
Item {
    id: block
    objectName: "MemoryBreakdown"
    property var segments: null
    property var figures: null
    property string verdict
    property string title
    implicitHeight: 44 + figures_row.height

    Item {
        objectName: "MemoryBar"
        width: block.width
        height: 28
        Accessible.role: Accessible.StaticText
        Accessible.name: block.title
        Repeater {
            model: block.segments
            delegate: BarSegment {
                required property var model
                x: model.x
                width: model.width
                label: model.label
                kind: model.kind
                dark_text: model.dark_text
            }
        }
    }
    Item {
        id: figures_row
        y: 44
        width: block.width
        height: Math.max(figures_list.implicitHeight, verdict_text.implicitHeight)
        Row {
            id: figures_list
            spacing: 28
            Repeater {
                model: block.figures
                delegate: MemoryFigure {
                    required property var model
                    label: model.label
                    value: model.value
                    note: model.note
                }
            }
        }
        Text {
            id: verdict_text
            x: figures_list.width + 28
            width: Math.max(block.width - x, 0)
            horizontalAlignment: Text.AlignRight
            elide: Text.ElideRight
            text: block.verdict
            textFormat: Text.PlainText
            font.pixelSize: 12
            color: ThemeData.dark ? "#aab4c0" : "#465260"
            Accessible.role: Accessible.StaticText
            Accessible.name: text
        }
    }
}
