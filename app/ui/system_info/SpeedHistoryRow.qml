import QtQuick
import Varnoke
import "shares.js" as Shares

// One earlier speed test: when, then its download, upload and delay sharing the rest.
Row {
    id: row
    objectName: "SpeedHistoryRow"
    property string when
    property string download
    property string upload
    property string delay
    readonly property var preferred: [Math.ceil(down_text.implicitWidth), Math.ceil(up_text.implicitWidth),
                                      Math.ceil(delay_text.implicitWidth)]
    // An elided text needs at least its ellipsis, or all of itself when shorter.
    readonly property var minimums: [Math.min(preferred[0], Math.ceil(dots.advanceWidth)),
                                     Math.min(preferred[1], Math.ceil(dots.advanceWidth)),
                                     Math.min(preferred[2], Math.ceil(dots.advanceWidth))]
    readonly property var widths: Shares.equal_shares(width - 190 - spacing, spacing, preferred, minimums)
    height: 24
    spacing: 12
    component Cell: Text {
        height: 24
        verticalAlignment: Text.AlignVCenter
        elide: Text.ElideRight
        textFormat: Text.PlainText
        font.pixelSize: 12
        color: ThemeData.text
        Accessible.role: Accessible.StaticText
        Accessible.name: text
    }
    TextMetrics { id: dots; font.pixelSize: 12; text: "…" }
    Cell { width: 190; text: row.when; color: ThemeData.text_secondary }
    Cell { id: down_text; width: row.widths[0]; text: row.download }
    Cell { id: up_text; width: row.widths[1]; text: row.upload }
    Cell { id: delay_text; width: row.widths[2]; text: row.delay }
}
