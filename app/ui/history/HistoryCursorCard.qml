import QtQuick
import Varnoke

// The card beside the look-back cursor: the moment with its figure, then one line per share.
// It stands 14 px right of the cursor, or left of it when it would not fit.
Rectangle {
    id: card
    objectName: "HistoryCursorCard"
    property string title
    property var lines: null
    property real cursor_x: 0
    property real area_width: 0
    // The card's x for a cursor at cursor in an area that wide.
    function card_x(cursor, area) {
        if (cursor + 14 + 228 <= area)
            return cursor + 14
        return Math.max(cursor - 14 - 228, 0)
    }
    x: card_x(cursor_x, area_width)
    y: 10
    width: 228
    height: column.height + 16
    radius: 4
    color: ThemeData.window_background
    border.width: 1
    border.color: ThemeData.border

    Column {
        id: column
        x: 12
        y: 8
        width: 204
        Text {
            width: 204
            elide: Text.ElideRight
            text: card.title
            textFormat: Text.PlainText
            font.pixelSize: 12
            font.weight: Font.DemiBold
            color: ThemeData.text
            Accessible.role: Accessible.StaticText
            Accessible.name: text
        }
        Item { width: 204; height: 4 }
        Repeater {
            model: card.lines
            delegate: HistoryCursorLine {
                required property var model
                label: model.name
                value: model.value
                category: model.category
            }
        }
    }
}
