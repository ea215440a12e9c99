import QtQuick
import Varnoke

// A sensor section's bar columns (one per core), each with its label, and the note beside them
// while there are at most ten.
Item {
    id: card
    objectName: "SensorCard"
    property var bars: []
    property string note
    readonly property int count: bars ? bars.length : 0
    readonly property real bar_width: count > 10 ? 5 : 9
    readonly property real bar_spacing: count > 10 ? 4 : 8
    readonly property bool show_note: count < 11
    implicitHeight: Math.max(columns.implicitHeight, show_note ? note_text.implicitHeight + 8 : 0) + 6
    height: implicitHeight

    // A fill as a share of the 40 px track: held to 0..1, a value that is not a number counts as 0.
    function share(value) {
        const v = Number(value)
        return isFinite(v) ? Math.min(Math.max(v, 0), 1) : 0
    }

    Row {
        id: columns
        spacing: card.bar_spacing
        Repeater {
            model: card.count
            Column {
                id: column
                objectName: "SensorBarColumn"
                required property int index
                readonly property var bar: card.bars[index] ?? ({})
                readonly property bool two: bar.has_second_value ?? false
                readonly property real bars_width: two ? 2 * card.bar_width + 3 : card.bar_width
                width: Math.max(bars_width, Math.ceil(label.implicitWidth))
                spacing: 3
                Item {
                    width: column.width
                    height: 40
                    Repeater {
                        model: column.two ? 2 : 1
                        Rectangle {
                            objectName: "SensorBarTrack"
                            required property int index
                            x: (column.width - column.bars_width) / 2 + index * (card.bar_width + 3)
                            width: card.bar_width
                            height: 40
                            radius: 3
                            color: ColorSchemeData.dark ? "#222C37" : "#E7E3D9"
                            Rectangle {
                                objectName: "SensorBarFill"
                                readonly property real share: card.share(index === 0 ? column.bar.value : column.bar.second_value)
                                width: card.bar_width
                                height: Math.max(share * 40, 2)
                                y: 40 - height
                                radius: 3
                                color: ThemeData.accent
                            }
                        }
                    }
                }
                Text {
                    id: label
                    width: column.width
                    horizontalAlignment: Text.AlignHCenter
                    text: column.bar.label ?? ""
                    textFormat: Text.PlainText
                    font.pixelSize: 10
                    color: ColorSchemeData.dark ? "#8B95A1" : "#5E6772"
                    Accessible.role: Accessible.StaticText
                    Accessible.name: text
                }
            }
        }
    }
    Text {
        id: note_text
        objectName: "BarsNoteBeside"
        visible: card.show_note
        x: columns.width + 16
        y: Math.max(card.height - 6 - 8 - height, 0)
        width: Math.max(card.width - x, 0)
        wrapMode: Text.WordWrap
        text: card.note
        textFormat: Text.PlainText
        font.pixelSize: 12
        color: ColorSchemeData.dark ? "#AAB4C0" : "#465260"
        Accessible.role: Accessible.StaticText
        Accessible.name: text
        Accessible.ignored: !visible || text === ""
    }
}
