import QtQuick
import Varnoke

// The Settings page: every choice the program keeps, the update prompt and the data folder.
// Texts and states come from SettingsPageData; every action goes back through its callbacks.
StandardScrollView {
    id: page
    objectName: "SettingsPage"
    readonly property real content_width: Math.max(flick.width - 56, 0)
    readonly property color divider: ThemeData.panel_background

    // A section block's divider.
    component Divider: Rectangle { width: page.content_width; height: 1; color: page.divider }
    // A row of a section: the label column on the left, a control of control_width on the right.
    component SettingRow: Item {
        id: row
        property string title
        property string note
        property real control_width: 38
        property real control_height: 20
        default property alias control: slot.data
        width: page.content_width - 36
        implicitHeight: Math.max(label.implicitHeight, control_height)
        SettingLabel {
            id: label
            width: row.width - row.control_width - 16
            y: Math.max(row.height - implicitHeight, 0) / 2
            title: row.title
            note: row.note
        }
        Item {
            id: slot
            x: row.width - row.control_width
            y: Math.max(row.height - row.control_height, 0) / 2
            width: row.control_width
            height: row.control_height
        }
    }

    Flickable {
        id: flick
        contentWidth: width
        contentHeight: column.implicitHeight + 24
        clip: true
        boundsBehavior: Flickable.StopAtBounds
        // The kept position is taken at the start and whenever the app moves it. No binding: each
        // write back would set contentY again, which stops the wheel's scroll after its first step.
        Component.onCompleted: contentY = MainWindow.settings_scroll_y
        onContentYChanged: if (MainWindow.settings_scroll_y !== contentY) MainWindow.settings_scroll_y = contentY
        Connections {
            target: MainWindow
            function onSettings_scroll_yChanged() {
                if (Math.abs(flick.contentY - MainWindow.settings_scroll_y) > 0.5) flick.contentY = MainWindow.settings_scroll_y
            }
        }

        Column {
            id: column
            x: 28
            width: page.content_width
            spacing: 10

            // Why a setting could not be read or kept, in full.
            Text {
                objectName: "SettingsNote"
                visible: text !== ""
                width: page.content_width
                text: SettingsPageData.settings_note
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                font.pixelSize: 14
                color: ThemeData.text
                Accessible.role: Accessible.StaticText
                Accessible.name: text
            }
            Loader {
                active: SettingsPageData.update_prompt_shown
                visible: active
                width: page.content_width
                sourceComponent: SectionCaption { objectName: "NewVersionHeading"; title: "New version" }
            }
            Loader {
                active: SettingsPageData.update_prompt_shown
                visible: active
                width: page.content_width
                sourceComponent: UpdatePrompt {
                    width: page.content_width
                    title: SettingsPageData.update_prompt_title
                    body: SettingsPageData.update_prompt_body
                    kind: SettingsPageData.update_prompt_kind
                    notes_heading: SettingsPageData.update_notes_heading
                    notes: SettingsPageData.release_notes
                    notes_link: SettingsPageData.release_notes_link
                    onNotes_opened: SettingsPageData.release_notes_opened()
                    onInstall_clicked: SettingsPageData.update_accepted()
                    onLater_clicked: SettingsPageData.update_later()
                    onSkip_clicked: SettingsPageData.update_skipped()
                }
            }

            SectionCaption { width: page.content_width; title: "Nerd out" }
            Item {
                width: page.content_width
                height: nerd_rows.implicitHeight + 36
                Divider {}
                Column {
                    id: nerd_rows
                    x: 18
                    y: 18
                    spacing: 16
                    SettingRow {
                        title: "Nerd out"
                        note: "Process ids, threads, handles and loaded files on every page."
                        ToggleSwitch {
                            id: nerd_switch
                            label: "Nerd out"
                            onToggled: (on) => {
                                SettingsPageData.nerd_out = on
                                SettingsPageData.nerd_out_changed(on)
                            }
                        }
                        Binding { target: nerd_switch; property: "checked"; value: SettingsPageData.nerd_out }
                    }
                    SettingRow {
                        title: "Open with Nerd out on"
                        ToggleSwitch {
                            id: nerd_start_switch
                            label: "Open with Nerd out on"
                            onToggled: (on) => {
                                SettingsPageData.nerd_at_start = on
                                SettingsPageData.nerd_at_start_changed(on)
                            }
                        }
                        Binding { target: nerd_start_switch; property: "checked"; value: SettingsPageData.nerd_at_start }
                    }
                    Loader {
                        active: SettingsPageData.nerd_out
                        visible: active
                        width: page.content_width - 36
                        sourceComponent: TaskmgrRow {
                            width: page.content_width - 36
                            replaced: SettingsPageData.task_manager_replaced
                            switchable: SettingsPageData.task_manager_switchable
                            note: SettingsPageData.task_manager_note
                            onToggled: SettingsPageData.task_manager_toggled()
                        }
                    }
                }
            }

            SectionCaption { width: page.content_width; title: "Starting and closing" }
            Item {
                width: page.content_width
                height: start_rows.implicitHeight + 36
                Divider {}
                Column {
                    id: start_rows
                    x: 18
                    y: 18
                    spacing: 16
                    SettingRow {
                        title: "Start with Windows"
                        note: SettingsPageData.start_with_windows_note
                        ToggleSwitch {
                            id: start_switch
                            label: "Start with Windows"
                            enabled: SettingsPageData.start_with_windows_switchable
                            onToggled: (on) => {
                                SettingsPageData.start_with_windows = on
                                SettingsPageData.start_with_windows_changed(on)
                            }
                        }
                        Binding { target: start_switch; property: "checked"; value: SettingsPageData.start_with_windows }
                    }
                    SettingRow {
                        title: "Keep recording when closed"
                        note: SettingsPageData.keep_running_note
                        ToggleSwitch {
                            id: keep_switch
                            objectName: "KeepRunningSwitch"
                            label: "Keep recording when closed"
                            enabled: SettingsPageData.keep_running_switchable
                            onToggled: (on) => {
                                SettingsPageData.keep_running = on
                                SettingsPageData.keep_running_changed(on)
                            }
                        }
                        Binding { target: keep_switch; property: "checked"; value: SettingsPageData.keep_running }
                    }
                }
            }

            SectionCaption { width: page.content_width; title: "History" }
            Item {
                width: page.content_width
                height: history_row.implicitHeight + 36
                Divider {}
                SettingRow {
                    id: history_row
                    x: 18
                    y: 18
                    title: "Keep history for"
                    note: SettingsPageData.history_size_text
                    control_width: history_choice.width
                    control_height: 30
                    TabStrip {
                        id: history_choice
                        objectName: "KeepHistoryChoice"
                        tabs: ["7 days", "14 days", "30 days"]
                        Binding on current_index { value: SettingsPageData.keep_history_choice }
                        onTab_chosen: (index) => {
                            SettingsPageData.keep_history_choice = index
                            SettingsPageData.keep_history_chosen(index)
                        }
                    }
                }
            }

            SectionCaption { width: page.content_width; title: "File Explorer" }
            Item {
                width: page.content_width
                height: explorer_row.implicitHeight + 36
                Divider {}
                SettingRow {
                    id: explorer_row
                    x: 18
                    y: 18
                    title: "\"What's holding this?\" in the right-click menu"
                    note: SettingsPageData.explorer_menu_note
                    ControlledToggleSwitch {
                        label: "What's holding this? in the right-click menu"
                        enabled: SettingsPageData.explorer_menu_switchable
                        checked: SettingsPageData.explorer_menu_on
                        onToggle_requested: SettingsPageData.explorer_menu_toggled()
                    }
                }
            }

            SectionCaption { width: page.content_width; title: "Updates" }
            Item {
                width: page.content_width
                height: update_rows.implicitHeight + 28
                Divider {}
                Column {
                    id: update_rows
                    x: 10
                    y: 10
                    width: page.content_width - 20
                    spacing: 2
                    Repeater {
                        model: [
                            {title: "Install new versions by themselves",
                             description: "In use after the next start; never restarts by itself."},
                            {title: "Tell me about new versions", description: "\"Update\" shows beside the name."},
                            // A copy that cannot update itself has no button to press.
                            {title: "Never look",
                             description: SettingsPageData.updates_available ? "Only when you press the button below."
                                                                             : "Varnoke does not look for new versions."}
                        ]
                        OptionCard {
                            width: update_rows.width
                            title: modelData.title
                            description: modelData.description
                            selected: SettingsPageData.updates_mode === index
                            onClicked: {
                                SettingsPageData.updates_mode = index
                                SettingsPageData.updates_mode_chosen(index)
                            }
                        }
                    }
                    Item {
                        width: update_rows.width
                        height: 13
                        Rectangle { x: 10; y: 6; width: parent.width - 20; height: 1; color: page.divider }
                    }
                    Item {
                        id: status_row
                        width: update_rows.width
                        implicitHeight: Math.max(status_label.implicitHeight, SettingsPageData.look_now_enabled ? 30 : 0)
                        height: implicitHeight
                        UpdateStatusLabel {
                            id: status_label
                            x: 10
                            y: Math.max(status_row.height - implicitHeight, 0) / 2
                            width: status_row.width - 18 - (look_now.active ? look_now.width + 16 : 0)
                            status: SettingsPageData.update_status
                            note: SettingsPageData.update_look_note
                            note_shown: SettingsPageData.updates_available
                        }
                        Loader {
                            id: look_now
                            active: SettingsPageData.look_now_enabled
                            visible: active
                            x: status_row.width - 8 - width
                            y: Math.max(status_row.height - 30, 0) / 2
                            sourceComponent: TextButton {
                                objectName: "LookNowButton"
                                height: 30
                                label: "Look for updates now (goes online)"
                                onClicked: SettingsPageData.look_now()
                            }
                        }
                    }
                }
            }

            SectionCaption { width: page.content_width; title: "Your data" }
            Item {
                width: page.content_width
                height: data_row.implicitHeight + 36
                Divider {}
                SettingRow {
                    id: data_row
                    x: 18
                    y: 18
                    title: "Varnoke's files"
                    note: SettingsPageData.data_text
                    control_width: open_folder.width
                    control_height: 30
                    TextButton {
                        id: open_folder
                        height: 30
                        label: "Open the folder"
                        onClicked: SettingsPageData.open_folder_clicked()
                    }
                }
            }

            Loader {
                active: SettingsPageData.promo_text !== ""
                visible: active
                width: page.content_width
                sourceComponent: PromoCard {
                    width: page.content_width
                    text: SettingsPageData.promo_text
                    onClose_clicked: SettingsPageData.dismiss_promo()
                }
            }
            Item { objectName: "SettingsEndMarker"; width: page.content_width; height: 0 }
        }
    }
}
