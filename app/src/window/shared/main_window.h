/*
 * Holds every value the root QML reads as a plain field with a getter and a setter. Each setter
 * writes through store and emits the property's notify signal only when store returns true. Lists
 * go out as RecordListModel members, published as CONSTANT QAbstractListModel pointers, while the
 * app edits their rows through a typed accessor to the same member. QML changes arrive two ways:
 * WRITE properties land straight in the fields, and user actions are raised as callback signals,
 * which change nothing here until the app writes results back. Two queries that need an answer at
 * once call std::function handlers that the app installs.
 */
#pragma once
// The main window's app-facing surface: the root's properties, the properties of embedded
// components that the app writes, and the callbacks the app handles. One class for the pages
// that live in the root (the process list and detail card, History's header and chart sizes,
// Disk and network, Rules, Action log, the safe stop): its property names are Main.qml's
// contract, so it stays whole rather than split by page.

#include <QAbstractListModel>
#include <QString>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

#include <functional>

#include "window/shared/record_list_model.h"
#include "window/shared/ui_global.h"

class QJSEngine;
class QQmlEngine;

// QML never constructs this itself; create hands over the holder's instance. Every default below
// is what QML reads until the first write.
class MainWindow : public UiGlobal {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(QString app_name READ app_name NOTIFY app_nameChanged)
    Q_PROPERTY(QString update_note READ update_note NOTIFY update_noteChanged)
    Q_PROPERTY(QString update_badge READ update_badge NOTIFY update_badgeChanged)
    Q_PROPERTY(QString app_icon_small READ app_icon_small NOTIFY app_icon_smallChanged)
    Q_PROPERTY(QString app_icon_large READ app_icon_large NOTIFY app_icon_largeChanged)
    Q_PROPERTY(bool has_app_icon READ has_app_icon NOTIFY has_app_iconChanged)
    Q_PROPERTY(int current_page READ current_page WRITE set_current_page NOTIFY current_pageChanged)
    Q_PROPERTY(double window_height READ window_height NOTIFY window_heightChanged)
    Q_PROPERTY(QString admin_note READ admin_note NOTIFY admin_noteChanged)
    Q_PROPERTY(QString load_sentence READ load_sentence NOTIFY load_sentenceChanged)
    Q_PROPERTY(QString list_summary READ list_summary NOTIFY list_summaryChanged)
    Q_PROPERTY(int sort_column READ sort_column NOTIFY sort_columnChanged)
    Q_PROPERTY(bool sort_descending READ sort_descending NOTIFY sort_descendingChanged)
    Q_PROPERTY(QAbstractListModel* process_rows READ process_rows_model CONSTANT)
    Q_PROPERTY(bool rows_ready READ rows_ready NOTIFY rows_readyChanged)
    Q_PROPERTY(QString no_match_text READ no_match_text NOTIFY no_match_textChanged)
    Q_PROPERTY(bool follow_selection READ follow_selection NOTIFY follow_selectionChanged)
    Q_PROPERTY(bool has_selection READ has_selection NOTIFY has_selectionChanged)
    Q_PROPERTY(QVariantMap process_detail READ process_detail_map NOTIFY process_detailChanged)
    Q_PROPERTY(QAbstractListModel* detail_lines READ detail_lines_model CONSTANT)
    Q_PROPERTY(QAbstractListModel* detail_actions_a READ detail_actions_a_model CONSTANT)
    Q_PROPERTY(QAbstractListModel* detail_actions_b READ detail_actions_b_model CONSTANT)
    Q_PROPERTY(double detail_height READ detail_height WRITE set_detail_height NOTIFY detail_heightChanged)
    Q_PROPERTY(double nerd_panel_height READ nerd_panel_height NOTIFY nerd_panel_heightChanged)
    Q_PROPERTY(bool narrow READ narrow NOTIFY narrowChanged)
    Q_PROPERTY(double live_chart_width READ live_chart_width WRITE set_live_chart_width NOTIFY live_chart_widthChanged)
    Q_PROPERTY(double live_chart_height READ live_chart_height WRITE set_live_chart_height NOTIFY live_chart_heightChanged)
    Q_PROPERTY(QAbstractListModel* history_spans READ history_spans_model CONSTANT)
    Q_PROPERTY(QString history_header READ history_header NOTIFY history_headerChanged)
    Q_PROPERTY(QString history_empty_note READ history_empty_note NOTIFY history_empty_noteChanged)
    Q_PROPERTY(double history_chart_width READ history_chart_width WRITE set_history_chart_width NOTIFY history_chart_widthChanged)
    Q_PROPERTY(double history_chart_height READ history_chart_height WRITE set_history_chart_height NOTIFY history_chart_heightChanged)
    Q_PROPERTY(QAbstractListModel* history_rows READ history_rows_model CONSTANT)
    Q_PROPERTY(double history_cursor_position READ history_cursor_position NOTIFY history_cursor_positionChanged)
    Q_PROPERTY(QString history_cursor_text READ history_cursor_text NOTIFY history_cursor_textChanged)
    Q_PROPERTY(QString autostart_note READ autostart_note NOTIFY autostart_noteChanged)
    Q_PROPERTY(QString traffic_note READ traffic_note NOTIFY traffic_noteChanged)
    Q_PROPERTY(QString traffic_action_label READ traffic_action_label NOTIFY traffic_action_labelChanged)
    Q_PROPERTY(QString traffic_disk_rate READ traffic_disk_rate NOTIFY traffic_disk_rateChanged)
    Q_PROPERTY(QString traffic_disk_split READ traffic_disk_split NOTIFY traffic_disk_splitChanged)
    Q_PROPERTY(QString traffic_net_total READ traffic_net_total NOTIFY traffic_net_totalChanged)
    Q_PROPERTY(QString traffic_net_split READ traffic_net_split NOTIFY traffic_net_splitChanged)
    Q_PROPERTY(QString traffic_net_note READ traffic_net_note NOTIFY traffic_net_noteChanged)
    Q_PROPERTY(QString traffic_disk_chart READ traffic_disk_chart NOTIFY traffic_disk_chartChanged)
    Q_PROPERTY(QString traffic_net_chart READ traffic_net_chart NOTIFY traffic_net_chartChanged)
    Q_PROPERTY(double traffic_chart_width READ traffic_chart_width WRITE set_traffic_chart_width NOTIFY traffic_chart_widthChanged)
    Q_PROPERTY(double traffic_chart_height READ traffic_chart_height WRITE set_traffic_chart_height NOTIFY traffic_chart_heightChanged)
    Q_PROPERTY(QString traffic_empty_note READ traffic_empty_note NOTIFY traffic_empty_noteChanged)
    Q_PROPERTY(QAbstractListModel* traffic_columns READ traffic_columns_model CONSTANT)
    Q_PROPERTY(QAbstractListModel* traffic_rows READ traffic_rows_model CONSTANT)
    Q_PROPERTY(QString traffic_app_name READ traffic_app_name NOTIFY traffic_app_nameChanged)
    Q_PROPERTY(bool traffic_trace_flag READ traffic_trace_flag NOTIFY traffic_trace_flagChanged)
    Q_PROPERTY(QAbstractListModel* rule_rows READ rule_rows_model CONSTANT)
    Q_PROPERTY(QAbstractListModel* rule_suggestions READ rule_suggestions_model CONSTANT)
    Q_PROPERTY(QAbstractListModel* rule_targets READ rule_targets_model CONSTANT)
    Q_PROPERTY(QString no_rules_title READ no_rules_title NOTIFY no_rules_titleChanged)
    Q_PROPERTY(QString rules_explanation READ rules_explanation NOTIFY rules_explanationChanged)
    Q_PROPERTY(QString rules_note READ rules_note NOTIFY rules_noteChanged)
    Q_PROPERTY(QString action_log_note READ action_log_note NOTIFY action_log_noteChanged)
    Q_PROPERTY(QString action_log_empty_text READ action_log_empty_text NOTIFY action_log_empty_textChanged)
    Q_PROPERTY(QAbstractListModel* action_log_rows READ action_log_rows_model CONSTANT)
    Q_PROPERTY(bool safe_stop_waiting READ safe_stop_waiting NOTIFY safe_stop_waitingChanged)
    Q_PROPERTY(QString safe_stop_headline READ safe_stop_headline NOTIFY safe_stop_headlineChanged)
    Q_PROPERTY(QString safe_stop_detail READ safe_stop_detail NOTIFY safe_stop_detailChanged)
    Q_PROPERTY(int safe_stop_style READ safe_stop_style NOTIFY safe_stop_styleChanged)
    Q_PROPERTY(QAbstractListModel* safe_stop_choices READ safe_stop_choices_model CONSTANT)
    Q_PROPERTY(int monitor_tab READ monitor_tab WRITE set_monitor_tab NOTIFY monitor_tabChanged)
    Q_PROPERTY(QString search_text READ search_text WRITE set_search_text NOTIFY search_textChanged)
    Q_PROPERTY(int history_span READ history_span WRITE set_history_span NOTIFY history_spanChanged)
    Q_PROPERTY(bool autostart_checked READ autostart_checked WRITE set_autostart_checked NOTIFY autostart_checkedChanged)
    Q_PROPERTY(bool keep_running_checked READ keep_running_checked WRITE set_keep_running_checked NOTIFY keep_running_checkedChanged)
    Q_PROPERTY(bool autostart_switchable READ autostart_switchable NOTIFY autostart_switchableChanged)
    Q_PROPERTY(bool keep_running_switchable READ keep_running_switchable NOTIFY keep_running_switchableChanged)
    Q_PROPERTY(QString keep_running_note READ keep_running_note NOTIFY keep_running_noteChanged)
    Q_PROPERTY(int traffic_view READ traffic_view WRITE set_traffic_view NOTIFY traffic_viewChanged)
    Q_PROPERTY(double traffic_scroll_y READ traffic_scroll_y WRITE set_traffic_scroll_y NOTIFY traffic_scroll_yChanged)
    Q_PROPERTY(double settings_scroll_y READ settings_scroll_y WRITE set_settings_scroll_y NOTIFY settings_scroll_yChanged)
    // The pointer is on the notice bar (the bar writes it): the bar does not hide under it.
    Q_PROPERTY(bool notice_hovered READ notice_hovered WRITE set_notice_hovered NOTIFY notice_hoveredChanged)

public:
    // Fills the two fixed label lists once: "1 hour" is row 0 and "30 days" is row 3. Nothing else
    // in this class replaces them, though the app can do so through history_spans() and
    // traffic_columns().
    explicit MainWindow(UiGlobalsParent* holder) : UiGlobal(holder) {
        history_spans_.replace({"1 hour", "24 hours", "7 days", "30 days"});
        traffic_columns_.replace({"Reading", "Writing"});
    }
    // The instance of the holder the engine was given (never owned by the engine).
    static MainWindow* create(QQmlEngine* engine, QJSEngine*);

    const QString& app_name() const { return app_name_; }
    // Every setter in this class has this shape. store writes the field, and the notify signal
    // goes out only when store returns true, so no setter emits on its own.
    void set_app_name(const QString& value) {
        if (store(app_name_, value)) emit app_nameChanged();
    }
    const QString& update_note() const { return update_note_; }
    void set_update_note(const QString& value) {
        if (store(update_note_, value)) emit update_noteChanged();
    }
    const QString& update_badge() const { return update_badge_; }
    void set_update_badge(const QString& value) {
        if (store(update_badge_, value)) emit update_badgeChanged();
    }
    const QString& app_icon_small() const { return app_icon_small_; }
    void set_app_icon_small(const QString& value) {
        if (store(app_icon_small_, value)) emit app_icon_smallChanged();
    }
    const QString& app_icon_large() const { return app_icon_large_; }
    void set_app_icon_large(const QString& value) {
        if (store(app_icon_large_, value)) emit app_icon_largeChanged();
    }
    // A flag of its own, not derived from the two icon strings. QML sees whatever was last written
    // to each, even when they disagree.
    bool has_app_icon() const { return has_app_icon_; }
    void set_has_app_icon(bool value) {
        if (store(has_app_icon_, value)) emit has_app_iconChanged();
    }
    // Writable from QML as well as from the app. This setter notifies but does not raise
    // page_changed, which is a separate signal that QML raises.
    int current_page() const { return current_page_; }
    void set_current_page(int value) {
        if (store(current_page_, value)) emit current_pageChanged();
    }
    // Read-only to QML; it starts at 800 until it is written.
    double window_height() const { return window_height_; }
    void set_window_height(double value) {
        if (store(window_height_, value)) emit window_heightChanged();
    }
    const QString& admin_note() const { return admin_note_; }
    void set_admin_note(const QString& value) {
        if (store(admin_note_, value)) emit admin_noteChanged();
    }
    const QString& load_sentence() const { return load_sentence_; }
    void set_load_sentence(const QString& value) {
        if (store(load_sentence_, value)) emit load_sentenceChanged();
    }
    const QString& list_summary() const { return list_summary_; }
    void set_list_summary(const QString& value) {
        if (store(list_summary_, value)) emit list_summaryChanged();
    }
    // sort_column and sort_descending are read-only to QML. A header click raises sort_by, and the
    // shown sort changes only when these setters are called. For example, sort_by(2) leaves
    // sort_column at 0 until set_sort_column(2) runs.
    int sort_column() const { return sort_column_; }
    void set_sort_column(int value) {
        if (store(sort_column_, value)) emit sort_columnChanged();
    }
    bool sort_descending() const { return sort_descending_; }
    void set_sort_descending(bool value) {
        if (store(sort_descending_, value)) emit sort_descendingChanged();
    }
    // Two views of one member: the typed reference lets the app change rows, and the base pointer
    // serves the CONSTANT property. The member's address never changes while this object lives,
    // which CONSTANT relies on.
    RecordListModel<ProcessRow>& process_rows() { return process_rows_; }
    QAbstractListModel* process_rows_model() { return &process_rows_; }
    // Starts false. It is a flag kept apart from the row count of process_rows, and only C++ code
    // writes it.
    bool rows_ready() const { return rows_ready_; }
    void set_rows_ready(bool value) {
        if (store(rows_ready_, value)) emit rows_readyChanged();
    }
    const QString& no_match_text() const { return no_match_text_; }
    void set_no_match_text(const QString& value) {
        if (store(no_match_text_, value)) emit no_match_textChanged();
    }
    // follow_selection and has_selection both start false and are read-only to QML. Raising
    // clear_selection from QML does not reset has_selection here.
    bool follow_selection() const { return follow_selection_; }
    void set_follow_selection(bool value) {
        if (store(follow_selection_, value)) emit follow_selectionChanged();
    }
    bool has_selection() const { return has_selection_; }
    void set_has_selection(bool value) {
        if (store(has_selection_, value)) emit has_selectionChanged();
    }
    // The app works with the DetailPanel struct. QML reads process_detail_map, a QVariantMap that
    // record_map builds on every read, so QML holds a copy and cannot change the stored record.
    const DetailPanel& process_detail() const { return process_detail_; }
    QVariantMap process_detail_map() const { return record_map(process_detail_); }
    // One notify covers the whole record. QML rebuilds the map from every field, whichever field
    // changed.
    void set_process_detail(const DetailPanel& value) {
        if (store(process_detail_, value)) emit process_detailChanged();
    }
    // The fact lines and the two action lists of the detail card are three separate models.
    // RowAction is also the row type of safe_stop_choices.
    RecordListModel<DetailFactRow>& detail_lines() { return detail_lines_; }
    QAbstractListModel* detail_lines_model() { return &detail_lines_; }
    RecordListModel<RowAction>& detail_actions_a() { return detail_actions_a_; }
    QAbstractListModel* detail_actions_a_model() { return &detail_actions_a_; }
    RecordListModel<RowAction>& detail_actions_b() { return detail_actions_b_; }
    QAbstractListModel* detail_actions_b_model() { return &detail_actions_b_; }
    // Writable both from QML and by the app, starting at 420. The last writer wins, with no
    // clamping here.
    double detail_height() const { return detail_height_; }
    void set_detail_height(double value) {
        if (store(detail_height_, value)) emit detail_heightChanged();
    }
    // Read-only to QML, starting at 300. toggle_nerd_out only raises a callback, so only C++ code
    // changes this height.
    double nerd_panel_height() const { return nerd_panel_height_; }
    void set_nerd_panel_height(double value) {
        if (store(nerd_panel_height_, value)) emit nerd_panel_heightChanged();
    }
    bool narrow() const { return narrow_; }
    void set_narrow(bool value) {
        if (store(narrow_, value)) emit narrowChanged();
    }
    // The chart sizes are writable so that QML can report its layout. They start at 0, so a read
    // before the first write sees a zero size.
    double live_chart_width() const { return live_chart_width_; }
    void set_live_chart_width(double value) {
        if (store(live_chart_width_, value)) emit live_chart_widthChanged();
    }
    double live_chart_height() const { return live_chart_height_; }
    void set_live_chart_height(double value) {
        if (store(live_chart_height_, value)) emit live_chart_heightChanged();
    }
    // The span labels come from the constructor. history_span is a separate int that QML writes,
    // and history_span_chosen is a separate callback.
    RecordListModel<std::string>& history_spans() { return history_spans_; }
    QAbstractListModel* history_spans_model() { return &history_spans_; }
    const QString& history_header() const { return history_header_; }
    void set_history_header(const QString& value) {
        if (store(history_header_, value)) emit history_headerChanged();
    }
    const QString& history_empty_note() const { return history_empty_note_; }
    void set_history_empty_note(const QString& value) {
        if (store(history_empty_note_, value)) emit history_empty_noteChanged();
    }
    // Like the live chart's size: writable from QML and 0 until written.
    double history_chart_width() const { return history_chart_width_; }
    void set_history_chart_width(double value) {
        if (store(history_chart_width_, value)) emit history_chart_widthChanged();
    }
    double history_chart_height() const { return history_chart_height_; }
    void set_history_chart_height(double value) {
        if (store(history_chart_height_, value)) emit history_chart_heightChanged();
    }
    RecordListModel<HistoryRow>& history_rows() { return history_rows_; }
    QAbstractListModel* history_rows_model() { return &history_rows_; }
    // Read-only to QML and starting at 1. QML reports cursor moves through history_cursor_moved,
    // and the shown position changes only when it is written back here.
    double history_cursor_position() const { return history_cursor_position_; }
    void set_history_cursor_position(double value) {
        if (store(history_cursor_position_, value)) emit history_cursor_positionChanged();
    }
    const QString& history_cursor_text() const { return history_cursor_text_; }
    void set_history_cursor_text(const QString& value) {
        if (store(history_cursor_text_, value)) emit history_cursor_textChanged();
    }
    const QString& autostart_note() const { return autostart_note_; }
    void set_autostart_note(const QString& value) {
        if (store(autostart_note_, value)) emit autostart_noteChanged();
    }
    const QString& traffic_note() const { return traffic_note_; }
    void set_traffic_note(const QString& value) {
        if (store(traffic_note_, value)) emit traffic_noteChanged();
    }
    // The text of the control that raises traffic_action. That callback carries no argument, so
    // the app decides what to do from its own state.
    const QString& traffic_action_label() const { return traffic_action_label_; }
    void set_traffic_action_label(const QString& value) {
        if (store(traffic_action_label_, value)) emit traffic_action_labelChanged();
    }
    // The disk and network figures arrive as finished text; this class neither parses nor formats
    // them.
    const QString& traffic_disk_rate() const { return traffic_disk_rate_; }
    void set_traffic_disk_rate(const QString& value) {
        if (store(traffic_disk_rate_, value)) emit traffic_disk_rateChanged();
    }
    const QString& traffic_disk_split() const { return traffic_disk_split_; }
    void set_traffic_disk_split(const QString& value) {
        if (store(traffic_disk_split_, value)) emit traffic_disk_splitChanged();
    }
    const QString& traffic_net_split() const { return traffic_net_split_; }
    void set_traffic_net_split(const QString& value) {
        if (store(traffic_net_split_, value)) emit traffic_net_splitChanged();
    }
    const QString& traffic_net_total() const { return traffic_net_total_; }
    void set_traffic_net_total(const QString& value) {
        if (store(traffic_net_total_, value)) emit traffic_net_totalChanged();
    }
    const QString& traffic_net_note() const { return traffic_net_note_; }
    void set_traffic_net_note(const QString& value) {
        if (store(traffic_net_note_, value)) emit traffic_net_noteChanged();
    }
    // Two separate strings with separate notifies, so a change to one chart wakes only the
    // bindings on that chart.
    const QString& traffic_disk_chart() const { return traffic_disk_chart_; }
    void set_traffic_disk_chart(const QString& value) {
        if (store(traffic_disk_chart_, value)) emit traffic_disk_chartChanged();
    }
    const QString& traffic_net_chart() const { return traffic_net_chart_; }
    void set_traffic_net_chart(const QString& value) {
        if (store(traffic_net_chart_, value)) emit traffic_net_chartChanged();
    }
    // Written by QML from its layout, like the other chart sizes, and 0 until then.
    double traffic_chart_width() const { return traffic_chart_width_; }
    void set_traffic_chart_width(double value) {
        if (store(traffic_chart_width_, value)) emit traffic_chart_widthChanged();
    }
    double traffic_chart_height() const { return traffic_chart_height_; }
    void set_traffic_chart_height(double value) {
        if (store(traffic_chart_height_, value)) emit traffic_chart_heightChanged();
    }
    const QString& traffic_empty_note() const { return traffic_empty_note_; }
    void set_traffic_empty_note(const QString& value) {
        if (store(traffic_empty_note_, value)) emit traffic_empty_noteChanged();
    }
    // The fixed column labels from the constructor: "Reading" at row 0, then "Writing".
    RecordListModel<std::string>& traffic_columns() { return traffic_columns_; }
    QAbstractListModel* traffic_columns_model() { return &traffic_columns_; }
    RecordListModel<TrafficRow>& traffic_rows() { return traffic_rows_; }
    QAbstractListModel* traffic_rows_model() { return &traffic_rows_; }
    // Read-only to QML. traffic_app_picked only raises a callback and does not write this name.
    const QString& traffic_app_name() const { return traffic_app_name_; }
    void set_traffic_app_name(const QString& value) {
        if (store(traffic_app_name_, value)) emit traffic_app_nameChanged();
    }
    bool traffic_trace_flag() const { return traffic_trace_flag_; }
    void set_traffic_trace_flag(bool value) {
        if (store(traffic_trace_flag_, value)) emit traffic_trace_flagChanged();
    }
    // rule_rows holds RuleRow records, while rule_suggestions and rule_targets are plain string
    // lists. The app fills all three.
    RecordListModel<RuleRow>& rule_rows() { return rule_rows_; }
    QAbstractListModel* rule_rows_model() { return &rule_rows_; }
    RecordListModel<std::string>& rule_suggestions() { return rule_suggestions_; }
    QAbstractListModel* rule_suggestions_model() { return &rule_suggestions_; }
    // The app fills this list. rule_targets_opened lets the app refuse to open the list while it
    // is busy.
    RecordListModel<std::string>& rule_targets() { return rule_targets_; }
    QAbstractListModel* rule_targets_model() { return &rule_targets_; }
    const QString& no_rules_title() const { return no_rules_title_; }
    void set_no_rules_title(const QString& value) {
        if (store(no_rules_title_, value)) emit no_rules_titleChanged();
    }
    const QString& rules_explanation() const { return rules_explanation_; }
    void set_rules_explanation(const QString& value) {
        if (store(rules_explanation_, value)) emit rules_explanationChanged();
    }
    const QString& rules_note() const { return rules_note_; }
    void set_rules_note(const QString& value) {
        if (store(rules_note_, value)) emit rules_noteChanged();
    }
    // The action log's texts and rows are read-only to QML. undo_requested carries only an id, and
    // the rows change when the app rewrites them.
    const QString& action_log_note() const { return action_log_note_; }
    void set_action_log_note(const QString& value) {
        if (store(action_log_note_, value)) emit action_log_noteChanged();
    }
    const QString& action_log_empty_text() const { return action_log_empty_text_; }
    void set_action_log_empty_text(const QString& value) {
        if (store(action_log_empty_text_, value)) emit action_log_empty_textChanged();
    }
    RecordListModel<ActionLogRow>& action_log_rows() { return action_log_rows_; }
    QAbstractListModel* action_log_rows_model() { return &action_log_rows_; }
    bool notice_hovered() const { return notice_hovered_; }
    void set_notice_hovered(bool value) {
        if (store(notice_hovered_, value)) emit notice_hoveredChanged();
    }
    // The panel's state is read-only to QML and written by the app. QML answers through
    // safe_stop_choice with a code, or through safe_stop_dismissed.
    bool safe_stop_waiting() const { return safe_stop_waiting_; }
    void set_safe_stop_waiting(bool value) {
        if (store(safe_stop_waiting_, value)) emit safe_stop_waitingChanged();
    }
    const QString& safe_stop_headline() const { return safe_stop_headline_; }
    void set_safe_stop_headline(const QString& value) {
        if (store(safe_stop_headline_, value)) emit safe_stop_headlineChanged();
    }
    const QString& safe_stop_detail() const { return safe_stop_detail_; }
    void set_safe_stop_detail(const QString& value) {
        if (store(safe_stop_detail_, value)) emit safe_stop_detailChanged();
    }
    // An int that this class gives no meaning to; it starts at 0.
    int safe_stop_style() const { return safe_stop_style_; }
    void set_safe_stop_style(int value) {
        if (store(safe_stop_style_, value)) emit safe_stop_styleChanged();
    }
    RecordListModel<RowAction>& safe_stop_choices() { return safe_stop_choices_; }
    QAbstractListModel* safe_stop_choices_model() { return &safe_stop_choices_; }
    // monitor_tab, search_text, history_span, both checkbox states, traffic_view and the scroll
    // offsets are writable from QML. A QML write lands here directly and notifies, with no
    // callback to the app.
    int monitor_tab() const { return monitor_tab_; }
    void set_monitor_tab(int value) {
        if (store(monitor_tab_, value)) emit monitor_tabChanged();
    }
    // search_changed is raised separately by QML. set_search_text alone tells the app nothing.
    const QString& search_text() const { return search_text_; }
    void set_search_text(const QString& value) {
        if (store(search_text_, value)) emit search_textChanged();
    }
    int history_span() const { return history_span_; }
    void set_history_span(int value) {
        if (store(history_span_, value)) emit history_spanChanged();
    }
    // The checkbox state is kept here as it is written. autostart_toggled and keep_running_toggled
    // are the signals through which the app learns of a click.
    bool autostart_checked() const { return autostart_checked_; }
    void set_autostart_checked(bool value) {
        if (store(autostart_checked_, value)) emit autostart_checkedChanged();
    }
    bool keep_running_checked() const { return keep_running_checked_; }
    void set_keep_running_checked(bool value) {
        if (store(keep_running_checked_, value)) emit keep_running_checkedChanged();
    }
    // Both start true, so each box can be switched until the app writes false.
    bool autostart_switchable() const { return autostart_switchable_; }
    void set_autostart_switchable(bool value) {
        if (store(autostart_switchable_, value)) emit autostart_switchableChanged();
    }
    bool keep_running_switchable() const { return keep_running_switchable_; }
    void set_keep_running_switchable(bool value) {
        if (store(keep_running_switchable_, value)) emit keep_running_switchableChanged();
    }
    const QString& keep_running_note() const { return keep_running_note_; }
    void set_keep_running_note(const QString& value) {
        if (store(keep_running_note_, value)) emit keep_running_noteChanged();
    }
    // traffic_view_chosen is raised apart from this setter, which raises no callback.
    int traffic_view() const { return traffic_view_; }
    void set_traffic_view(int value) {
        if (store(traffic_view_, value)) emit traffic_viewChanged();
    }
    // Scroll offsets that QML writes and can later read back; both start at 0.
    double traffic_scroll_y() const { return traffic_scroll_y_; }
    void set_traffic_scroll_y(double value) {
        if (store(traffic_scroll_y_, value)) emit traffic_scroll_yChanged();
    }
    double settings_scroll_y() const { return settings_scroll_y_; }
    void set_settings_scroll_y(double value) {
        if (store(settings_scroll_y_, value)) emit settings_scroll_yChanged();
    }

    // The process list's key handler: true when the key was used. The app installs the
    // handler; without one no key is used.
    Q_INVOKABLE bool list_key_pressed(const QString& key) { return key_handler_ ? key_handler_(key) : false; }
    // Replaces any earlier handler. An empty function makes list_key_pressed return false for
    // every key.
    void set_list_key_handler(std::function<bool(const QString&)> handler) { key_handler_ = std::move(handler); }
    // The rule editor's program list is about to open: true when the app kept the choices it
    // shows (the list then opens); false when the app is busy or no handler is installed.
    Q_INVOKABLE bool rule_targets_opened() { return rule_targets_handler_ ? rule_targets_handler_() : false; }
    // Replaces any earlier handler. An empty function makes rule_targets_opened return false, so
    // the list does not open.
    void set_rule_targets_handler(std::function<bool()> handler) { rule_targets_handler_ = std::move(handler); }

signals:
    // One notify per property that is not CONSTANT. In this class each is emitted only by its
    // matching setter.
    void app_nameChanged();
    void update_noteChanged();
    void update_badgeChanged();
    void app_icon_smallChanged();
    void app_icon_largeChanged();
    void has_app_iconChanged();
    void current_pageChanged();
    void window_heightChanged();
    void admin_noteChanged();
    void load_sentenceChanged();
    void list_summaryChanged();
    void sort_columnChanged();
    void sort_descendingChanged();
    void rows_readyChanged();
    void no_match_textChanged();
    void follow_selectionChanged();
    void has_selectionChanged();
    void process_detailChanged();
    void detail_heightChanged();
    void nerd_panel_heightChanged();
    void narrowChanged();
    void live_chart_widthChanged();
    void live_chart_heightChanged();
    void history_headerChanged();
    void history_empty_noteChanged();
    void history_chart_widthChanged();
    void history_chart_heightChanged();
    void history_cursor_positionChanged();
    void history_cursor_textChanged();
    void autostart_noteChanged();
    void traffic_noteChanged();
    void traffic_action_labelChanged();
    void traffic_disk_rateChanged();
    void traffic_disk_splitChanged();
    void traffic_net_splitChanged();
    void traffic_net_totalChanged();
    void traffic_net_noteChanged();
    void traffic_disk_chartChanged();
    void traffic_net_chartChanged();
    void traffic_chart_widthChanged();
    void traffic_chart_heightChanged();
    void traffic_empty_noteChanged();
    void traffic_app_nameChanged();
    void traffic_trace_flagChanged();
    void no_rules_titleChanged();
    void rules_explanationChanged();
    void rules_noteChanged();
    void action_log_noteChanged();
    void action_log_empty_textChanged();
    void safe_stop_waitingChanged();
    void notice_hoveredChanged();
    void safe_stop_headlineChanged();
    void safe_stop_detailChanged();
    void safe_stop_styleChanged();
    void monitor_tabChanged();
    void search_textChanged();
    void history_spanChanged();
    void autostart_checkedChanged();
    void keep_running_checkedChanged();
    void autostart_switchableChanged();
    void keep_running_switchableChanged();
    void keep_running_noteChanged();
    void traffic_viewChanged();
    void traffic_scroll_yChanged();
    void settings_scroll_yChanged();

    // Callbacks the page raises; the app connects one handler to each.
    void page_changed(int page);
    // These callbacks carry user actions from QML to the app. Emitting one changes no field here
    // by itself, and its effect reaches QML only when the app writes back through the setters.
    void toggle_nerd_out();
    void search_changed(const QString& text);
    void sort_by(int column);
    // A process line is named by both a string key and a pid. group_toggled names a group by its
    // key alone.
    void line_selected(const QString& key, int pid);
    void detail_tab_opened(const QString& key, int pid, int tab);
    void group_toggled(const QString& key);
    void clear_selection();
    // action_requested and detail_command each pass an int code whose values this class does not
    // check.
    void action_requested(int code);
    void detail_command(int code);
    void autostart_toggled(bool on);
    void keep_running_toggled(bool on);
    // This runs beside the writable history_span. The setter raises no callback, so the app learns
    // of a chosen span through this signal.
    void history_span_chosen(int span);
    void history_item_chosen(const QString& key);
    void history_selection_cleared();
    void history_cursor_moved(double position);
    void traffic_view_chosen(int view);
    void traffic_app_picked(const QString& key);
    void traffic_action();
    void new_rule();
    // Names the rule by its id, along with an int setting and an int index.
    void rule_edited(int rule_id, int setting, int index);
    void rule_end_answered(int rule_id, bool yes);
    void suggestion_added(int index);
    void rule_deleted(int rule_id);
    void rule_switched(int rule_id, bool on);
    void undo_requested(int entry_id);
    void safe_stop_choice(int code);
    // A separate signal from safe_stop_choice; it carries no code.
    void safe_stop_dismissed();

    // Asks the window to bring a band of the process list into view (handled in QML).
    void clamp_scroll_offset(double top, double height);

private:
    // Field defaults are what QML reads before the first write: empty strings, false and 0, except
    // where noted below.
    QString app_name_;
    QString update_note_;
    QString update_badge_;
    QString app_icon_small_;
    QString app_icon_large_;
    bool has_app_icon_ = false;
    int current_page_ = 0;
    // Starts at 800 until set_window_height writes the real height.
    double window_height_ = 800;
    QString admin_note_;
    QString load_sentence_;
    QString list_summary_;
    int sort_column_ = 0;
    bool sort_descending_ = false;
    // Each model is built with this as its argument. Its address stays fixed for the object's
    // life, which the CONSTANT model properties rely on.
    RecordListModel<ProcessRow> process_rows_{this};
    bool rows_ready_ = false;
    QString no_match_text_;
    bool follow_selection_ = false;
    bool has_selection_ = false;
    DetailPanel process_detail_;
    RecordListModel<DetailFactRow> detail_lines_{this};
    RecordListModel<RowAction> detail_actions_a_{this};
    RecordListModel<RowAction> detail_actions_b_{this};
    double detail_height_ = 420;
    double nerd_panel_height_ = 300;
    bool narrow_ = false;
    double live_chart_width_ = 0;
    double live_chart_height_ = 0;
    RecordListModel<std::string> history_spans_{this};
    QString history_header_;
    QString history_empty_note_;
    double history_chart_width_ = 0;
    double history_chart_height_ = 0;
    RecordListModel<HistoryRow> history_rows_{this};
    // Starts at 1, unlike the other numbers here, which start at 0 apart from the heights.
    double history_cursor_position_ = 1;
    QString history_cursor_text_;
    QString autostart_note_;
    QString traffic_note_;
    QString traffic_action_label_;
    QString traffic_disk_rate_;
    QString traffic_disk_split_;
    QString traffic_net_split_;
    QString traffic_net_total_;
    QString traffic_net_note_;  // the network link text
    QString traffic_disk_chart_;
    QString traffic_net_chart_;
    double traffic_chart_width_ = 0;
    double traffic_chart_height_ = 0;
    QString traffic_empty_note_;
    RecordListModel<std::string> traffic_columns_{this};
    RecordListModel<TrafficRow> traffic_rows_{this};
    QString traffic_app_name_;
    bool traffic_trace_flag_ = false;
    RecordListModel<RuleRow> rule_rows_{this};
    RecordListModel<std::string> rule_suggestions_{this};
    RecordListModel<std::string> rule_targets_{this};
    QString no_rules_title_;
    QString rules_explanation_;
    QString rules_note_;
    QString action_log_note_;
    QString action_log_empty_text_;
    RecordListModel<ActionLogRow> action_log_rows_{this};
    bool safe_stop_waiting_ = false;
    bool notice_hovered_ = false;
    QString safe_stop_headline_;
    QString safe_stop_detail_;
    int safe_stop_style_ = 0;
    RecordListModel<RowAction> safe_stop_choices_{this};
    int monitor_tab_ = 0;
    QString search_text_;
    int history_span_ = 0;
    bool autostart_checked_ = false;
    bool keep_running_checked_ = false;
    // The only two bools in this class that start true.
    bool autostart_switchable_ = true;
    bool keep_running_switchable_ = true;
    QString keep_running_note_;
    int traffic_view_ = 0;
    double traffic_scroll_y_ = 0;
    double settings_scroll_y_ = 0;
    // Empty until the app installs them. The two Q_INVOKABLE calls test them and return false when
    // they are empty.
    std::function<bool(const QString&)> key_handler_;
    std::function<bool()> rule_targets_handler_;
};
