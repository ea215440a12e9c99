import QtQuick
import Varnoke

// One block of what the chosen part is: a rule, an optional caption and headline, then one
// line per fact with its label, value (an amber dot before a flagged one) and note.
Item {
    id: block
    objectName: "PartFacts"
    property var section: ({})
    property real block_width: 0
    readonly property string caption: section.title ?? ""
    readonly property string headline: section.subtitle ?? ""
    readonly property var rows: section.rows ?? []
    readonly property color primary: ColorSchemeData.dark ? "#ECEFF3" : "#18212C"
    readonly property color muted: ColorSchemeData.dark ? "#AAB4C0" : "#465260"
    width: block_width
    implicitHeight: lines.implicitHeight + 32
    height: implicitHeight

    Rectangle {
        width: block.block_width
        height: 1
        color: ColorSchemeData.dark ? "#1F2832" : "#E4DFD5"
    }
    Column {
        id: lines
        y: 14
        width: block.block_width
        spacing: 10
        Column {
            visible: block.caption !== "" || block.headline !== ""
            width: parent.width
            spacing: 2
            Text {
                visible: block.caption !== ""
                width: parent.width
                clip: true
                // Upper-cased with the full Unicode mapping: "größe" reads "GRÖSSE".
                text: block.caption.toUpperCase()
                textFormat: Text.PlainText
                font.pixelSize: 11
                font.weight: 700
                font.letterSpacing: 0.9
                color: block.muted
                Accessible.role: Accessible.StaticText
                Accessible.name: text
                Accessible.ignored: !visible
            }
            Text {
                visible: block.headline !== ""
                width: parent.width
                wrapMode: Text.WordWrap
                text: block.headline
                textFormat: Text.PlainText
                font.pixelSize: 15
                font.weight: 600
                color: block.primary
                Accessible.role: Accessible.StaticText
                Accessible.name: text
                Accessible.ignored: !visible
            }
        }
        Repeater {
            model: block.rows.length
            Item {
                id: line
                objectName: "PartFactLine"
                required property int index
                readonly property var fact: block.rows[index] ?? ({})
                readonly property bool flagged: (fact.tone ?? 0) === 2
                width: block.block_width
                height: Math.max(label.implicitHeight, value_column.implicitHeight)
                Text {
                    id: label
                    width: 112
                    wrapMode: Text.WordWrap
                    text: line.fact.label ?? ""
                    textFormat: Text.PlainText
                    font.pixelSize: 12
                    color: ColorSchemeData.dark ? "#8B95A1" : "#5E6772"
                    Accessible.role: Accessible.StaticText
                    Accessible.name: text
                }
                Column {
                    id: value_column
                    x: 126
                    width: Math.max(line.width - 126, 0)
                    spacing: 2
                    Item {
                        width: parent.width
                        height: Math.max(line.flagged ? 7 : 0, value.implicitHeight)
                        Rectangle {
                            objectName: "PartFactDot"
                            visible: line.flagged
                            y: Math.max((parent.height - 7) / 2, 0)
                            width: 7
                            height: 7
                            radius: 3.5
                            color: ColorSchemeData.dark ? "#E0B050" : "#8F5D00"
                        }
                        Text {
                            id: value
                            x: line.flagged ? 14 : 0
                            width: Math.max(parent.width - x, 0)
                            wrapMode: Text.WordWrap
                            text: line.fact.value ?? ""
                            textFormat: Text.PlainText
                            font.pixelSize: 13
                            color: block.primary
                            Accessible.role: Accessible.StaticText
                            Accessible.name: text
                        }
                    }
                    Text {
                        visible: (line.fact.note ?? "") !== ""
                        width: parent.width
                        wrapMode: Text.WordWrap
                        text: line.fact.note ?? ""
                        textFormat: Text.PlainText
                        font.pixelSize: 12
                        color: block.muted
                        Accessible.role: Accessible.StaticText
                        Accessible.name: text
                        Accessible.ignored: !visible
                    }
                }
            }
        }
    }
}
