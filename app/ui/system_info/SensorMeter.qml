import QtQuick
import Varnoke

// One reading of a sensor section, 34 px high: its name, then a note in place of the value, the
// value as plain text, or the value with its scale bar and its one-minute trend.
Item {
    id: meter
    objectName: "SensorMeter"
    property var row: ({})
    property bool first_in_group: false
    property real row_width: 0
    readonly property bool has_note: (row.note ?? "") !== ""
    readonly property bool scaled: !has_note && (row.has_stats ?? false)
    readonly property var stats: row.stats ?? ({})
    readonly property color primary: ColorSchemeData.dark ? "#ECEFF3" : "#18212C"
    readonly property color secondary: ColorSchemeData.dark ? "#8B95A1" : "#5E6772"
    readonly property color muted: ColorSchemeData.dark ? "#AAB4C0" : "#465260"
    width: row_width
    height: 34

    // A position on the bar, or NaN when it is not a number (what it places is then hidden).
    function position(value) {
        const v = Number(value)
        return isFinite(v) ? v : NaN
    }

    Rectangle {
        visible: !meter.first_in_group
        width: meter.row_width
        height: 1
        color: ColorSchemeData.dark ? "#1F2832" : "#E4DFD5"
    }
    Text {
        width: 96
        height: 34
        verticalAlignment: Text.AlignVCenter
        elide: Text.ElideRight
        text: meter.row.label ?? ""
        textFormat: Text.PlainText
        font.pixelSize: 12
        color: meter.has_note ? meter.secondary : meter.muted
        Accessible.role: Accessible.StaticText
        Accessible.name: text
    }
    Text {
        objectName: meter.has_note ? "MeterNote" : "MeterValue"
        visible: !meter.scaled
        x: 106
        width: Math.max(meter.row_width - 106, 0)
        height: 34
        verticalAlignment: Text.AlignVCenter
        elide: Text.ElideRight
        text: meter.has_note ? meter.row.note : (meter.row.now ?? "")
        textFormat: Text.PlainText
        font.pixelSize: 12
        color: meter.has_note ? meter.secondary : meter.primary
        Accessible.role: Accessible.StaticText
        Accessible.name: text
        Accessible.ignored: !visible
    }
    Loader {
        active: meter.scaled
        x: 106
        width: Math.max(meter.row_width - 106, 0)
        height: 34
        sourceComponent: Item {
            Text {
                objectName: "MeterBoldValue"
                width: 78
                height: 34
                verticalAlignment: Text.AlignVCenter
                elide: Text.ElideRight
                text: meter.row.now ?? ""
                textFormat: Text.PlainText
                font.pixelSize: 14
                font.weight: 600
                color: meter.row.level === 3 ? (ColorSchemeData.dark ? "#EF7070" : "#C83737")
                     : meter.row.level === 2 ? (ColorSchemeData.dark ? "#E0B050" : "#8F5D00") : meter.primary
                Accessible.role: Accessible.StaticText
                Accessible.name: text
            }
            Item {
                id: bar
                objectName: "ScaleBar"
                readonly property real w: Math.max(parent.width - 78 - 10 - 10 - 64, 0)
                readonly property bool wide: w >= 150
                readonly property real now_at: meter.position(meter.stats.now_pos)
                readonly property real band_from: meter.position(meter.stats.min_pos)
                readonly property real band_to: meter.position(meter.stats.max_pos)
                readonly property real warn_from: meter.position(meter.stats.mark_pos)
                x: 88
                y: 4
                width: w
                height: 26
                Rectangle {
                    y: 6
                    width: bar.w
                    height: 4
                    radius: 2
                    color: ColorSchemeData.dark ? "#222C37" : "#E7E3D9"
                }
                Rectangle {
                    objectName: "ScaleWarnZone"
                    visible: bar.warn_from >= 0
                    x: visible ? bar.warn_from * bar.w : 0
                    y: 6
                    width: visible ? (1 - bar.warn_from) * bar.w : 0
                    height: 4
                    radius: 2
                    color: ColorSchemeData.dark ? "#C98500" : "#EDA100"
                    opacity: 0.35
                }
                Rectangle {
                    objectName: "ScaleBand"
                    visible: isFinite(bar.band_from) && isFinite(bar.band_to)
                    x: visible ? bar.band_from * bar.w : 0
                    y: 6
                    width: visible ? Math.max(2, (bar.band_to - bar.band_from) * bar.w) : 0
                    height: 4
                    radius: 2
                    color: meter.secondary
                    opacity: 0.7
                }
                Rectangle {
                    objectName: "ScaleMarker"
                    visible: isFinite(bar.now_at)
                    x: visible ? Math.max(-2, Math.min(bar.w - 12, bar.now_at * bar.w - 7)) : 0
                    y: 1
                    width: 14
                    height: 14
                    radius: 7
                    color: ColorSchemeData.dark ? "#0E1318" : "#F4F2EC"
                    Rectangle {
                        x: 2
                        y: 2
                        width: 10
                        height: 10
                        radius: 5
                        color: meter.primary
                    }
                }
                Text {
                    objectName: "ScaleLowText"
                    y: 14
                    width: Math.max(bar.w / 2 - 3, 0)
                    elide: Text.ElideRight
                    text: bar.wide ? (meter.stats.lowest_text ?? "") : (meter.stats.min_text ?? "")
                    textFormat: Text.PlainText
                    font.pixelSize: 10
                    color: meter.secondary
                    Accessible.role: Accessible.StaticText
                    Accessible.name: text
                }
                Text {
                    objectName: "ScaleHighText"
                    x: bar.w / 2 + 3
                    y: 14
                    width: Math.max(bar.w / 2 - 3, 0)
                    horizontalAlignment: Text.AlignRight
                    elide: Text.ElideRight
                    text: bar.wide ? (meter.stats.highest_text ?? "") : (meter.stats.max_text ?? "")
                    textFormat: Text.PlainText
                    font.pixelSize: 10
                    color: meter.secondary
                    Accessible.role: Accessible.StaticText
                    Accessible.name: text
                }
            }
            Item {
                objectName: "MeterTrendCell"
                x: parent.width - 64
                width: 64
                height: 34
                Image {
                    objectName: "MeterTrend"
                    visible: meter.row.has_graph ?? false
                    y: 8
                    width: 64
                    height: 18
                    fillMode: Image.Stretch
                    source: visible ? (meter.row.graph ?? "") : ""
                    cache: false
                    Accessible.role: Accessible.Graphic
                    Accessible.ignored: !visible
                }
            }
        }
    }
}
