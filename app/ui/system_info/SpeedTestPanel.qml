import QtQuick
import Varnoke

// The SPEED TEST panel: start the internet speed test, follow it, read its latest result above
// the earlier ones.
Item {
    id: panel
    objectName: "SpeedTestPanel"
    implicitHeight: stack.implicitHeight + 30
    Rectangle { width: panel.width; height: 1; color: ThemeData.panel_background; Accessible.ignored: true }
    Column {
        id: stack
        y: 15
        width: panel.width
        spacing: 12
        Column {
            objectName: "SpeedStartBlock"
            visible: !SpeedTestPageData.test_running && !SpeedTestPageData.has_result
            width: panel.width
            spacing: 12
            Text {
                width: panel.width
                wrapMode: Text.WordWrap
                text: SpeedTestPageData.duration_text
                textFormat: Text.PlainText
                font.pixelSize: 13
                color: ThemeData.text_secondary
                Accessible.role: Accessible.StaticText
                Accessible.name: text
            }
            TextButton {
                height: 30
                primary: true
                label: SpeedTestPageData.start_text
                onClicked: SpeedTestPageData.speed_start_clicked()
            }
        }
        Loader {
            active: SpeedTestPageData.test_running
            visible: active
            width: panel.width
            sourceComponent: SpeedTestRunning { width: panel.width }
        }
        Text {
            objectName: "SpeedMessageLine"
            visible: !SpeedTestPageData.test_running && SpeedTestPageData.latest_summary !== ""
            width: panel.width
            wrapMode: Text.WordWrap
            text: SpeedTestPageData.latest_summary
            textFormat: Text.PlainText
            font.pixelSize: 13
            color: ThemeData.text_secondary
            Accessible.role: Accessible.StaticText
            Accessible.name: text
        }
        Loader {
            active: !SpeedTestPageData.test_running && SpeedTestPageData.has_result
            visible: active
            width: panel.width
            sourceComponent: SpeedResultBlock { width: panel.width }
        }
        SpeedHistoryList { width: panel.width }
    }
}
