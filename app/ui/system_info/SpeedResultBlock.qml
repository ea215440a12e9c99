import QtQuick
import Varnoke
import "shares.js" as Shares

// The latest speed test: when, Start again, the download, upload and delay tiles, the verdicts
// and where it was measured.
Column {
    id: block
    objectName: "SpeedResultBlock"
    spacing: 12
    Item {
        width: block.width
        height: 30
        Text {
            width: parent.width - start.width - 12
            height: 30
            verticalAlignment: Text.AlignVCenter
            elide: Text.ElideRight
            text: SpeedTestPageData.latest_text
            textFormat: Text.PlainText
            font.pixelSize: 13
            color: ThemeData.text_secondary
            Accessible.role: Accessible.StaticText
            Accessible.name: text
        }
        TextButton {
            id: start
            anchors.right: parent.right
            height: 30
            primary: true
            label: SpeedTestPageData.start_text
            onClicked: SpeedTestPageData.speed_start_clicked()
        }
    }
    Row {
        id: tiles
        readonly property var minimums: [download.min_width, upload.min_width, delay.min_width]
        readonly property var widths: Shares.equal_shares(block.width, spacing, minimums, minimums)
        spacing: 16
        height: Math.max(download.implicitHeight, upload.implicitHeight, delay.implicitHeight)
        SpeedResultTile {
            id: download
            width: tiles.widths[0]
            caption: "DOWNLOAD, AVERAGE"
            value_text: SpeedTestPageData.download_value
            unit_text: SpeedTestPageData.download_detail
            note_text: SpeedTestPageData.download_range
            trend_image: SpeedTestPageData.download_chart
        }
        SpeedResultTile {
            id: upload
            width: tiles.widths[1]
            caption: "UPLOAD, AVERAGE"
            value_text: SpeedTestPageData.upload_value
            unit_text: SpeedTestPageData.upload_detail
            note_text: SpeedTestPageData.upload_range
            trend_image: SpeedTestPageData.upload_chart
        }
        SpeedResultTile {
            id: delay
            width: tiles.widths[2]
            caption: "DELAY, AVERAGE"
            value_text: SpeedTestPageData.delay_value
            unit_text: SpeedTestPageData.delay_value !== "" ? "ms" : ""
            note_text: SpeedTestPageData.delay_note
        }
    }
    SpeedVerdictList {
        width: block.width
        model: SpeedTestPageData.notes
        visible: count > 0
    }
    Text {
        width: block.width
        wrapMode: Text.WordWrap
        text: SpeedTestPageData.servers_text
        textFormat: Text.PlainText
        font.pixelSize: 12
        color: ThemeData.text_muted
        Accessible.role: Accessible.StaticText
        Accessible.name: text
    }
}
