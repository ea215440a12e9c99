// The UI contract: every property, callback and method of MainWindow and the fifteen globals,
// checked from one table of names by a QML file that reads and calls each of them by name (any
// QML warning fails), and by the globals' own declarations; then the rules their writes follow.
// Kept whole, though long: most of it is the one table of names.

#include <QJSValue>
#include <QMetaMethod>
#include <QMetaProperty>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickWindow>
#include <QSignalSpy>
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <map>
#include <memory>
#include <thread>

#include "qt_test_support.h"
#include "row_names.h"
#include "theme_names.h"
#include "window/locked_files/locked_files_page_data.h"
#include "window/now/charts_page_data.h"
#include "window/report/report_page_data.h"
#include "window/settings/settings_page_data.h"
#include "window/shared/color_scheme_data.h"
#include "window/shared/main_window.h"
#include "window/shared/theme_data.h"
#include "window/shell/ui_globals_holder.h"
#include "window/system_info/memory_speed_page_data.h"
#include "window/system_info/speed_test_page_data.h"
#include "window/system_info/summary_page_data.h"
#include "window/windows/windows_page_data.h"

namespace {

// One name of the contract. type: b bool, i int, r real, s string, img image URL, c colour,
// strings a list of strings, reals a list of reals, list:<Row> a list of that record,
// record:<Row> a record; "signal" (start: its arguments, "type name" separated by commas) or
// "method" (start: "argument type->result type=what it returns for a sample argument"). start: the start value as text, lists of
// strings joined by "|"; empty means empty, 0 or false. qml_writes: QML may write it.
struct Name {
    // The class name of the owning global. It is matched against QMetaObject::className in the
    // declaration test and written verbatim as the QML identifier in the generated file, so it has
    // to be both the C++ class name and the name QML knows the global by.
    const char* global;
    // The member name as declared in C++ and as read in QML. For a signal, the QML handler is
    // named by prefixing "on" and upper-casing the first letter, so page_changed is handled by
    // onPage_changed.
    const char* name;
    // Selects the branch taken in contract_qml, shown and the declaration test. Any code other
    // than b, i, r, s, img, c or record: falls through to QAbstractListModel* in declared_type, so
    // "strings" and "reals" are expected to be list models too.
    const char* type;
    // For properties this is compared as text with what shown() prints. For signals it is the
    // argument list, and for methods it has the form "argument->result=expected", so its meaning
    // depends on type.
    const char* start;
    // Only the declaration test checks this, against QMetaProperty::isWritable. The QML test reads
    // each property but never writes one.
    bool qml_writes;
};

// clang-format off
const Name contract_names[] = {
    {"ColorSchemeData", "color_scheme", "i", "", false},
    {"ColorSchemeData", "dark", "b", "", false},
    {"ColorSchemeData", "foreground", "c", "#E6000000", false},
    {"ColorSchemeData", "background", "c", "#FFFFFF", false},
    {"CategoryPalette", "category_color", "method", "real->color=#E7E3D9", false},
    {"AboutPageData", "licences", "list:LicenceSection", "", false},
    {"AboutPageData", "licences_shown", "b", "", true},
    {"AboutPageData", "credit_text", "s", "", true},
    {"AboutPageData", "privacy_notes", "strings", "", false},
    {"AboutPageData", "promo_text", "s", "", true},
    {"AboutPageData", "maker_text", "s", "", true},
    {"AboutPageData", "version_text", "s", "", true},
    {"AboutPageData", "show_licences", "signal", "bool shown", false},
    {"AboutPageData", "dismiss_promo", "signal", "", false},
    {"AboutPageData", "toolkit_home_opened", "signal", "", false},
    {"ReportPageData", "saved", "b", "", true},
    {"ReportPageData", "busy", "b", "", true},
    {"ReportPageData", "report_text", "s", "", true},
    {"ReportPageData", "notice", "s", "", true},
    {"ReportPageData", "span", "i", "", true},
    {"ReportPageData", "open_saved", "signal", "", false},
    {"ReportPageData", "show_saved", "signal", "", false},
    {"ReportPageData", "save_report", "signal", "", false},
    {"ReportPageData", "span_chosen", "signal", "int span", false},
    {"SettingsPageData", "settings_note", "s", "", true},
    {"SettingsPageData", "start_with_windows", "b", "", true},
    {"SettingsPageData", "start_with_windows_note", "s", "", true},
    {"SettingsPageData", "data_text", "s", "", true},
    {"SettingsPageData", "explorer_menu_note", "s", "", true},
    {"SettingsPageData", "explorer_menu_on", "b", "", true},
    {"SettingsPageData", "history_size_text", "s", "", true},
    {"SettingsPageData", "keep_history_choice", "i", "", true},
    {"SettingsPageData", "keep_running", "b", "", true},
    {"SettingsPageData", "start_with_windows_switchable", "b", "true", true},
    {"SettingsPageData", "explorer_menu_switchable", "b", "true", true},
    {"SettingsPageData", "keep_running_switchable", "b", "true", true},
    {"SettingsPageData", "keep_running_note", "s", "", true},
    {"SettingsPageData", "nerd_out", "b", "", true},
    {"SettingsPageData", "nerd_at_start", "b", "", true},
    {"SettingsPageData", "update_prompt_kind", "i", "", true},
    {"SettingsPageData", "update_prompt_body", "s", "", true},
    {"SettingsPageData", "release_notes_link", "s", "", true},
    {"SettingsPageData", "release_notes", "s", "", true},
    {"SettingsPageData", "update_notes_heading", "s", "", true},
    {"SettingsPageData", "update_prompt_shown", "b", "", true},
    {"SettingsPageData", "update_prompt_title", "s", "", true},
    {"SettingsPageData", "promo_text", "s", "", true},
    {"SettingsPageData", "task_manager_replaced", "b", "", true},
    {"SettingsPageData", "task_manager_switchable", "b", "", true},
    {"SettingsPageData", "task_manager_note", "s", "", true},
    {"SettingsPageData", "look_now_enabled", "b", "", true},
    {"SettingsPageData", "update_idle", "b", "", true},
    {"SettingsPageData", "updates_available", "b", "", true},
    {"SettingsPageData", "update_status", "s", "", true},
    {"SettingsPageData", "updates_mode", "i", "1", true},
    {"SettingsPageData", "update_look_note", "s", "", true},
    {"SettingsPageData", "start_with_windows_changed", "signal", "bool on", false},
    {"SettingsPageData", "explorer_menu_toggled", "signal", "", false},
    {"SettingsPageData", "keep_history_chosen", "signal", "int choice", false},
    {"SettingsPageData", "keep_running_changed", "signal", "bool on", false},
    {"SettingsPageData", "look_now", "signal", "", false},
    {"SettingsPageData", "nerd_at_start_changed", "signal", "bool on", false},
    {"SettingsPageData", "nerd_out_changed", "signal", "bool on", false},
    {"SettingsPageData", "update_accepted", "signal", "", false},
    {"SettingsPageData", "update_later", "signal", "", false},
    {"SettingsPageData", "update_skipped", "signal", "", false},
    {"SettingsPageData", "release_notes_opened", "signal", "", false},
    {"SettingsPageData", "dismiss_promo", "signal", "", false},
    {"SettingsPageData", "task_manager_toggled", "signal", "", false},
    {"SettingsPageData", "updates_mode_chosen", "signal", "int mode", false},
    {"SettingsPageData", "open_folder_clicked", "signal", "", false},
    {"LockedFilesPageData", "looking", "b", "", true},
    {"LockedFilesPageData", "picker_open", "b", "", true},
    {"LockedFilesPageData", "path", "s", "", true},
    {"LockedFilesPageData", "holders", "list:LockedHolderRow", "", false},
    {"LockedFilesPageData", "status_text", "s", "", true},
    {"LockedFilesPageData", "dragging", "b", "", true},
    {"LockedFilesPageData", "example_path", "s", "", true},
    {"LockedFilesPageData", "holder_action", "signal", "int pid,int action", false},
    {"LockedFilesPageData", "look_up_path", "signal", "string path", false},
    {"LockedFilesPageData", "pick_path", "signal", "bool folder", false},
    {"LockedFilesPageData", "cancel_lookup", "signal", "", false},
    {"StartupPageData", "reading", "b", "", true},
    {"StartupPageData", "windows_own_label", "s", "", true},
    {"StartupPageData", "windows_own_offered", "b", "true", true},
    {"StartupPageData", "entries", "list:StartupRow", "", false},
    {"StartupPageData", "show_windows_own", "b", "", true},
    {"StartupPageData", "notice", "s", "", true},
    {"StartupPageData", "count_text", "s", "", true},
    {"StartupPageData", "switch_entry", "signal", "string id,bool on", false},
    {"StartupPageData", "switch_entry_confirmed", "signal", "string id,bool yes", false},
    {"StartupPageData", "show_windows_own_changed", "signal", "bool shown", false},
    {"WindowsPageData", "window_detail", "s", "", true},
    {"WindowsPageData", "actions", "list:RowAction", "", false},
    {"WindowsPageData", "hidden_label", "s", "", true},
    {"WindowsPageData", "counts_text", "s", "", true},
    {"WindowsPageData", "action_message", "s", "", true},
    {"WindowsPageData", "action_failed", "b", "", true},
    {"WindowsPageData", "windows", "list:WindowRow", "", false},
    {"WindowsPageData", "show_hidden", "b", "", true},
    {"WindowsPageData", "window_action", "signal", "int code", false},
    {"WindowsPageData", "show_hidden_changed", "signal", "bool on", false},
    {"WindowsPageData", "window_selected", "signal", "string key", false},
    {"SpeedTestPageData", "start_text", "s", "Test the internet speed (goes online)", true},
    {"SpeedTestPageData", "latest_summary", "s", "", true},
    {"SpeedTestPageData", "servers_text", "s", "", true},
    {"SpeedTestPageData", "download_value", "s", "", true},
    {"SpeedTestPageData", "download_detail", "s", "", true},
    {"SpeedTestPageData", "download_range", "s", "", true},
    {"SpeedTestPageData", "download_chart", "img", "", true},
    {"SpeedTestPageData", "earlier_results", "list:SpeedResultRow", "", false},
    {"SpeedTestPageData", "has_result", "b", "", true},
    {"SpeedTestPageData", "duration_text", "s", "", true},
    {"SpeedTestPageData", "running_status", "s", "", true},
    {"SpeedTestPageData", "live_text", "s", "", true},
    {"SpeedTestPageData", "live_chart", "img", "", true},
    {"SpeedTestPageData", "live_unit", "s", "", true},
    {"SpeedTestPageData", "phase_text", "s", "", true},
    {"SpeedTestPageData", "test_running", "b", "", true},
    {"SpeedTestPageData", "data_used_text", "s", "", true},
    {"SpeedTestPageData", "phase", "i", "", true},
    {"SpeedTestPageData", "progress", "r", "", true},
    {"SpeedTestPageData", "upload_value", "s", "", true},
    {"SpeedTestPageData", "upload_detail", "s", "", true},
    {"SpeedTestPageData", "upload_range", "s", "", true},
    {"SpeedTestPageData", "upload_chart", "img", "", true},
    {"SpeedTestPageData", "fitness_text", "s", "", true},
    {"SpeedTestPageData", "latest_text", "s", "", true},
    {"SpeedTestPageData", "delay_value", "s", "", true},
    {"SpeedTestPageData", "delay_note", "s", "", true},
    {"SpeedTestPageData", "notes", "list:SpeedVerdictRow", "", false},
    {"SpeedTestPageData", "speed_start_clicked", "signal", "", false},
    {"SpeedTestPageData", "speed_stop_clicked", "signal", "", false},
    {"MemorySpeedPageData", "drive_test", "record:BenchView", "", false},
    {"MemorySpeedPageData", "memory_test", "record:BenchView", "", false},
    {"MemorySpeedPageData", "stress_test", "record:BenchView", "", false},
    {"MemorySpeedPageData", "test_option_chosen", "signal", "string kind,int index", false},
    {"MemorySpeedPageData", "test_start_clicked", "signal", "string kind", false},
    {"MemorySpeedPageData", "test_stop_clicked", "signal", "string kind", false},
    {"SummaryPageData", "section_title", "s", "", true},
    {"SummaryPageData", "hardware_status", "s", "", true},
    {"SummaryPageData", "part_detail_note", "s", "", true},
    {"SummaryPageData", "part_facts", "list:PartSection", "", false},
    {"SummaryPageData", "reading_hardware", "b", "", true},
    {"SummaryPageData", "section", "s", "summary", true},
    {"SummaryPageData", "part_list", "list:SummaryNavRow", "", false},
    {"SummaryPageData", "part_sensors", "list:OverviewSection", "", false},
    {"SummaryPageData", "sensors_text", "s", "", true},
    {"SummaryPageData", "sensors_state", "i", "", true},
    {"SummaryPageData", "sensors_detail", "s", "", true},
    {"SummaryPageData", "part_overview", "list:SummaryPartRow", "", false},
    {"SummaryPageData", "summary_rows", "list:SummaryRow", "", false},
    {"SummaryPageData", "set_up_sensors", "signal", "int code", false},
    {"SummaryPageData", "section_chosen", "signal", "string key", false},
    {"ChartsPageData", "memory_chosen", "b", "", true},
    {"ChartsPageData", "memory_segments", "list:MemorySegment", "", false},
    {"ChartsPageData", "chart_notice", "s", "", true},
    {"ChartsPageData", "legend_entries", "list:LegendRow", "", false},
    {"ChartsPageData", "legend_height", "r", "", true},
    {"ChartsPageData", "metric", "i", "", true},
    {"ChartsPageData", "chart_verdict_note", "s", "", true},
    {"ChartsPageData", "chart_image", "img", "", true},
    {"ChartsPageData", "axis_label_width", "r", "", true},
    {"ChartsPageData", "chart_verdict", "s", "", true},
    {"ChartsPageData", "busy_caption", "s", "", true},
    {"ChartsPageData", "busy_level", "i", "", true},
    {"ChartsPageData", "value_axis_labels", "list:ChartTick", "", false},
    {"ChartsPageData", "tiles", "list:ChartCardRow", "", false},
    {"ChartsPageData", "memory_facts", "list:MemoryFact", "", false},
    {"ChartsPageData", "memory_advice", "s", "", true},
    {"ChartsPageData", "time_axis_labels", "list:TimeLabel", "", false},
    {"ChartsPageData", "metric_chosen", "signal", "int metric", false},
    {"HistoryPageData", "cursor_markers", "list:CursorMarker", "", false},
    {"HistoryPageData", "event_labels", "list:MarkerLabel", "", false},
    {"HistoryPageData", "legend_entries", "list:LegendRow", "", false},
    {"HistoryPageData", "legend_height", "r", "", true},
    {"HistoryPageData", "chart_image", "img", "", true},
    {"HistoryPageData", "plot_bottom", "r", "", true},
    {"HistoryPageData", "axis_label_width", "r", "", true},
    {"HistoryPageData", "plot_width", "r", "", true},
    {"HistoryPageData", "moment_shares", "list:MomentShare", "", false},
    {"HistoryPageData", "moment_shown", "b", "", true},
    {"HistoryPageData", "moment_readout", "s", "", true},
    {"HistoryPageData", "moment_sentence", "s", "", true},
    {"HistoryPageData", "has_selection", "b", "", true},
    {"HistoryPageData", "value_axis_labels", "list:ChartTick", "", false},
    {"HistoryPageData", "tiles", "list:ChartCardRow", "", false},
    {"HistoryPageData", "time_axis_labels", "list:TimeLabel", "", false},
    {"ExpertViewData", "buttons", "list:RowAction", "", false},
    {"ExpertViewData", "empty_text", "s", "", true},
    {"ExpertViewData", "filter_text", "s", "", true},
    {"ExpertViewData", "filtered", "b", "", true},
    {"ExpertViewData", "columns", "strings", "", false},
    {"ExpertViewData", "rows", "list:ExpertTableRow", "", false},
    {"ExpertViewData", "summary", "s", "", true},
    {"ExpertViewData", "nerd_out", "b", "", true},
    {"ExpertViewData", "idle", "b", "", true},
    {"ExpertViewData", "facts_left", "list:ExpertFact", "", false},
    {"ExpertViewData", "facts_right", "list:ExpertFact", "", false},
    {"ExpertViewData", "table_note", "s", "", true},
    {"ExpertViewData", "sub_tab", "i", "", true},
    {"ExpertViewData", "sub_tabs", "strings", "", false},
    {"ExpertViewData", "table_caption", "s", "", true},
    {"ExpertViewData", "column_widths", "reals", "", false},
    {"ExpertViewData", "expert_tab", "signal", "int index", false},
    {"ExpertViewData", "expert_filter_changed", "signal", "string text", false},
    {"ExpertViewData", "pick_window", "signal", "", false},
    {"ExpertViewData", "expert_row_chosen", "signal", "string key", false},
    {"ExpertViewData", "expert_sort_chosen", "signal", "int column", false},
    {"ExpertViewData", "expert_command", "signal", "int code", false},
    {"MainWindow", "app_name", "s", "", false},
    {"MainWindow", "update_note", "s", "", false},
    {"MainWindow", "update_badge", "s", "", false},
    {"MainWindow", "app_icon_small", "img", "", false},
    {"MainWindow", "app_icon_large", "img", "", false},
    {"MainWindow", "has_app_icon", "b", "", false},
    {"MainWindow", "current_page", "i", "", true},
    {"MainWindow", "window_height", "r", "800", false},
    {"MainWindow", "admin_note", "s", "", false},
    {"MainWindow", "load_sentence", "s", "", false},
    {"MainWindow", "list_summary", "s", "", false},
    {"MainWindow", "sort_column", "i", "", false},
    {"MainWindow", "sort_descending", "b", "", false},
    {"MainWindow", "process_rows", "list:ProcessRow", "", false},
    {"MainWindow", "rows_ready", "b", "", false},
    {"MainWindow", "no_match_text", "s", "", false},
    {"MainWindow", "follow_selection", "b", "", false},
    {"MainWindow", "has_selection", "b", "", false},
    {"MainWindow", "process_detail", "record:DetailPanel", "", false},
    {"MainWindow", "detail_lines", "list:DetailFactRow", "", false},
    {"MainWindow", "detail_actions_a", "list:RowAction", "", false},
    {"MainWindow", "detail_actions_b", "list:RowAction", "", false},
    {"MainWindow", "detail_height", "r", "420", true},
    {"MainWindow", "nerd_panel_height", "r", "300", false},
    {"MainWindow", "narrow", "b", "", false},
    {"MainWindow", "live_chart_width", "r", "", true},
    {"MainWindow", "live_chart_height", "r", "", true},
    {"MainWindow", "history_spans", "strings", "1 hour|24 hours|7 days|30 days", false},
    {"MainWindow", "history_header", "s", "", false},
    {"MainWindow", "history_empty_note", "s", "", false},
    {"MainWindow", "history_chart_width", "r", "", true},
    {"MainWindow", "history_chart_height", "r", "", true},
    {"MainWindow", "history_rows", "list:HistoryRow", "", false},
    {"MainWindow", "history_cursor_position", "r", "1", false},
    {"MainWindow", "history_cursor_text", "s", "", false},
    {"MainWindow", "autostart_note", "s", "", false},
    {"MainWindow", "traffic_note", "s", "", false},
    {"MainWindow", "traffic_action_label", "s", "", false},
    {"MainWindow", "traffic_disk_rate", "s", "", false},
    {"MainWindow", "traffic_disk_split", "s", "", false},
    {"MainWindow", "traffic_net_total", "s", "", false},
    {"MainWindow", "traffic_net_split", "s", "", false},
    {"MainWindow", "traffic_net_note", "s", "", false},
    {"MainWindow", "traffic_disk_chart", "img", "", false},
    {"MainWindow", "traffic_net_chart", "img", "", false},
    {"MainWindow", "traffic_chart_width", "r", "", true},
    {"MainWindow", "traffic_chart_height", "r", "", true},
    {"MainWindow", "traffic_empty_note", "s", "", false},
    {"MainWindow", "traffic_columns", "strings", "Reading|Writing", false},
    {"MainWindow", "traffic_rows", "list:TrafficRow", "", false},
    {"MainWindow", "traffic_app_name", "s", "", false},
    {"MainWindow", "traffic_trace_flag", "b", "", false},
    {"MainWindow", "rule_rows", "list:RuleRow", "", false},
    {"MainWindow", "rule_suggestions", "strings", "", false},
    {"MainWindow", "rule_targets", "strings", "", false},
    {"MainWindow", "no_rules_title", "s", "", false},
    {"MainWindow", "rules_explanation", "s", "", false},
    {"MainWindow", "rules_note", "s", "", false},
    {"MainWindow", "action_log_note", "s", "", false},
    {"MainWindow", "action_log_empty_text", "s", "", false},
    {"MainWindow", "action_log_rows", "list:ActionLogRow", "", false},
    {"MainWindow", "safe_stop_waiting", "b", "", false},
    {"MainWindow", "safe_stop_headline", "s", "", false},
    {"MainWindow", "safe_stop_detail", "s", "", false},
    {"MainWindow", "safe_stop_style", "i", "", false},
    {"MainWindow", "safe_stop_choices", "list:RowAction", "", false},
    {"MainWindow", "monitor_tab", "i", "", true},
    {"MainWindow", "search_text", "s", "", true},
    {"MainWindow", "history_span", "i", "", true},
    {"MainWindow", "autostart_checked", "b", "", true},
    {"MainWindow", "keep_running_checked", "b", "", true},
    {"MainWindow", "autostart_switchable", "b", "true", false},
    {"MainWindow", "keep_running_switchable", "b", "true", false},
    {"MainWindow", "keep_running_note", "s", "", false},
    {"MainWindow", "traffic_view", "i", "", true},
    {"MainWindow", "traffic_scroll_y", "r", "", true},
    {"MainWindow", "settings_scroll_y", "r", "", true},
    {"MainWindow", "notice_hovered", "b", "", true},
    {"MainWindow", "page_changed", "signal", "int page", false},
    {"MainWindow", "toggle_nerd_out", "signal", "", false},
    {"MainWindow", "search_changed", "signal", "string text", false},
    {"MainWindow", "sort_by", "signal", "int column", false},
    {"MainWindow", "line_selected", "signal", "string key,int pid", false},
    {"MainWindow", "detail_tab_opened", "signal", "string key,int pid,int tab", false},
    {"MainWindow", "group_toggled", "signal", "string key", false},
    {"MainWindow", "clear_selection", "signal", "", false},
    {"MainWindow", "action_requested", "signal", "int code", false},
    {"MainWindow", "detail_command", "signal", "int code", false},
    {"MainWindow", "autostart_toggled", "signal", "bool on", false},
    {"MainWindow", "keep_running_toggled", "signal", "bool on", false},
    {"MainWindow", "history_span_chosen", "signal", "int span", false},
    {"MainWindow", "history_item_chosen", "signal", "string key", false},
    {"MainWindow", "history_selection_cleared", "signal", "", false},
    {"MainWindow", "history_cursor_moved", "signal", "real position", false},
    {"MainWindow", "traffic_view_chosen", "signal", "int view", false},
    {"MainWindow", "traffic_app_picked", "signal", "string key", false},
    {"MainWindow", "traffic_action", "signal", "", false},
    {"MainWindow", "new_rule", "signal", "", false},
    {"MainWindow", "rule_edited", "signal", "int rule_id,int setting,int index", false},
    {"MainWindow", "rule_end_answered", "signal", "int rule_id,bool yes", false},
    {"MainWindow", "suggestion_added", "signal", "int index", false},
    {"MainWindow", "rule_deleted", "signal", "int rule_id", false},
    {"MainWindow", "rule_switched", "signal", "int rule_id,bool on", false},
    {"MainWindow", "undo_requested", "signal", "int entry_id", false},
    {"MainWindow", "safe_stop_choice", "signal", "int code", false},
    {"MainWindow", "safe_stop_dismissed", "signal", "", false},
    {"MainWindow", "clamp_scroll_offset", "signal", "real top,real height", false},
    {"MainWindow", "list_key_pressed", "method", "string->bool=", false},
    {"MainWindow", "rule_targets_opened", "method", "->bool=", false},
};
// clang-format on

// Every name of the table, ThemeData's 54 (light at start) included.
std::vector<Name> all_names() {
    // The static table comes first and the theme names follow, so the indices used for the
    // generated nK properties are stable between contract_qml and the first test.
    std::vector<Name> names(std::begin(contract_names), std::end(contract_names));
    for (const ThemeValue& value : theme_values) {
        const std::string_view light = value.light;
        // The type is inferred from the light value alone. A value beginning with '#' becomes a
        // colour and the exact text "false" becomes a bool; anything else is a string. For example
        // "#FFFFFF" gives "c".
        const char* type = light.starts_with('#') ? "c" : (light == "false" ? "b" : "s");
        // A false bool gets an empty start because shown() prints false as empty. Colour texts are
        // kept as they are, so they must already be in shown()'s form: upper case, #RRGGBB when
        // opaque, #AARRGGBB otherwise.
        names.push_back({"ThemeData", value.name, type, light == "false" ? "" : value.light, false});
    }
    return names;
}

// The C++ type a contract type is declared with.
const char* declared_type(std::string_view type) {
    // These strings must equal what QMetaProperty::typeName reports. "r" maps to double because
    // QML reals are declared as double on the C++ side.
    if (type == "b") return "bool";
    if (type == "i") return "int";
    if (type == "r") return "double";
    if (type == "s" || type == "img") return "QString";
    if (type == "c") return "QColor";
    if (type.starts_with("record:")) return "QVariantMap";
    // Reached by every list: type as well as "strings" and "reals", so each of them must be
    // declared as a model pointer.
    return "QAbstractListModel*";
}

// The QML type a property of that contract type is read into.
const char* qml_type(std::string_view type) {
    // Records and lists fall through to var. Image URLs are read as plain strings, which lets
    // shown() compare them as text.
    if (type == "b") return "bool";
    if (type == "i") return "int";
    if (type == "r") return "real";
    if (type == "s" || type == "img") return "string";
    if (type == "c") return "color";
    return "var";
}

// Takes the type word of an argument, so "int pid" gives "int".
QString qml_type_of_argument(const QString& argument) { return argument.section(' ', 0, 0); }

// A value QML passes for an argument of that type, and how it reads back.
QString sample_argument(const QString& type) {
    // An empty type comes from a method with no argument, such as "->bool=", and gives no argument
    // at all, so the call is written with empty parentheses.
    if (type.isEmpty()) return {};
    // The quotes are part of the QML source text. When expected calls are built they are removed,
    // because the handler's join prints the bare value x.
    if (type == "string") return QStringLiteral("\"x\"");
    if (type == "int") return QStringLiteral("7");
    if (type == "bool") return QStringLiteral("true");
    // Every type not listed above, which in the table means real, gets 0.5.
    return QStringLiteral("0.5");
}

// Maps QML argument type names to the names QMetaMethod::parameterTypeName reports. int and bool
// are spelled the same in both, so they pass through unchanged.
QString cpp_argument_type(const QString& type) {
    if (type == "string") return QStringLiteral("QString");
    if (type == "real") return QStringLiteral("double");
    return type;
}

// "int pid,int action" gives {"int pid", "int action"}. Because of SkipEmptyParts, an empty start
// gives an empty list, so signals without arguments get no parameters.
QStringList arguments_of(const Name& name) {
    return QString::fromLatin1(name.start).split(',', Qt::SkipEmptyParts);
}

// The QML file: one typed property per contract property and method result, one Connections
// handler per callback that notes its call, and a function that raises every callback.
QByteArray contract_qml(const std::vector<Name>& names) {
    // Property declarations and raise calls are gathered into flat strings. Handlers are grouped
    // per global in a std::map, which yields one Connections block per global, emitted in the
    // sorted order of the global names.
    QString properties;
    std::map<QString, QString> handlers;
    QString raises;
    for (size_t i = 0; i < names.size(); ++i) {
        const Name& name = names[i];
        const QString global = QString::fromLatin1(name.global);
        const QString member = QString::fromLatin1(name.name);
        const std::string_view type = name.type;
        // For "real->color=#E7E3D9" the argument is "real" and the result is "color", which yields
        // "property color nK: CategoryPalette.category_color(0.5)". K is the table index, so the
        // first test can find the result by the same index.
        if (type == "method") {
            const QString argument = QString::fromLatin1(name.start).section(QStringLiteral("->"), 0, 0);
            // section("->", 1) keeps everything after the arrow, and section('=', 0, 0) then cuts
            // off the expected value, leaving only the result type.
            const QString result = QString::fromLatin1(name.start).section(QStringLiteral("->"), 1).section('=', 0, 0);
            properties += QStringLiteral("    property %1 n%2: %3.%4(%5)\n")
                              .arg(result).arg(i).arg(global, member, sample_argument(argument));
        } else if (type == "signal") {
            QStringList parameters;
            QStringList samples;
            for (const QString& argument : arguments_of(name)) {
                // The names after the space serve twice: as the handler's parameter list and
                // inside the array literal whose join records the received values.
                parameters.append(argument.section(' ', 1));
                samples.append(sample_argument(qml_type_of_argument(argument)));
            }
            const QString handler_name = QStringLiteral("on") + member.left(1).toUpper() + member.mid(1);
            // Each handler pushes text such as "ReportPageData.span_chosen(7)". JavaScript's join
            // prints true, 7, 0.5 and x without quotes, and a signal with no arguments records
            // "Global.member()".
            handlers[global] += QStringLiteral("        function %1(%2) { calls.push(\"%3.%4(\" + [%2].join(\",\") + \")\") }\n")
                                    .arg(handler_name, parameters.join(','), global, member);
            // raise_all emits every signal from QML by calling it. If a signal name or argument
            // count does not match, the call fails and shows up as a QML warning or as a missing
            // entry in calls.
            raises += QStringLiteral("        %1.%2(%3)\n").arg(global, member, samples.join(','));
        } else {
            properties += QStringLiteral("    property %1 n%2: %3.%4\n")
                              .arg(QString::fromLatin1(qml_type(type))).arg(i).arg(global, member);
        }
    }
    // calls starts as an empty JavaScript array, and the handlers append to it. Every typed
    // property binding follows directly after it inside the root Item.
    QString qml = QStringLiteral("import QtQuick\nimport Varnoke\nItem {\n    property var calls: []\n") + properties;
    for (const auto& [global, functions] : handlers) {
        qml += QStringLiteral("    Connections {\n        target: %1\n").arg(global) + functions + QStringLiteral("    }\n");
    }
    // The closing brace of the root Item is written together with the end of raise_all.
    qml += QStringLiteral("    function raise_all() {\n") + raises + QStringLiteral("    }\n}\n");
    return qml.toUtf8();
}

// A value as the table writes it.
QString shown(const QVariant& read, std::string_view type) {
    // Properties declared as var come back as QJSValue. Converting to a plain QVariant first lets
    // toBool, toMap and value<QObject*> below work as they do on C++ values.
    QVariant value = read;
    if (value.metaType() == QMetaType::fromType<QJSValue>()) value = value.value<QJSValue>().toVariant();
    // true prints as "true" and false prints as empty, which matches the table's rule that an
    // empty start means false.
    if (type == "b") return value.toBool() ? QStringLiteral("true") : QString();
    // Zero prints as empty. Otherwise QString::number prints the shortest form, so 800.0 gives
    // "800" and 0.5 gives "0.5".
    if (type == "i" || type == "r") return value.toDouble() == 0 ? QString() : QString::number(value.toDouble());
    if (type == "c") {
        const QColor color = value.value<QColor>();
        // An opaque colour prints as #RRGGBB and any other as #AARRGGBB, both in upper case. The
        // table's foreground "#E6000000", with alpha 0xE6, therefore keeps its alpha pair.
        return color.name(color.alpha() == 255 ? QColor::HexRgb : QColor::HexArgb).toUpper();
    }
    if (type == "strings" || type == "reals" || type.starts_with("list:")) {
        // When the value is not a model, the result is "(no model)". That text never equals a
        // start value, so the check fails and names the member.
        const auto* model = qobject_cast<const QAbstractItemModel*>(value.value<QObject*>());
        if (!model) return QStringLiteral("(no model)");
        QStringList rows;
        // Joins the first user role of each row with "|". For history_spans this yields "1 hour|24
        // hours|7 days|30 days", and an empty list yields an empty string, as the table writes it.
        for (int row = 0; row < model->rowCount(); ++row) rows.append(model->index(row, 0).data(Qt::UserRole + 1).toString());
        return rows.join('|');
    }
    if (type.starts_with("record:")) {
        // A record at its start: every field empty, 0 or false; its fields those of the record.
        const QVariantMap fields = value.toMap();
        QStringList names = fields.keys();
        // fields_of returns a record's field names separated by spaces, and substr(7) removes
        // "record:". Both lists are sorted, so field order does not matter here, only the set of
        // names.
        QStringList expected = QString::fromLatin1(fields_of(type.substr(7).data())).split(' ');
        names.sort();
        expected.sort();
        // On a mismatch the returned text lists the actual keys. It can never equal the empty
        // start, so the failure message shows what the map held.
        if (names != expected) return QStringLiteral("fields ") + fields.keys().join(' ');
        for (auto field = fields.begin(); field != fields.end(); ++field) {
            const QVariant& v = field.value();
            // Strings count as empty when they have no characters. List-convertible values that
            // are not bool, int or double count as empty when the list is empty. Every other value
            // counts as empty when toBool is false. Without those exclusions, scalars could be
            // judged as lists.
            const bool empty = v.metaType() == QMetaType::fromType<QString>() ? v.toString().isEmpty()
                             : v.canConvert<QVariantList>() && v.metaType() != QMetaType::fromType<bool>() &&
                                       v.metaType() != QMetaType::fromType<int>() &&
                                       v.metaType() != QMetaType::fromType<double>()
                                 ? v.toList().isEmpty()
                                 : !v.toBool();
            if (!empty) return QStringLiteral("field ") + field.key() + QStringLiteral(" is set");
        }
        // An empty string stands for a record whose fields are all at their start, which matches
        // the table's empty start for every record.
        return {};
    }
    // Strings and image URLs are compared as their plain text.
    return value.toString();
}

}  // namespace

// The QML side: each name read or called by name, each value its start value.
TEST(UiContract, QmlReadsAndCallsEveryNameWithItsStartValue) {
    // take_qt_warnings is called here and again at the end, so the final check covers only
    // warnings raised in between.
    take_qt_warnings();
    UiGlobalsHolder holder;
    QQmlEngine engine;
    // The globals are attached before the generated QML is compiled, because that file refers to
    // every global by name.
    holder.attach_engine(engine);
    const std::vector<Name> names = all_names();
    QQmlComponent component(&engine);
    // The qrc URL only names the in-memory source in error messages. setData takes the text
    // directly and nothing is loaded from it.
    component.setData(contract_qml(names), QUrl(QStringLiteral("qrc:/contract_test.qml")));
    std::unique_ptr<QObject> object(component.create());
    // A null object means compiling or creating the component failed, for example on an unknown
    // name. errorString names the failing line.
    ASSERT_NE(object, nullptr) << component.errorString().toStdString();

    QStringList expected_calls;
    for (size_t i = 0; i < names.size(); ++i) {
        const Name& name = names[i];
        const std::string_view type = name.type;
        // The same index into the same vector built the name "n<i>" in contract_qml, so this reads
        // back the matching binding.
        const QByteArray property = "n" + QByteArray::number(static_cast<qsizetype>(i));
        if (type == "signal") {
            QStringList samples;
            for (const QString& argument : arguments_of(name)) {
                // The quotes are removed so that the string sample "x" matches what the handler's
                // join recorded.
                samples.append(sample_argument(qml_type_of_argument(argument)).remove('"'));
            }
            expected_calls.append(QStringLiteral("%1.%2(%3)").arg(name.global, name.name, samples.join(',')));
        } else if (type == "method") {
            const QString call = QString::fromLatin1(name.start);
            // The table's methods return only bool or colour. A start containing "->bool" is
            // therefore compared as a bool and everything else as a colour: list_key_pressed
            // expects empty, meaning false, and category_color(0.5) expects "#E7E3D9".
            const std::string_view result_type = call.contains(QStringLiteral("->bool")) ? "b" : "c";
            // section('=', 1) is the expected text after the equals sign, and it is compared with
            // the printed result.
            EXPECT_EQ(shown(object->property(property), result_type), call.section('=', 1))
                << name.global << '.' << name.name;
        } else {
            EXPECT_EQ(shown(object->property(property), type), QString::fromLatin1(name.start))
                << name.global << '.' << name.name;
        }
    }
    // This returns false if the QML root has no raise_all function. The handlers run during this
    // call, so calls is complete when it returns.
    ASSERT_TRUE(QMetaObject::invokeMethod(object.get(), "raise_all"));
    QVariant calls = object->property("calls");
    // calls is a JavaScript array and arrives as a QJSValue. It is converted before toStringList
    // can read it.
    if (calls.metaType() == QMetaType::fromType<QJSValue>()) calls = calls.value<QJSValue>().toVariant();
    QStringList seen = calls.toStringList();
    // Both lists are sorted, so the comparison checks that every callback arrived exactly once
    // with its sample values, whatever order they were recorded in.
    seen.sort();
    expected_calls.sort();
    EXPECT_EQ(seen, expected_calls);

    // The object is destroyed before warnings are collected, so warnings raised while bindings are
    // torn down also fail the test.
    object.reset();
    const QStringList warnings = take_qt_warnings();
    EXPECT_TRUE(warnings.isEmpty()) << warnings.join('\n').toStdString();
}

// The C++ side: each global declares exactly the table's names, in its order, with their types,
// writability, arguments and Qt's <name>Changed notification.
TEST(UiContract, GlobalsDeclareExactlyTheTablesNames) {
    // Only meta-objects are inspected here, so no engine or QML is involved.
    UiGlobalsHolder holder;
    const std::vector<Name> names = all_names();
    // Every child of the holder is treated as a global. The next test pins which children there
    // are and in what order.
    for (QObject* global : holder.children()) {
        const QMetaObject& meta = *global->metaObject();
        const QString class_name = QString::fromLatin1(meta.className());
        QStringList expected_properties;
        QStringList expected_signals;
        QStringList expected_methods;
        for (const Name& name : names) {
            // Entries are matched to a global by class name, so each global's class name must
            // equal its global string in the table.
            if (class_name != name.global) continue;
            const std::string_view type = name.type;
            if (type == "signal") {
                QStringList arguments;
                for (const QString& argument : arguments_of(name)) {
                    // "string path" becomes "QString path", which is the form QMetaMethod reports
                    // for a declared signal parameter.
                    arguments.append(cpp_argument_type(qml_type_of_argument(argument)) + ' ' + argument.section(' ', 1));
                }
                expected_signals.append(QStringLiteral("%1(%2)").arg(name.name, arguments.join(',')));
            } else if (type == "method") {
                expected_methods.append(QString::fromLatin1(name.name));
            } else {
                // Entries take the form "report_text:QString:writable", built the same way as the
                // declared side below so the two lists can be compared directly.
                expected_properties.append(QStringLiteral("%1:%2:%3").arg(name.name, declared_type(type),
                                                                          name.qml_writes ? "writable" : "read-only"));
            }
        }
        // A global with no properties and no methods in the table fails here, rather than passing
        // on two empty lists.
        ASSERT_FALSE(expected_properties.isEmpty() && expected_methods.isEmpty()) << class_name.toStdString();

        QStringList properties;
        QList<int> notifications;
        // Starting at propertyOffset skips the properties inherited from QObject, so only the
        // class's own ones, in declaration order, are compared.
        for (int i = meta.propertyOffset(); i < meta.propertyCount(); ++i) {
            const QMetaProperty property = meta.property(i);
            properties.append(QStringLiteral("%1:%2:%3").arg(property.name(), property.typeName(),
                                                             property.isWritable() ? "writable" : "read-only"));
            // A CONSTANT property needs no notification, so it skips the Changed check. Its name,
            // type and writability were still recorded above.
            if (property.isConstant()) continue;
            ASSERT_TRUE(property.hasNotifySignal()) << property.name();
            // A notification must be named after its property plus "Changed", as in report_text
            // and report_textChanged.
            EXPECT_EQ(property.notifySignal().name(), QByteArray(property.name()) + "Changed");
            // notifySignalIndex is an absolute method index, the same numbering used by
            // meta.method(i) below. That lets notifications be told apart from callbacks.
            notifications.append(property.notifySignalIndex());
        }
        QStringList callbacks;
        QStringList methods;
        for (int i = meta.methodOffset(); i < meta.methodCount(); ++i) {
            const QMetaMethod method = meta.method(i);
            // Only public methods of plain Method type count. Slots and signals have other method
            // types and are not listed here.
            if (method.methodType() == QMetaMethod::Method && method.access() == QMetaMethod::Public) {
                methods.append(QString::fromLatin1(method.name()));
            }
            // Signals that are not notifications are the callbacks and must match the table's
            // signal entries.
            if (method.methodType() != QMetaMethod::Signal || notifications.contains(i)) continue;
            QStringList arguments;
            for (int a = 0; a < method.parameterCount(); ++a) {
                // This relies on the signal declarations naming their parameters. An unnamed
                // parameter would print as "int " and not match the table.
                arguments.append(QString::fromLatin1(method.parameterTypeName(a)) + ' ' +
                                 QString::fromLatin1(method.parameterNames().at(a)));
            }
            callbacks.append(QStringLiteral("%1(%2)").arg(method.name(), arguments.join(',')));
        }
        // QStringList equality depends on order, so each global's declarations must follow the
        // table's order.
        EXPECT_EQ(properties, expected_properties) << class_name.toStdString();
        EXPECT_EQ(callbacks, expected_signals) << class_name.toStdString();
        EXPECT_EQ(methods, expected_methods) << class_name.toStdString();

        // A list's rows carry the record's fields as roles.
        for (const Name& name : names) {
            const std::string_view type = name.type;
            if (class_name != name.global || !type.starts_with("list:")) continue;
            // The model is taken from the property's value. A list property that holds no model
            // fails with the member's name.
            const auto* model = qobject_cast<const QAbstractItemModel*>(global->property(name.name).value<QObject*>());
            ASSERT_NE(model, nullptr) << name.name;
            QStringList roles;
            // Roles are read from UserRole+1 upwards and stop at the first missing number. They
            // are compared in order with the record's field names, so role numbers must be
            // contiguous and follow field order, and shown() reads the first field through
            // UserRole+1.
            for (int role = Qt::UserRole + 1; model->roleNames().contains(role); ++role) roles.append(model->roleNames().value(role));
            EXPECT_EQ(roles.join(' ').toStdString(), fields_of(type.substr(5).data())) << name.global << '.' << name.name;
        }
    }
}

// children() lists the holder's children in the order they were parented, so this pins the order
// in which the holder makes the globals.
TEST(UiContract, HolderMakesTheGlobalsInOrder) {
    UiGlobalsHolder holder;
    QStringList order;
    for (QObject* child : holder.children()) order.append(QString::fromLatin1(child->metaObject()->className()));
    EXPECT_EQ(order.join(' ').toStdString(),
              "MainWindow AboutPageData SummaryPageData HistoryPageData ChartsPageData LockedFilesPageData "
              "ExpertViewData ReportPageData SettingsPageData SpeedTestPageData StartupPageData MemorySpeedPageData "
              "ColorSchemeData ThemeData WindowsPageData CategoryPalette");
}

// Setters skip a value equal to the current one; a real that is not a number always changes.
TEST(UiContract, EqualWritesNotifyNobody) {
    // Each global first gets a value that is not its start, so the writes below repeat a set value
    // rather than a default.
    UiGlobalsHolder holder;
    ReportPageData& report = holder.report_page_data();
    ThemeData& theme = holder.theme_data();
    MainWindow& root = holder.main_window();
    ChartsPageData& charts = holder.charts_page_data();
    report.set_report_text(QStringLiteral("Report"));
    report.set_span(2);
    charts.set_legend_height(22);
    DetailPanel detail;
    detail.title = "Notepad";
    root.set_process_detail(detail);

    QSignalSpy text_changes(&report, &ReportPageData::report_textChanged);
    QSignalSpy span_changes(&report, &ReportPageData::spanChanged);
    QSignalSpy colour_changes(&theme, &ThemeData::accent_dark_schemeChanged);
    QSignalSpy record_changes(&root, &MainWindow::process_detailChanged);
    QSignalSpy height_changes(&charts, &ChartsPageData::legend_heightChanged);
    // The text is built from two pieces so that it lives in a different buffer, which shows the
    // setter compares text by value.
    report.set_report_text(QString::fromStdString("Rep") + QStringLiteral("ort"));  // same text, other buffer
    report.set_span(2);
    // This colour equals ThemeData's start value for accent_dark_scheme, which the thread test
    // also checks, so the write is a repeat.
    theme.set_accent_dark_scheme(QColor(0x6A, 0xA7, 0xFF));
    // A separate DetailPanel with the same title and default fields must compare equal to the
    // stored one as a whole record.
    DetailPanel same;
    same.title = "Notepad";
    root.set_process_detail(same);
    charts.set_legend_height(22);
    EXPECT_EQ(text_changes.count() + span_changes.count() + colour_changes.count() + record_changes.count() +
                  height_changes.count(),
              0);

    // NaN never compares equal to itself, so each NaN write counts as a change. Two writes give
    // two notifications.
    const double nan = std::numeric_limits<double>::quiet_NaN();
    charts.set_legend_height(nan);
    charts.set_legend_height(nan);
    EXPECT_EQ(height_changes.count(), 2);
    // Changing one field of the record makes it unequal, which produces exactly one notification.
    // The map QML reads then shows that field.
    same.confirming = true;
    root.set_process_detail(same);
    EXPECT_EQ(record_changes.count(), 1);
    EXPECT_TRUE(root.process_detail_map().value("confirming").toBool());
}

TEST(UiContract, BenchViewsReachQmlAsMapsOfTheirFields) {
    UiGlobalsHolder holder;
    MemorySpeedPageData& tests = holder.memory_speed_page_data();
    QSignalSpy changes(&tests, &MemorySpeedPageData::memory_testChanged);
    BenchView memory;
    // A single tile with four fields, whose second field is read back below under the key "label".
    memory.tiles = {{"12.5", "READ", "", "GB/s"}};
    memory.options = {"C:", "D:"};
    tests.set_memory_test(memory);
    // The identical second write adds nothing, so the count stays at 1.
    tests.set_memory_test(memory);
    EXPECT_EQ(changes.count(), 1);
    // The map exposes nested values to QML: options as a string list, and tiles as a list of maps
    // keyed by field name.
    const QVariantMap bench = tests.memory_test_map();
    EXPECT_EQ(bench.value("options").toStringList(), (QStringList{"C:", "D:"}));
    EXPECT_EQ(bench.value("tiles").toList().value(0).toMap().value("label").toString(), "READ");
}

TEST(UiContract, SpeedProgressIsKeptWithinZeroAndOne) {
    UiGlobalsHolder holder;
    SpeedTestPageData& speed = holder.speed_test_page_data();
    struct Case {
        double written;
        double stored;
    };
    // 0.4 and 1 are kept. 1.4 is stored as 1 and -0.2 as 0. NaN is stored as 0, as it lies in
    // neither bound.
    const Case cases[] = {{0.4, 0.4}, {1.4, 1}, {-0.2, 0}, {1, 1}, {std::numeric_limits<double>::quiet_NaN(), 0}};
    for (const Case& c : cases) {
        speed.set_progress(c.written);
        // Exact equality is intended here, since stored values are either the input or exactly 0
        // or 1.
        EXPECT_EQ(speed.progress(), c.stored) << c.written;
    }
}

TEST(UiContract, WritesFromAnotherThreadAreSkipped) {
    UiGlobalsHolder holder;
    SettingsPageData& settings = holder.settings_page_data();
    QSignalSpy changes(&settings, &SettingsPageData::keep_runningChanged);
    // The holder's objects were made on the test thread, and every write in this lambda comes from
    // another thread.
    std::thread writer([&] {
        settings.set_keep_running(true);
        holder.theme_data().set_accent_dark_scheme(QColor(1, 2, 3));
        holder.color_scheme_data().set_reported_scheme(1);
        // List rewrites follow the same rule as property setters, so a row written from this
        // thread must not appear.
        holder.main_window().process_rows().rewrite({ProcessRow{}});
    });
    // Joining before the checks means every write has already been attempted when the values are
    // read.
    writer.join();
    EXPECT_FALSE(settings.keep_running());
    EXPECT_EQ(changes.count(), 0);
    // The theme colour is still its start value, 0x6A, 0xA7, 0xFF.
    EXPECT_EQ(holder.theme_data().accent_dark_scheme(), QColor(0x6A, 0xA7, 0xFF));
    EXPECT_EQ(holder.color_scheme_data().color_scheme(), 0);
    EXPECT_EQ(holder.main_window().process_rows().rowCount(), 0);
}

TEST(UiContract, WritesAfterTheWindowHasGoneAreSkipped) {
    UiGlobalsHolder holder;
    // A raw window is handed to the holder. After it is deleted, window_gone must report true.
    auto* window = new QQuickWindow;
    holder.attach_window(window);
    // This write lands while the window still exists, so it is the value expected at the end.
    holder.main_window().set_list_summary(QStringLiteral("3 processes"));
    delete window;
    EXPECT_TRUE(holder.window_gone());
    // Both this write and the rewrite after it follow the window's deletion and must leave the
    // summary at "3 processes" and the list empty.
    holder.main_window().set_list_summary(QStringLiteral("4 processes"));
    holder.main_window().process_rows().rewrite({ProcessRow{}});
    EXPECT_EQ(holder.main_window().list_summary(), "3 processes");
    EXPECT_EQ(holder.main_window().process_rows().rowCount(), 0);
}

TEST(UiContract, ListKeyHandlerAnswersForTheList) {
    UiGlobalsHolder holder;
    MainWindow& root = holder.main_window();
    // With no handler set, every key is answered false.
    EXPECT_FALSE(root.list_key_pressed(QStringLiteral("a")));
    // After a handler is set, list_key_pressed returns whatever the handler returns for that key.
    root.set_list_key_handler([](const QString& key) { return key == QStringLiteral("x"); });
    EXPECT_TRUE(root.list_key_pressed(QStringLiteral("x")));
    EXPECT_FALSE(root.list_key_pressed(QStringLiteral("y")));
}

TEST(UiContract, DelegatesReadRowsByTheirFieldNames) {
    // Drains earlier warnings, as in the first test, so only warnings from these delegates count.
    take_qt_warnings();
    UiGlobalsHolder holder;
    WindowRow window_row;
    window_row.key = "0x1F";
    window_row.title = "Untitled - Notepad";
    window_row.kind = 1;
    // The rows are written before the engine is attached, so each Repeater finds its data as soon
    // as it is created.
    holder.windows_page_data().windows().rewrite({window_row});
    LockedHolderRow holder_row;
    holder_row.pid = 42;
    // actions is a nested list, and QML reads its first entry's label and code by name, which
    // checks that nested rows are exposed as named fields too.
    holder_row.actions = {{"Close it", 9, true}};
    holder.locked_files_page_data().holders().rewrite({holder_row});
    ActionLogRow log_row;
    log_row.id = 7;
    log_row.text = "Ended Notepad";
    holder.main_window().action_log_rows().rewrite({log_row});

    QQmlEngine engine;
    holder.attach_engine(engine);
    QQmlComponent component(&engine);
    // Each delegate reads its row through model.<field>. A role named differently from the field
    // would read as undefined and change the pushed text or raise a warning.
    component.setData(R"(
        import QtQuick
        import Varnoke
        Item {
            property var seen: []
            Repeater {
                model: WindowsPageData.windows
                Item { Component.onCompleted: seen.push(model.key + " " + model.title + " " + model.kind) }
            }
            Repeater {
                model: LockedFilesPageData.holders
                Item { Component.onCompleted: seen.push(model.pid + " " + model.actions[0].label + " " + model.actions[0].code) }
            }
            Repeater {
                model: MainWindow.action_log_rows
                Item { Component.onCompleted: seen.push(model.id + " " + model.text) }
            }
            Repeater {
                model: MainWindow.history_spans
                Item { Component.onCompleted: seen.push(modelData) }
            }
        })",
                      QUrl(QStringLiteral("qrc:/delegates_test.qml")));
    // A null object here means the inline QML failed to compile. errorString says where.
    std::unique_ptr<QObject> object(component.create());
    ASSERT_NE(object, nullptr) << component.errorString().toStdString();
    QStringList seen = object->property("seen").toStringList();
    // Repeaters may finish in any order, so the texts are sorted. The sort is by character code:
    // "0x1F…" comes before "1 hour", and "7 Ended Notepad" comes before "7 days" because 'E' sorts
    // before 'd'.
    seen.sort();
    EXPECT_EQ(seen, (QStringList{"0x1F Untitled - Notepad 1", "1 hour", "24 hours", "30 days", "42 Close it 9", "7 Ended Notepad",
                                 "7 days"}));
    // As in the first test, the object is destroyed first so that warnings raised during teardown
    // are counted too.
    object.reset();
    const QStringList warnings = take_qt_warnings();
    EXPECT_TRUE(warnings.isEmpty()) << warnings.join('\n').toStdString();
}
