import QtQuick
import Varnoke

// The Report page below its header: the span and the save button, where the last save went,
// how to make the report again, and the report itself in a view that scrolls both ways.
Item {
    id: page
    objectName: "ReportPage"
    readonly property bool dark: ColorSchemeData.dark
    readonly property color secondary: dark ? "#AAB4C0" : "#465260"
    readonly property color rule: dark ? "#1F2832" : "#E4DFD5"
    readonly property color report_colour: dark ? "#ECEFF3" : "#18212C"
    // Cascadia Mono when installed, else the system's fixed-width font.
    readonly property string mono_family: Qt.fontFamilies().indexOf("Cascadia Mono") >= 0 ? "Cascadia Mono" : "monospace"

    Column {
        id: column
        x: 28
        width: Math.max(page.width - 56, 0)
        spacing: 14

        Item {
            id: top_block
            width: column.width
            height: inner.height + 32
            Rectangle { width: top_block.width; height: 1; color: page.rule }
            Column {
                id: inner
                x: 16
                y: 16
                width: Math.max(top_block.width - 32, 0)
                spacing: 12
                Text {
                    width: inner.width
                    wrapMode: Text.Wrap
                    text: "Saved where you pick, sent nowhere."
                    textFormat: Text.PlainText
                    font.pixelSize: 13
                    color: page.secondary
                    Accessible.role: Accessible.StaticText
                    Accessible.name: text
                }
                Item {
                    width: inner.width
                    height: 30
                    Text {
                        id: about
                        width: Math.ceil(implicitWidth)
                        height: 30
                        verticalAlignment: Text.AlignVCenter
                        text: "About"
                        textFormat: Text.PlainText
                        font.pixelSize: 13
                        color: page.secondary
                        Accessible.role: Accessible.StaticText
                        Accessible.name: text
                    }
                    TabStrip {
                        objectName: "SpanChoice"
                        x: about.width + 10
                        tabs: ["The last 30 minutes", "The last 2 hours", "The last day"]
                        Binding on current_index { value: ReportPageData.span }
                        onTab_chosen: (index) => {
                            ReportPageData.span = index
                            ReportPageData.span_chosen(index)
                        }
                    }
                    TextButton {
                        objectName: "SaveReportButton"
                        x: parent.width - width
                        primary: true
                        label: "Save the report"
                        onClicked: ReportPageData.save_report()
                    }
                }
                Loader {
                    active: ReportPageData.notice !== ""
                    visible: active
                    width: inner.width
                    sourceComponent: ReportSavedRow { width: inner.width }
                }
            }
        }
        // The report is made when the page opens or a span is chosen, never by itself.
        Item {
            id: heading_row
            width: column.width
            height: Math.max(heading.height, remake_note.height)
            Text {
                id: heading
                width: Math.ceil(implicitWidth)
                text: "What it says"
                textFormat: Text.PlainText
                font.pixelSize: 12
                font.weight: Font.DemiBold
                color: page.secondary
                Accessible.role: Accessible.StaticText
                Accessible.name: text
            }
            Text {
                id: remake_note
                objectName: "ReportRemakeNote"
                x: heading.width + 10
                width: Math.max(heading_row.width - x, 0)
                wrapMode: Text.Wrap
                text: "Choose a span above again to make a new report."
                textFormat: Text.PlainText
                font.pixelSize: 12
                color: page.secondary
                Accessible.role: Accessible.StaticText
                Accessible.name: text
            }
        }
        Item {
            id: text_view
            width: column.width
            height: Math.max(page.height - 20 - top_block.height - heading_row.height - 28, 50)
            Rectangle { width: text_view.width; height: 1; color: page.rule; z: 1 }
            StandardScrollView {
                id: scroller
                anchors.fill: parent
                contentWidth: Math.max(text_view.width, report_text.implicitWidth + 32)
                contentHeight: Math.max(text_view.height, report_text.implicitHeight + 32)
                Text {
                    id: report_text
                    objectName: "ReportText"
                    x: 16
                    y: 16
                    text: ReportPageData.busy && ReportPageData.report_text === "" ? "Putting it together."
                                                                                     : ReportPageData.report_text
                    textFormat: Text.PlainText
                    wrapMode: Text.NoWrap
                    font.family: page.mono_family
                    font.pixelSize: 12
                    color: page.report_colour
                    Accessible.role: Accessible.StaticText
                    Accessible.name: text
                }
            }
        }
    }
}
