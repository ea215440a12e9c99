import QtQuick
import Varnoke

// The Disk and network page: the two summary tiles, the tab strip with its status dot, note and
// button, the column titles and the list of the current tab. It shows what the app writes into
// its properties and raises the page's three callbacks.
Item {
    id: page
    objectName: "TrafficPage"
    property real page_width: width
    property real page_height: height
    property string disk_rate
    property string disk_detail
    property string disk_chart
    property string network_rate
    property string network_detail
    property string network_note
    property string network_chart
    property string tab_note
    property string action_label
    property bool live_counting: false
    property var column_titles: null
    property var traffic_rows: null
    property string empty_note
    property int current_tab: 0
    property real scroll_y: 0  // the list's scroll position; the page raises scrolled(y) when the user moves it
    signal tab_chosen(int index)
    signal app_picked(string key)
    signal action_clicked()
    signal scrolled(real y)

    readonly property real list_width: page_width
    readonly property int column_count: column_repeater.count
    readonly property bool show_live_dot: live_counting
    readonly property bool show_action: action_label !== ""
    readonly property bool show_empty_note: list.count === 0 && empty_note !== ""
    readonly property real card_width: Math.max((page_width - 70) / 2, 232)
    readonly property real tile_width: card_width - 28
    readonly property real selector_row_height: selector_row.height
    readonly property real first_title_width: Math.max(0.34 * list_width, 240) - 30

    width: page_width
    height: page_height

    // Band 1: the two tiles.
    Item {
        id: summary
        width: page.page_width
        height: 96
        Repeater {
            model: 2
            Item {
                x: 28 + index * (page.card_width + 14)
                width: page.card_width
                height: 96
                Rectangle { width: parent.width; height: 1; color: ThemeData.panel_background }
                TrafficTile {
                    x: 14
                    y: 14
                    width: Math.max(page.tile_width, 204)
                    height: 68
                    title: index === 0 ? "Disk" : "Network"
                    value_text: index === 0 ? page.disk_rate : page.network_rate
                    detail_text: index === 0 ? page.disk_detail : page.network_detail
                    note_text: index === 0 ? "" : page.network_note
                    chart: index === 0 ? page.disk_chart : page.network_chart
                    accent_color: index === 0 ? (ColorSchemeData.dark ? Qt.rgba(106 / 255, 164 / 255, 233 / 255, 1)
                                                                      : Qt.rgba(30 / 255, 99 / 255, 192 / 255, 1))
                                              : (ColorSchemeData.dark ? Qt.rgba(188 / 255, 143 / 255, 232 / 255, 1)
                                                                      : Qt.rgba(120 / 255, 60 / 255, 178 / 255, 1))
                }
            }
        }
    }

    // Band 2: tab strip, status dot, note and button; the cells sit 16 px down, 8 px above the end.
    Item {
        id: selector_row
        y: 96
        width: page.page_width
        readonly property real cell_height: Math.max(30, note.implicitHeight)
        height: cell_height + 24
        readonly property real note_x: selector.x + selector.width + 14 + (page.show_live_dot ? 8 + 14 : 0)
        TabStrip {
            id: selector
            x: 28
            y: 16 + Math.max(selector_row.height - 16 - 8 - 30, 0) / 2
            tabs: ["Disk", "Network", "Past 30 days"]
            Binding on current_index { value: page.current_tab }
            onTab_chosen: (index) => page.tab_chosen(index)
        }
        Loader {
            active: page.show_live_dot
            x: selector.x + selector.width + 14
            y: 16
            width: 8
            height: selector_row.height - 24
            sourceComponent: Item {
                objectName: "TrafficLiveDot"
                Rectangle {
                    y: Math.max(selector_row.height - 32, 0) / 2
                    width: 8
                    height: 8
                    radius: 4
                    color: ThemeData.success
                }
            }
        }
        Text {
            id: note
            objectName: "TrafficNote"
            x: selector_row.note_x
            width: Math.max(page.page_width - 28 - x - (page.show_action ? action.width + 14 : 0), 0)
            y: 16 + (selector_row.cell_height - height) / 2
            wrapMode: Text.Wrap
            text: page.tab_note
            textFormat: Text.PlainText
            font.pixelSize: 12
            color: ThemeData.text_secondary
            Accessible.role: Accessible.StaticText
            Accessible.name: text
        }
        Loader {
            id: action
            active: page.show_action
            width: item ? item.implicitWidth : 0
            x: page.page_width - 28 - width
            y: 16
            height: selector_row.height - 24
            // The button's own width: its label's and 13 px each side.
            sourceComponent: Item {
                implicitWidth: button.implicitWidth
                TextButton {
                    id: button
                    y: Math.max(selector_row.height - 54, 0) / 2
                    width: parent.width
                    height: 30
                    label: page.action_label
                    onClicked: page.action_clicked()
                }
            }
        }
    }

    // Band 3: the column titles and the divider.
    Item {
        id: header
        y: selector_row.y + selector_row.height
        width: page.page_width
        height: 32
        Text {
            objectName: "TrafficFirstTitle"
            x: 58
            width: page.first_title_width
            height: 32
            verticalAlignment: Text.AlignVCenter
            text: page.current_tab === 2 ? "App" : "Name"
            textFormat: Text.PlainText
            font.pixelSize: 12
            color: ThemeData.text_muted
            Accessible.role: Accessible.ColumnHeader
            Accessible.name: text
        }
        Repeater {
            id: column_repeater
            model: page.column_titles
            Text {
                objectName: "TrafficColumnTitle"
                x: page.list_width - 28 - (column_repeater.count - index) * 96 - (column_repeater.count - 1 - index) * 10
                width: 96
                height: 32
                horizontalAlignment: Text.AlignRight
                verticalAlignment: Text.AlignVCenter
                text: modelData
                textFormat: Text.PlainText
                font.pixelSize: 12
                color: ThemeData.text_muted
                Accessible.role: Accessible.ColumnHeader
                Accessible.name: text
            }
        }
        Rectangle { x: 24; y: 31; width: page.page_width - 48; height: 1; color: ThemeData.panel_background }
    }

    // Band 4: the list, or the note when it is empty.
    Item {
        id: list_area
        y: header.y + 32
        width: page.page_width
        height: Math.max(page.page_height - y, 0)
        StandardScrollView {
            anchors.fill: parent
            ListView {
                id: list
                objectName: "TrafficList"
                boundsBehavior: Flickable.StopAtBounds
                model: page.traffic_rows
                reuseItems: true
                delegate: TrafficRowView {
                    r: model
                    list_width: page.list_width
                    column_count: page.column_count
                    onActivated: page.app_picked(r.key)
                }
                Accessible.role: Accessible.List
                Accessible.name: "Apps"
                onContentYChanged: {
                    const y = contentY - originY
                    if (Math.abs(y - page.scroll_y) > 0.5) page.scrolled(y)
                }
            }
        }
        Loader {
            active: page.show_empty_note
            y: 30
            width: page.page_width
            height: 24
            sourceComponent: Text {
                objectName: "TrafficEmptyNote"
                horizontalAlignment: Text.AlignHCenter
                text: page.empty_note
                textFormat: Text.PlainText
                font.pixelSize: 13
                color: ThemeData.text_muted
                Accessible.role: Accessible.StaticText
                Accessible.name: text
            }
        }
    }
    // The app's scroll position, kept within the list.
    onScroll_yChanged: {
        const y = Math.max(0, Math.min(page.scroll_y, Math.max(list.contentHeight - list.height, 0)))
        if (Math.abs(list.contentY - list.originY - y) > 0.5) list.contentY = y + list.originY
    }
}
