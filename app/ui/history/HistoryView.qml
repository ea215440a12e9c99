import QtQuick
import Varnoke

// The History tab: the span chooser, five tiles for the span, the chart of the chosen metric
// with a cursor the user drags back along it, the apps of the moment shown and, at the foot,
// the two switches.
Item {
    id: view
    objectName: "HistoryView"
    readonly property string notice: MainWindow.history_empty_note
    readonly property bool has_history: notice === ""
    readonly property bool show_cursor: has_history && HistoryPageData.moment_shown
    readonly property bool show_marks: has_history && marks.count > 0
    readonly property real card_width: Math.max(width - 56, 0)
    readonly property real chart_width: Math.max(card_width - 32, 0)
    readonly property real chart_height: chart_height_for(MainWindow.window_height, HistoryPageData.legend_height)
    readonly property real cursor_x: HistoryPageData.axis_label_width
                                     + MainWindow.history_cursor_position * HistoryPageData.plot_width
    readonly property var metric_names: ["Processor", "Memory", "Disk", "GPU", "Network"]

    // The chart's height for a window that high and a legend that high.
    function chart_height_for(window_height, legend_height) {
        return Math.min(Math.max(window_height - 560 - legend_height, 120), 300)
    }
    // The position along the plot of a pointer at x: within 0..1, and 1 when it cannot be told.
    function drag_fraction(x, plot_width) {
        const f = x / plot_width
        if (isNaN(f))
            return 1
        return Math.max(Math.min(f, 1), 0)
    }

    // The chart size the app draws for.
    Binding { target: MainWindow; property: "history_chart_width"; value: view.chart_width }
    Binding { target: MainWindow; property: "history_chart_height"; value: view.chart_height }

    // Shorter than its parts need, the view scrolls as a whole: the list keeps 60 px and the
    // foot stays under it instead of over the chart.
    readonly property real list_top: status.y + status.height
    readonly property real layout_height: Math.max(view.height, list_top + 60 + 1 + footer.height)

    StandardScrollView {
        id: page_scroll
        width: view.width
        height: view.height
        Flickable {
            id: page_flick
            objectName: "HistoryScroll"
            contentWidth: width
            contentHeight: view.layout_height
            boundsBehavior: Flickable.StopAtBounds
            Item {
                id: heading
                width: view.width
                height: 44
                Text {
                    id: hint
                    objectName: "HistoryHint"
                    x: 28
                    y: 6
                    width: Math.min(Math.ceil(implicitWidth), Math.max(view.width - 56 - 16 - spans.width, 0))
                    height: 32
                    verticalAlignment: Text.AlignVCenter
                    elide: Text.ElideRight
                    text: "Drag across the graph to look back."
                    textFormat: Text.PlainText
                    font.pixelSize: 12
                    color: ThemeData.text_muted
                    Accessible.role: Accessible.StaticText
                    Accessible.name: text
                }
                TabStrip {
                    id: spans
                    objectName: "HistorySpans"
                    x: hint.x + hint.width + 16
                    y: hint.y + (hint.height - height) / 2
                    tabs: MainWindow.history_spans
                    Binding on current_index { value: MainWindow.history_span }
                    onTab_chosen: (index) => {
                        MainWindow.history_span = index
                        MainWindow.history_span_chosen(index)
                    }
                }
            }

            GraphTilesRow {
                id: tiles
                x: 28
                y: heading.height
                width: view.card_width
                placeholder_name: "HistoryTilePlaceholder"
                tiles: HistoryPageData.tiles
                chosen: ChartsPageData.metric
                onTile_chosen: (index) => {
                    ChartsPageData.metric = index
                    ChartsPageData.metric_chosen(index)
                }
            }

            Item {
                id: card
                objectName: "HistoryChartCard"
                x: 28
                y: tiles.y + tiles.height + 10
                width: view.card_width
                height: content.y + content.height + (view.show_marks ? 4 : 10)

                Rectangle {
                    width: card.width
                    height: 1
                    color: ThemeData.panel_background
                }
                Column {
                    id: content
                    x: 16
                    y: 14
                    width: view.chart_width
                    Item {
                        width: content.width
                        height: Math.max(title.implicitHeight, whole_pc.visible ? whole_pc.height : 0)
                        Text {
                            id: title
                            objectName: "HistoryChartTitle"
                            width: Math.max(content.width - (whole_pc.visible ? whole_pc.width + 12 : 0), 0)
                            height: parent.height
                            verticalAlignment: Text.AlignVCenter
                            elide: Text.ElideRight
                            text: HistoryPageData.moment_sentence
                            textFormat: Text.PlainText
                            font.pixelSize: 14
                            font.weight: Font.DemiBold
                            color: ThemeData.text
                            Accessible.role: Accessible.StaticText
                            Accessible.name: text
                        }
                        TextButton {
                            id: whole_pc
                            objectName: "ShowWholePc"
                            visible: HistoryPageData.has_selection
                            x: content.width - width
                            height: 24
                            label: "Show the whole PC"
                            onClicked: MainWindow.history_selection_cleared()
                        }
                    }
                    Item { width: content.width; height: 8 }
                    ChartLegend {
                        width: content.width
                        height: HistoryPageData.legend_height
                        model: HistoryPageData.legend_entries
                    }
                    Item { width: content.width; height: 10 }
                    Item {
                        id: chart_area
                        objectName: "HistoryChartArea"
                        width: content.width
                        height: view.chart_height
                        ChartView {
                            visible: view.has_history
                            width: chart_area.width
                            height: chart_area.height
                            image: HistoryPageData.chart_image
                            axis_width: HistoryPageData.axis_label_width
                            axis_labels: HistoryPageData.value_axis_labels
                            time_labels: HistoryPageData.time_axis_labels
                        }
                        Rectangle {
                            objectName: "HistoryCursor"
                            visible: view.has_history
                            x: view.cursor_x - 0.75
                            y: 2
                            width: 1.5
                            height: Math.max(HistoryPageData.plot_bottom - 2, 0)
                            color: ThemeData.text
                        }
                        MouseArea {
                            objectName: "LookBackArea"
                            visible: view.has_history
                            enabled: view.has_history
                            x: HistoryPageData.axis_label_width
                            width: HistoryPageData.plot_width
                            height: chart_area.height
                            acceptedButtons: Qt.LeftButton
                            preventStealing: true
                            cursorShape: Qt.SizeHorCursor
                            onPressed: (mouse) => MainWindow.history_cursor_moved(view.drag_fraction(mouse.x, width))
                            onPositionChanged: (mouse) => {
                                if (pressed)
                                    MainWindow.history_cursor_moved(view.drag_fraction(mouse.x, width))
                            }
                        }
                        Item {
                            objectName: "CursorDots"
                            visible: view.has_history
                            width: chart_area.width
                            height: chart_area.height
                            Repeater {
                                model: HistoryPageData.cursor_markers
                                delegate: Rectangle {
                                    required property var model
                                    objectName: "CursorDot"
                                    x: view.cursor_x - 6
                                    y: model.y - 6
                                    width: 12
                                    height: 12
                                    radius: 6
                                    color: ThemeData.window_background
                                    Rectangle {
                                        x: 2
                                        y: 2
                                        width: 8
                                        height: 8
                                        radius: 4
                                        color: ColorSchemeData.color_scheme, CategoryPalette.category_color(model.category)
                                    }
                                }
                            }
                        }
                        Loader {
                            active: view.show_cursor
                            sourceComponent: HistoryCursorCard {
                                title: HistoryPageData.moment_readout
                                lines: HistoryPageData.moment_shares
                                cursor_x: view.cursor_x
                                area_width: chart_area.width
                            }
                        }
                        Rectangle {
                            objectName: "HistoryChartNote"
                            visible: !view.has_history
                            width: chart_area.width
                            height: chart_area.height
                            color: ThemeData.window_background
                            Text {
                                x: 40
                                y: Math.max((parent.height - height) / 2, 0)
                                width: Math.max(parent.width - 80, 0)
                                horizontalAlignment: Text.AlignHCenter
                                wrapMode: Text.Wrap
                                text: view.notice
                                textFormat: Text.PlainText
                                font.pixelSize: 13
                                color: ThemeData.text_secondary
                                Accessible.role: Accessible.StaticText
                                Accessible.name: text
                                Accessible.ignored: !parent.visible
                            }
                        }
                    }
                    HistoryMarkerStrip {
                        id: marks
                        visible: view.show_marks
                        width: content.width
                        height: visible ? 30 : 0
                        markers: HistoryPageData.event_labels
                        offset: HistoryPageData.axis_label_width
                        plot_end: HistoryPageData.axis_label_width + HistoryPageData.plot_width
                    }
                }
            }

            Item {
                id: status
                y: card.y + card.height
                width: view.width
                height: 40
                Text {
                    objectName: "HistoryCursorText"
                    x: 28
                    y: 14
                    width: Math.max(view.width - 56 - 5 * 94, 0)
                    height: status.height - 18
                    verticalAlignment: Text.AlignVCenter
                    elide: Text.ElideRight
                    text: MainWindow.history_cursor_text
                    textFormat: Text.PlainText
                    font.pixelSize: 14
                    font.weight: Font.DemiBold
                    color: ThemeData.text
                    Accessible.role: Accessible.StaticText
                    Accessible.name: text
                }
                Repeater {
                    model: view.metric_names
                    delegate: Text {
                        required property string modelData
                        required property int index
                        objectName: "HistoryColumnTitle"
                        x: view.width - 28 - (5 - index) * 94
                        y: 14
                        width: 94
                        height: status.height - 18
                        horizontalAlignment: Text.AlignRight
                        verticalAlignment: Text.AlignVCenter
                        text: modelData
                        textFormat: Text.PlainText
                        font.pixelSize: 12
                        color: ThemeData.text_muted
                        Accessible.role: Accessible.StaticText
                        Accessible.name: text
                    }
                }
            }

            StandardScrollView {
                y: status.y + status.height
                width: view.width
                height: Math.max(footer.y - 1 - y, 0)
                ListView {
                    id: list
                    objectName: "HistoryList"
                    boundsBehavior: Flickable.StopAtBounds
                    model: MainWindow.history_rows
                    delegate: HistoryListRow {
                        required property var model
                        width: list.width
                        r: model
                        onChosen: (key) => MainWindow.history_item_chosen(key)
                    }
                    Accessible.role: Accessible.List
                }
            }

            Rectangle {
                x: 24
                y: footer.y - 1
                width: Math.max(view.width - 48, 0)
                height: 1
                color: ThemeData.panel_background
            }

            Item {
                id: footer
                objectName: "HistoryFoot"
                y: view.layout_height - height
                width: view.width
                height: Math.max(notes.height, 20) + 22
                Column {
                    id: notes
                    x: 28
                    y: 10 + Math.max((footer.height - 22 - height) / 2, 0)
                    width: Math.max(view.width - 56 - 16 - switches.width, 0)
                    spacing: 2
                    Text {
                        objectName: "HistoryHeader"
                        width: notes.width
                        wrapMode: Text.Wrap
                        text: MainWindow.history_header
                        textFormat: Text.PlainText
                        font.pixelSize: 12
                        color: ThemeData.text_muted
                        Accessible.role: Accessible.StaticText
                        Accessible.name: text
                    }
                    Text {
                        objectName: "KeepRunningNote"
                        visible: text !== ""
                        width: notes.width
                        wrapMode: Text.Wrap
                        text: MainWindow.keep_running_note
                        textFormat: Text.PlainText
                        font.pixelSize: 12
                        color: ThemeData.text_muted
                        Accessible.role: Accessible.StaticText
                        Accessible.name: text
                        Accessible.ignored: !visible
                    }
                    Text {
                        objectName: "AutostartNote"
                        visible: text !== ""
                        width: notes.width
                        wrapMode: Text.Wrap
                        text: MainWindow.autostart_note
                        textFormat: Text.PlainText
                        font.pixelSize: 12
                        color: ThemeData.text_muted
                        Accessible.role: Accessible.StaticText
                        Accessible.name: text
                        Accessible.ignored: !visible
                    }
                }
                Row {
                    id: switches
                    x: view.width - 28 - width
                    y: 10 + (footer.height - 22 - height) / 2
                    height: 20
                    spacing: 10
                    Text {
                        height: 20
                        verticalAlignment: Text.AlignVCenter
                        text: "Keep recording when closed"
                        textFormat: Text.PlainText
                        font.pixelSize: 13
                        color: ThemeData.text
                        Accessible.role: Accessible.StaticText
                        Accessible.name: text
                    }
                    ToggleSwitch {
                        id: keep_switch
                        objectName: "KeepRecordingSwitch"
                        label: "Keep recording when closed"
                        enabled: MainWindow.keep_running_switchable
                        onToggled: (on) => {
                            MainWindow.keep_running_checked = on
                            MainWindow.keep_running_toggled(on)
                        }
                    }
                    Item { width: 12; height: 20 }
                    Text {
                        height: 20
                        verticalAlignment: Text.AlignVCenter
                        text: "Start with Windows"
                        textFormat: Text.PlainText
                        font.pixelSize: 13
                        color: ThemeData.text
                        Accessible.role: Accessible.StaticText
                        Accessible.name: text
                    }
                    ToggleSwitch {
                        id: start_switch
                        objectName: "StartWithWindowsSwitch"
                        label: "Start with Windows"
                        enabled: MainWindow.autostart_switchable
                        onToggled: (on) => {
                            MainWindow.autostart_checked = on
                            MainWindow.autostart_toggled(on)
                        }
                    }
                }
                Binding { target: keep_switch; property: "checked"; value: MainWindow.keep_running_checked }
                Binding { target: start_switch; property: "checked"; value: MainWindow.autostart_checked }
            }
        }
    }
}
