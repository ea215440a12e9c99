import QtQuick
import Varnoke

// The memory, drive or stress test panel: what the test does, its option, Start, the running
// test, the notice, the latest result and the earlier ones.
Item {
    id: panel
    objectName: "BenchPanel"
    property string kind
    property var view: ({})
    readonly property bool running: view.running === true
    implicitHeight: stack.implicitHeight + 30
    Rectangle { width: panel.width; height: 1; color: ThemeData.panel_background; Accessible.ignored: true }
    Column {
        id: stack
        y: 15
        width: panel.width
        spacing: 12
        Text {
            objectName: "BenchDescription"
            visible: !panel.running && panel.view.has_result !== true
            width: panel.width
            wrapMode: Text.WordWrap
            text: panel.view.description || ""
            textFormat: Text.PlainText
            font.pixelSize: 13
            color: ThemeData.text_secondary
            Accessible.role: Accessible.StaticText
            Accessible.name: text
        }
        Row {
            objectName: "BenchOptionRow"
            visible: !panel.running && (panel.view.options || []).length > 0
            width: panel.width
            height: 30
            spacing: 8
            Text {
                height: 30
                verticalAlignment: Text.AlignVCenter
                text: panel.view.option_label || ""
                textFormat: Text.PlainText
                font.pixelSize: 13
                color: ThemeData.text_secondary
                Accessible.role: Accessible.StaticText
                Accessible.name: text
            }
            TabStrip {
                tabs: panel.view.options || []
                Binding on current_index { value: panel.view.selected || 0 }
                onTab_chosen: (index) => MemorySpeedPageData.test_option_chosen(panel.kind, index)
            }
        }
        Item {
            objectName: "BenchStartRow"
            visible: !panel.running
            width: panel.width
            height: 30
            Text {
                width: parent.width - start.width - 12
                height: 30
                verticalAlignment: Text.AlignVCenter
                elide: Text.ElideRight
                text: panel.view.has_result === true ? (panel.view.latest || "") : ""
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
                label: panel.view.start_text || ""
                onClicked: MemorySpeedPageData.test_start_clicked(panel.kind)
            }
        }
        Loader {
            active: panel.running
            visible: active
            width: panel.width
            sourceComponent: BenchRunning { width: panel.width; kind: panel.kind; view: panel.view }
        }
        Text {
            objectName: "BenchNotice"
            visible: !panel.running && (panel.view.notice || "") !== ""
            width: panel.width
            wrapMode: Text.WordWrap
            text: panel.view.notice || ""
            textFormat: Text.PlainText
            font.pixelSize: 13
            color: ThemeData.text_secondary
            Accessible.role: Accessible.StaticText
            Accessible.name: text
        }
        Loader {
            active: !panel.running && panel.view.has_result === true
            visible: active
            width: panel.width
            sourceComponent: BenchResultBlock { width: panel.width; view: panel.view }
        }
        BenchHistoryList { width: panel.width; rows: panel.view.history || [] }
    }
}
