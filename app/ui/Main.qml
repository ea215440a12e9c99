import QtQuick
import QtQuick.Window
import Varnoke

Window {
    id: root
    objectName: "mainWindow"
    title: MainWindow.update_note === "" ? "Varnoke" : "Varnoke \u00b7 " + MainWindow.update_note
    width: 1200
    height: 800
    minimumWidth: 1000
    minimumHeight: 580
    color: ThemeData.window_background

    readonly property int current_page: MainWindow.current_page
    readonly property string startup_description: StartupPageData.windows_own_label === ""
                                                  ? "What starts by itself." : StartupPageData.count_text
    readonly property alias monitor: monitor

    // Every page change sets current_page first, then tells the app, also for the page shown.
    function show_page(page) {
        MainWindow.current_page = page
        MainWindow.page_changed(page)
    }

    FocusScope {
        id: key_scope
        objectName: "keyScope"
        anchors.fill: parent
        focus: true

        NavSidebar {
            id: sidebar
            height: root.height
            items_top: [{icon: "\ue9d9", label: "Monitor", page: 0}, {icon: "\ue950", label: "System info", page: 7}]
            items_middle: [
                {icon: "\ue737", label: "Windows", page: 5}, {icon: "\ue7e8", label: "Startup", page: 6},
                {icon: "\ue7c1", label: "Rules", page: 3}, {icon: "\ue72e", label: "Locked files", page: 8},
                {icon: "\ue8fd", label: "Action log", page: 4}, {icon: "\ue9f9", label: "Report", page: 9}]
            items_bottom: [{icon: "\ue713", label: "Settings", page: 10}, {icon: "\ue946", label: "About", page: 11}]
            title: MainWindow.app_name
            logo: MainWindow.app_icon_small
            show_logo: MainWindow.has_app_icon
            current_page: [0, 12, 1, 2].indexOf(root.current_page) >= 0 ? 0 : root.current_page
            nerd_out_on: ExpertViewData.nerd_out
            update_text: MainWindow.update_badge
            update_description: MainWindow.update_note
            onPage_chosen: (page) => root.show_page(page === 0 ? [0, 12, 1, 2][MainWindow.monitor_tab] ?? 0 : page)
            onUpdate_clicked: {
                root.show_page(10)
                MainWindow.settings_scroll_y = 0
            }
            onNerd_out_toggle_requested: MainWindow.toggle_nerd_out()
        }

        Item {
            id: content
            objectName: "contentColumn"
            x: 196
            width: root.width - 196
            height: root.height
            // The content area stands above the expert view while it shows; the pages end above
            // the notice bar while it shows, so that it lies over none of their text.
            readonly property real area_height: ExpertViewData.nerd_out
                                                ? Math.max(160, height - MainWindow.nerd_panel_height) : height
            readonly property real pages_height: notice_loader.item ? Math.max(area_height - notice_loader.height - 16, 0)
                                                                    : area_height

            MonitorPage {
                id: monitor
                width: content.width
                height: content.pages_height
                // Every page ends where its height does: a short page never draws under the
                // notice bar or into the expert view.
                clip: true
                visible: [0, 12, 1, 2].indexOf(root.current_page) >= 0
                onPage_chosen: (page) => root.show_page(page)
            }

            // The header-and-body pages, each made once and kept while hidden so it keeps its
            // scroll and state; the model is constant so that no page is ever made again.
            Repeater {
                model: [3, 4, 5, 6, 8, 9, 10, 11]
                Item {
                    id: page_block
                    required property int modelData
                    readonly property int page: modelData
                    objectName: "page" + page
                    width: content.width
                    height: content.pages_height
                    clip: true
                    visible: root.current_page === page
                    PageHeader {
                        id: page_header
                        x: 28
                        y: 26
                        width: parent.width - 56
                        title: ({3: "Rules", 4: "Action log", 5: "Windows", 6: "Startup", 8: "Locked files",
                                 9: "Troubleshooting report", 10: "Settings", 11: "About"})[page_block.page]
                        description: page_block.page === 3 ? MainWindow.rules_note
                                   : page_block.page === 4 ? MainWindow.action_log_note
                                   : page_block.page === 6 ? root.startup_description
                                   : page_block.page === 8 ? "What holds a file or folder open." : ""
                        second_line: page_block.page === 6 ? MainWindow.admin_note : ""
                    }
                    Loader {
                        objectName: "pageBody" + page_block.page
                        y: page_header.y + page_header.height + 18
                        width: parent.width
                        height: Math.max(parent.height - y, 0)
                        sourceComponent: page_block.page === 3 ? rules_body
                                       : page_block.page === 4 ? action_log_body
                                       : page_block.page === 5 ? windows_body
                                       : page_block.page === 6 ? startup_body
                                       : page_block.page === 8 ? locked_files_body
                                       : page_block.page === 9 ? report_body : null
                    }
                }
            }

            Item {
                objectName: "page7"
                width: content.width
                height: content.pages_height
                clip: true
                visible: root.current_page === 7
                SystemInfoPage {
                    width: parent.width
                    height: parent.height
                }
            }
            SettingsPage {
                y: 76
                width: content.width
                height: content.pages_height - y
                clip: true
                visible: root.current_page === 10
            }
            // Page 11: a fresh About page or licences view each time the flag turns, so each
            // opens at its top.
            Loader {
                objectName: "AboutHost"
                y: 76
                width: content.width
                height: content.pages_height - y
                clip: true
                visible: root.current_page === 11
                sourceComponent: AboutPageData.licences_shown ? licences_view : about_page
            }
            Component {
                id: about_page
                AboutPage {
                    app_name: MainWindow.app_name
                    has_icon: MainWindow.has_app_icon
                    icon_source: MainWindow.app_icon_large
                }
            }
            Component { id: licences_view; LicencesView {} }
            Component {
                id: action_log_body
                Item {
                    Rectangle {
                        x: 24
                        width: Math.max(parent.width - 48, 0)
                        height: 1
                        color: ColorSchemeData.dark ? "#1F2832" : "#E4DFD5"
                    }
                    ActionLogPage {
                        y: 1
                        width: parent.width
                        height: Math.max(parent.height - 1, 0)
                        onUndo_requested: (entry_id) => MainWindow.undo_requested(entry_id)
                    }
                }
            }
            Component {
                id: rules_body
                RulesPage {
                    rules: MainWindow.rule_rows
                    suggestions: MainWindow.rule_suggestions
                    targets: MainWindow.rule_targets
                    empty_text: MainWindow.no_rules_title
                    explanation: MainWindow.rules_explanation
                    targets_opening: () => MainWindow.rule_targets_opened()
                    onNew_rule: MainWindow.new_rule()
                    onRule_edited: (rule_id, setting, index) => MainWindow.rule_edited(rule_id, setting, index)
                    onRule_end_answered: (rule_id, yes) => MainWindow.rule_end_answered(rule_id, yes)
                    onSuggestion_added: (index) => MainWindow.suggestion_added(index)
                    onRule_deleted: (rule_id) => MainWindow.rule_deleted(rule_id)
                    onRule_switched: (rule_id, on) => MainWindow.rule_switched(rule_id, on)
                }
            }
            Component {
                id: windows_body
                WindowsPage {}
            }
            Component {
                id: startup_body
                StartupPage {}
            }
            Component { id: locked_files_body; LockedFilesPage {} }
            Component { id: report_body; ReportPage {} }

            Loader {
                objectName: "ExpertViewHost"
                active: ExpertViewData.nerd_out
                y: content.area_height
                width: content.width
                // The pages keep their 160 px; the panel gets the rest of its height that fits.
                height: Math.min(MainWindow.nerd_panel_height, content.height - content.area_height)
                sourceComponent: ExpertViewPanel {}
            }

            // The notice bar over the bottom of the pages, while a notice is shown.
            Loader {
                id: notice_loader
                active: MainWindow.safe_stop_waiting
                x: 24
                width: content.width - 48
                height: item ? item.height : 0
                y: content.area_height - height - 16
                sourceComponent: NoticeBar {
                    width: notice_loader.width
                    message: MainWindow.safe_stop_headline
                    detail: MainWindow.safe_stop_detail
                    level: MainWindow.safe_stop_style
                    buttons: MainWindow.safe_stop_choices
                    onPointedChanged: MainWindow.notice_hovered = pointed
                    Component.onDestruction: MainWindow.notice_hovered = false
                    onClosed: MainWindow.safe_stop_dismissed()
                    onButton_clicked: (code) => MainWindow.safe_stop_choice(code)
                }
            }
        }
    }
}
