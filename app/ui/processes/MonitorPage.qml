import QtQuick
import Varnoke

// The Monitor page: its header with the load line and the tab strip, and its four tabs; the
// Processes tab holds the search, the column captions and the process list.
Item {
    id: page
    objectName: "MonitorPage"
    readonly property int current_page: MainWindow.current_page
    readonly property bool nerd_out: ExpertViewData.nerd_out
    readonly property real name_column_width: Math.max(0.34 * width, 250)
    readonly property alias search_input: search.input
    readonly property alias list: list
    signal page_chosen(int page)

    // The index of the detail card's entry in the list; -1 without one.
    property int detail_index: -1
    Connections {
        target: MainWindow
        function onHas_selectionChanged() { if (!MainWindow.has_selection) page.detail_index = -1 }
    }

    function find_item(from, name) {
        for (let i = 0; i < from.children.length; ++i) {
            const child = from.children[i]
            if (child.objectName === name && child.visible) return child
            const found = page.find_item(child, name)
            if (found) return found
        }
        return null
    }

    // The card's entry reports its place: keep its height and, while the list follows a new
    // selection, bring the card and the 38 px line above it into view.
    // The entry reports while the list lays it out, when the list must not be moved: the move
    // waits for the layout to end.
    function scroll_detail_into_view(index, height) {
        page.detail_index = index
        MainWindow.detail_height = height
        Qt.callLater(page.show_detail)
    }
    // Placed by index: the list lays the rows out exactly, where a position in its content
    // would count on the heights it has only guessed for rows not laid out yet.
    function show_detail() {
        if (!MainWindow.follow_selection || page.detail_index < 1 || page.detail_index >= list.count) return
        if (MainWindow.detail_height + 38 > list.height) {
            list.positionViewAtIndex(page.detail_index - 1, ListView.Beginning)
        } else {
            list.positionViewAtIndex(page.detail_index, ListView.Contain)
            list.positionViewAtIndex(page.detail_index - 1, ListView.Contain)
        }
    }

    // Header row: the title block and the tab strip.
    Item {
        id: header
        width: page.width
        height: Math.max(title_block.height, 30) + 44
        Column {
            id: title_block
            x: 28
            y: 26
            width: page.width - 56 - tabs.width - 16
            spacing: 4
            Text {
                text: "Monitor"
                textFormat: Text.PlainText
                font.family: ThemeData.display_font
                font.pixelSize: 28
                font.weight: Font.DemiBold
                color: ThemeData.text
                Accessible.role: Accessible.Heading
                Accessible.name: text
            }
            Item {
                id: load_line
                objectName: "LoadLine"
                visible: MainWindow.load_sentence !== "" || ChartsPageData.busy_caption !== ""
                width: title_block.width
                height: Math.max(badge.visible ? 22 : 0, Math.ceil(load_sentence.implicitHeight))
                LoadBadge {
                    id: badge
                    visible: ChartsPageData.busy_caption !== ""
                    width: visible ? implicitWidth : 0
                    height: load_line.height
                    text: ChartsPageData.busy_caption
                    level: ChartsPageData.busy_level
                }
                Text {
                    id: load_sentence
                    objectName: "LoadSentence"
                    x: badge.visible ? badge.width + 8 : 0
                    width: Math.max(load_line.width - x, 0)
                    height: load_line.height
                    verticalAlignment: Text.AlignVCenter
                    // Narrow, at the window's smallest, it goes on to a second line, never cut.
                    wrapMode: Text.Wrap
                    text: MainWindow.load_sentence
                    textFormat: Text.PlainText
                    font.pixelSize: 14
                    color: ThemeData.text_secondary
                    Accessible.role: Accessible.StaticText
                    Accessible.name: text
                }
            }
            Text {
                objectName: "AdminNote"
                visible: MainWindow.admin_note !== ""
                width: title_block.width
                text: MainWindow.admin_note
                textFormat: Text.PlainText
                font.pixelSize: 12
                color: ThemeData.text_muted
                Accessible.role: Accessible.StaticText
                Accessible.name: text
            }
        }
        TabStrip {
            id: tabs
            x: page.width - 28 - width
            y: 26 + Math.max(header.height - 44 - 30, 0) / 2
            tabs: ["Processes", "Now", "History", "Disk and network"]
            Binding on current_index { value: MainWindow.monitor_tab }
            onTab_chosen: (index) => {
                MainWindow.monitor_tab = index
                page.page_chosen([0, 12, 1, 2][index])
            }
        }
    }

    // Processes tab.
    Item {
        id: processes
        y: header.height
        width: page.width
        height: page.height - header.height
        visible: page.current_page === 0

        Item {
            id: toolbar
            width: parent.width
            height: 44
            Text {
                objectName: "ListSummary"
                x: 28
                width: parent.width - 56 - 280 - 16
                height: 32
                verticalAlignment: Text.AlignVCenter
                elide: Text.ElideRight
                text: MainWindow.list_summary
                textFormat: Text.PlainText
                font.pixelSize: 12
                color: ThemeData.text_muted
                Accessible.role: Accessible.StaticText
                Accessible.name: text
            }
            SearchField {
                id: search
                x: parent.width - 28 - 280
                search_text: MainWindow.search_text
                onSearch_changed: (text) => {
                    MainWindow.search_text = text
                    MainWindow.search_changed(text)
                }
            }
        }
        Item {
            id: captions
            y: 44
            width: parent.width
            height: 46
            readonly property real info_width: width - 48 - page.name_column_width - (page.nerd_out ? 64 : 0) - 92 - 96 - 96 - 72
            SortableColumnHeader {
                x: 24 + 52
                y: 14
                width: Math.max(page.name_column_width - 52, implicitWidth)
                name: "Name"
                active: MainWindow.sort_column === 0
                descending: MainWindow.sort_descending
                onClicked: MainWindow.sort_by(0)
            }
            Text {
                objectName: "InfoHeader"
                x: 24 + page.name_column_width
                y: 14
                width: Math.max(captions.info_width, 0)
                height: 32
                verticalAlignment: Text.AlignVCenter
                text: "What it is"
                textFormat: Text.PlainText
                font.pixelSize: 12
                color: ThemeData.text_muted
                Accessible.role: Accessible.ColumnHeader
                Accessible.name: text
            }
            Text {
                objectName: "PidHeader"
                visible: page.nerd_out
                x: 24 + page.name_column_width + Math.max(captions.info_width, 0)
                y: 14
                width: 64
                height: 32
                horizontalAlignment: Text.AlignRight
                verticalAlignment: Text.AlignVCenter
                text: "PID"
                textFormat: Text.PlainText
                font.pixelSize: 12
                color: ThemeData.text_muted
                Accessible.role: Accessible.ColumnHeader
                Accessible.name: text
            }
            Repeater {
                model: [{t: "Processor", c: 1, x: 0, w: 84}, {t: "Memory", c: 2, x: 92, w: 96},
                        {t: "Disk", c: 3, x: 188, w: 96}, {t: "GPU", c: 4, x: 284, w: 72}]
                SortableColumnHeader {
                    x: captions.width - 24 - 356 + modelData.x
                    y: 14
                    width: modelData.w
                    align_end: true
                    name: modelData.t
                    active: MainWindow.sort_column === modelData.c
                    descending: MainWindow.sort_descending
                    onClicked: MainWindow.sort_by(modelData.c)
                }
            }
            Rectangle {
                objectName: "CaptionDivider"
                x: 24
                y: 45
                width: Math.max(captions.width - 48, 0)
                height: 1
                color: ThemeData.panel_background
            }
        }
        FocusScope {
            id: list_area
            y: 90
            width: parent.width
            height: parent.height - 90
            // The cursor's outline is for keyboard users: focus that a click gives keeps it
            // hidden until a key moves the cursor; focus by Tab shows it at once.
            property bool outline_shown: false
            property bool pointer_focus: false
            function take_focus_by_pointer() {
                pointer_focus = true
                list.forceActiveFocus(Qt.MouseFocusReason)
                pointer_focus = false
                outline_shown = false
            }
            // Gaining focus, also by Tab, puts the cursor on a line.
            onActiveFocusChanged: {
                outline_shown = activeFocus && !pointer_focus
                if (activeFocus) MainWindow.list_key_pressed("")
            }
            StandardScrollView {
                id: list_scroll
                focus: true
                anchors.fill: parent
                // The list's keys go to the app before the view would scroll by them.
                Keys.onPressed: (event) => {
                    const keys = {}
                    keys[Qt.Key_Down] = "\uf701"; keys[Qt.Key_Up] = "\uf700"; keys[Qt.Key_Home] = "\uf729"
                    keys[Qt.Key_End] = "\uf72b"; keys[Qt.Key_PageDown] = "\uf72d"; keys[Qt.Key_PageUp] = "\uf72c"
                    keys[Qt.Key_Right] = "\uf703"; keys[Qt.Key_Left] = "\uf702"; keys[Qt.Key_Delete] = "\u007f"
                    keys[Qt.Key_Space] = " "; keys[Qt.Key_Return] = "\n"; keys[Qt.Key_Enter] = "\n"
                    const text = keys[event.key]
                    if (text === undefined) return
                    // While the card asks its question, Return goes to the question's default
                    // answer, never to the list, where it would close the card.
                    if (text === "\n" && MainWindow.process_detail.confirming === true) {
                        const question = page.find_item(list.contentItem, "ChoicePanel")
                        if (question) question.focus_default()
                        event.accepted = true
                        return
                    }
                    list_area.outline_shown = true
                    event.accepted = MainWindow.list_key_pressed(text)
                }
                ListView {
                    id: list
                    objectName: "ProcessList"
                    clip: true
                    focus: true
                    // Tab reaches the list after the column headers. The list keeps the focus
                    // itself (no current entry takes it): the app moves its own cursor.
                    activeFocusOnTab: true
                    currentIndex: -1
                    keyNavigationEnabled: false
                    boundsBehavior: Flickable.StopAtBounds
                    model: MainWindow.process_rows
                    reuseItems: true
                    delegate: ProcessListEntry {
                        width: list.width
                        r: model
                        name_column_width: page.name_column_width
                        list_has_focus: list_area.activeFocus && list_area.outline_shown
                        onPointer_pressed: list_area.take_focus_by_pointer()
                        nerd_out: page.nerd_out
                        onDetail_placed: (height) => page.scroll_detail_into_view(index, height)
                    }
                    Accessible.role: Accessible.List
                    Accessible.name: "Programs"
                }
            }
            // Over the list: a note while the first rows are read, centred in the area, and the
            // search's no-match note on one line, centred under the captions.
            Text {
                objectName: "ReadingNote"
                visible: !MainWindow.rows_ready
                x: Math.round((list_area.width - width) / 2)
                y: Math.round((list_area.height - height) / 2)
                width: Math.ceil(implicitWidth)
                height: implicitHeight
                horizontalAlignment: Text.AlignHCenter
                verticalAlignment: Text.AlignVCenter
                text: "Reading what is running."
                textFormat: Text.PlainText
                font.pixelSize: 13
                color: ThemeData.text_muted
                Accessible.role: Accessible.StaticText
                Accessible.name: text
            }
            // A search too long for the list's width is cut in its middle, so that the note keeps
            // its quotes and stays over the list.
            Text {
                objectName: "NoMatch"
                visible: MainWindow.rows_ready && MainWindow.no_match_text !== ""
                x: Math.round((list_area.width - width) / 2)
                y: 36
                width: Math.min(Math.ceil(implicitWidth), Math.max(list_area.width - 56, 0))
                height: 24
                elide: Text.ElideMiddle
                horizontalAlignment: Text.AlignHCenter
                text: MainWindow.no_match_text
                textFormat: Text.PlainText
                font.pixelSize: 13
                color: ThemeData.text_muted
                Accessible.role: Accessible.StaticText
                Accessible.name: text
            }
            Connections {
                target: MainWindow
                function onFollow_selectionChanged() { Qt.callLater(page.show_detail) }
                function onClamp_scroll_offset(top, height) { list_scroll.show_band(top, height) }
            }
        }
    }

    // Now tab: the hint line, the tiles and the chart card of the chosen metric.
    Item {
        id: now_view
        objectName: "NowView"
        y: header.height
        width: page.width
        height: page.height - header.height
        visible: page.current_page === 12
        // Shorter than the tiles and the chart, as above the expert view, the tab scrolls.
        StandardScrollView {
            width: now_view.width
            height: now_view.height
            Flickable {
                objectName: "NowScroll"
                contentWidth: width
                contentHeight: now_column.y + now_column.height
                boundsBehavior: Flickable.StopAtBounds
                HintLine {
                    objectName: "HintLine"
                    width: now_view.width
                    text: "The tiles choose what the graph shows."
                }
                Column {
                    id: now_column
                    x: 28
                    y: 44
                    width: now_view.width - 56
                    spacing: 10
                    GraphTilesRow {
                        width: parent.width
                        tiles: ChartsPageData.tiles
                        chosen: ChartsPageData.metric
                        onTile_chosen: (index) => {
                            ChartsPageData.metric = index
                            ChartsPageData.metric_chosen(index)
                        }
                    }
                    NowChartCard {
                        width: parent.width
                        height: implicitHeight
                    }
                }
            }
        }
    }
    // History tab: kept while hidden, so its list keeps its scroll.
    HistoryView {
        y: header.height
        width: page.width
        height: page.height - header.height
        visible: page.current_page === 1
    }
    // The chart area the app draws for: the card's inner width; no height for memory.
    Binding { target: MainWindow; property: "live_chart_width"; value: page.width - 88 }
    Binding { target: MainWindow; property: "live_chart_height"; value: ChartsPageData.memory_chosen ? 0 : 182 }
    // Disk and network tab: the empty hint line, then the page over the rest.
    Item {
        id: traffic_frame
        objectName: "TrafficFrame"
        y: header.height
        width: page.width
        height: page.height - header.height
        visible: page.current_page === 2
        HintLine {
            width: traffic_frame.width
            text: ""
        }
        TrafficPage {
            id: traffic
            y: 44
            page_width: traffic_frame.width
            page_height: traffic_frame.height - 44
            disk_rate: MainWindow.traffic_disk_rate
            disk_detail: MainWindow.traffic_disk_split
            disk_chart: MainWindow.traffic_disk_chart
            network_rate: MainWindow.traffic_net_total
            network_detail: MainWindow.traffic_net_split
            network_note: MainWindow.traffic_net_note
            network_chart: MainWindow.traffic_net_chart
            tab_note: MainWindow.traffic_note
            action_label: MainWindow.traffic_action_label
            live_counting: MainWindow.traffic_trace_flag
            column_titles: MainWindow.traffic_columns
            traffic_rows: MainWindow.traffic_rows
            empty_note: MainWindow.traffic_empty_note
            current_tab: MainWindow.traffic_view
            scroll_y: MainWindow.traffic_scroll_y
            onTab_chosen: (index) => MainWindow.traffic_view_chosen(index)
            onApp_picked: (key) => MainWindow.traffic_app_picked(key)
            onAction_clicked: MainWindow.traffic_action()
            onScrolled: (y) => MainWindow.traffic_scroll_y = y
        }
    }
    // The tiles' picture box the app draws for.
    Binding { target: MainWindow; property: "traffic_chart_width"; value: Math.max(traffic.tile_width - 204, 0) }
    Binding { target: MainWindow; property: "traffic_chart_height"; value: 68 }
}
