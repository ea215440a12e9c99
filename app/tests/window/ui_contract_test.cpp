// The UI contract: every global and MainWindow carry the names, types, start values and
// callbacks the pages bind to, and their writes follow the rules the window relies on.

#include <QMetaMethod>
#include <QMetaProperty>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickWindow>
#include <QSignalSpy>
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <thread>

#include "qt_test_support.h"
#include "window/charts_page_data.h"
#include "window/locked_files_page_data.h"
#include "window/main_window.h"
#include "window/memory_speed_page_data.h"
#include "window/report_page_data.h"
#include "window/settings_page_data.h"
#include "window/speed_test_page_data.h"
#include "window/summary_page_data.h"
#include "window/windows_page_data.h"
#include "window/ui_globals_holder.h"

namespace {

// One row per global: the exact strings declared_properties and declared_callbacks must produce
// for it, each joined by single spaces; an empty callbacks string means no callback signals at
// all, as for HistoryPageData.
struct Contract {
    // Class name as metaObject()->className() reports it, which is also how the global is found
    // among the holder's children.
    const char* global;
    const char* properties;  // "name:type" in declaration order
    // Signatures take the form methodSignature returns, with no space after commas, e.g.
    // holder_action(int,int).
    const char* callbacks;   // "name(types)"
};

// clang-format off
const Contract contracts[] = {
    {"AboutPageData",
     "licences:QAbstractListModel* licences_shown:bool credit_text:QString "
     "privacy_notes:QAbstractListModel* promo_text:QString maker_text:QString "
     "version_text:QString",
     "show_licences(bool) dismiss_promo()"},
    {"SummaryPageData",
     "section_title:QString hardware_status:QString part_facts:QAbstractListModel* "
     "reading_hardware:bool section:QString part_list:QAbstractListModel* "
     "part_sensors:QAbstractListModel* sensors_text:QString sensors_state:int "
     "sensors_detail:QString part_overview:QAbstractListModel* summary_rows:QAbstractListModel*",
     "set_up_sensors(int) section_chosen(QString)"},
    {"HistoryPageData",
     "cursor_markers:QAbstractListModel* event_labels:QAbstractListModel* "
     "legend_entries:QAbstractListModel* legend_height:double chart_image:QString "
     "plot_bottom:double axis_label_width:double plot_width:double "
     "moment_shares:QAbstractListModel* moment_shown:bool moment_readout:QString "
     "moment_sentence:QString has_selection:bool value_axis_labels:QAbstractListModel* "
     "tiles:QAbstractListModel* time_axis_labels:QAbstractListModel*",
     ""},
    {"ChartsPageData",
     "memory_chosen:bool memory_segments:QAbstractListModel* chart_notice:QString "
     "legend_entries:QAbstractListModel* legend_height:double metric:int "
     "chart_verdict_note:QString chart_image:QString axis_label_width:double "
     "chart_verdict:QString busy_caption:QString busy_level:int "
     "value_axis_labels:QAbstractListModel* tiles:QAbstractListModel* "
     "memory_facts:QAbstractListModel* memory_advice:QString "
     "time_axis_labels:QAbstractListModel*",
     "metric_chosen(int)"},
    {"LockedFilesPageData",
     "looking:bool picker_open:bool path:QString holders:QAbstractListModel* status_text:QString "
     "dragging:bool",
     "holder_action(int,int) look_up_path(QString) pick_path(bool) cancel_lookup()"},
    {"ExpertViewData",
     "buttons:QAbstractListModel* empty_text:QString filter_text:QString filtered:bool "
     "columns:QAbstractListModel* rows:QAbstractListModel* summary:QString nerd_out:bool "
     "idle:bool facts_left:QAbstractListModel* facts_right:QAbstractListModel* "
     "table_note:QString sub_tab:int sub_tabs:QAbstractListModel* table_caption:QString "
     "column_widths:QAbstractListModel*",
     "expert_tab(int) expert_filter_changed(QString) pick_window() expert_row_chosen(QString) "
     "expert_command(int)"},
    {"ReportPageData",
     "saved:bool busy:bool report_text:QString notice:QString span:int",
     "open_saved() show_saved() save_report() span_chosen(int)"},
    {"SettingsPageData",
     "start_with_windows:bool start_with_windows_note:QString data_text:QString "
     "explorer_menu_note:QString explorer_menu_on:bool history_size_text:QString "
     "keep_history_choice:int keep_running:bool nerd_out:bool nerd_at_start:bool "
     "update_prompt_kind:int update_prompt_body:QString release_notes:QString "
     "update_notes_heading:QString update_prompt_shown:bool update_prompt_title:QString "
     "promo_text:QString task_manager_replaced:bool task_manager_switchable:bool "
     "task_manager_note:QString look_now_enabled:bool updates_available:bool "
     "update_status:QString updates_mode:int update_look_note:QString",
     "start_with_windows_changed(bool) explorer_menu_toggled() keep_history_chosen(int) "
     "keep_running_changed(bool) look_now() nerd_at_start_changed(bool) nerd_out_changed(bool) "
     "update_accepted() update_later() update_skipped() dismiss_promo() task_manager_toggled() "
     "updates_mode_chosen(int) open_folder_clicked()"},
    {"SpeedTestPageData",
     "start_text:QString latest_summary:QString servers_text:QString download_value:QString "
     "download_detail:QString download_range:QString download_chart:QString "
     "earlier_results:QAbstractListModel* has_result:bool duration_text:QString "
     "live_text:QString live_chart:QString live_unit:QString phase_text:QString "
     "test_running:bool data_used_text:QString phase:int progress:double upload_value:QString "
     "upload_detail:QString upload_range:QString upload_chart:QString latest_text:QString "
     "delay_value:QString delay_note:QString notes:QAbstractListModel*",
     "speed_start_clicked() speed_stop_clicked()"},
    {"StartupPageData",
     "reading:bool windows_own_label:QString entries:QAbstractListModel* show_windows_own:bool "
     "notice:QString count_text:QString",
     "switch_entry(QString,bool) switch_entry_confirmed(QString,bool) "
     "show_windows_own_changed(bool)"},
    {"MemorySpeedPageData",
     "drive_test:QVariantMap memory_test:QVariantMap stress_test:QVariantMap",
     "test_option_chosen(QString,int) test_start_clicked(QString) test_stop_clicked(QString)"},
    {"WindowsPageData",
     "window_detail:QString actions:QAbstractListModel* hidden_label:QString counts_text:QString "
     "action_message:QString action_failed:bool windows:QAbstractListModel* show_hidden:bool",
     "window_action(int) show_hidden_changed(bool) window_selected(QString)"},
    {"MainWindow",
     "app_name:QString update_note:QString update_badge:QString app_icon_small:QString "
     "app_icon_large:QString has_app_icon:bool current_page:int window_height:double "
     "admin_note:QString load_sentence:QString list_summary:QString sort_column:int "
     "sort_descending:bool process_rows:QAbstractListModel* rows_ready:bool "
     "no_match_text:QString follow_selection:bool has_selection:bool process_detail:QVariantMap "
     "detail_lines:QAbstractListModel* detail_actions_a:QAbstractListModel* "
     "detail_actions_b:QAbstractListModel* detail_height:double nerd_panel_height:double "
     "live_chart_width:double live_chart_height:double history_spans:QAbstractListModel* "
     "history_header:QString history_empty_note:QString history_chart_width:double "
     "history_chart_height:double history_rows:QAbstractListModel* "
     "history_cursor_position:double history_cursor_text:QString autostart_note:QString "
     "traffic_note:QString traffic_action_label:QString traffic_disk_rate:QString "
     "traffic_disk_split:QString traffic_net_total:QString traffic_net_split:QString traffic_net_note:QString "
     "traffic_disk_chart:QString traffic_net_chart:QString traffic_chart_width:double "
     "traffic_chart_height:double traffic_empty_note:QString traffic_columns:QAbstractListModel* "
     "traffic_rows:QAbstractListModel* traffic_app_name:QString traffic_trace_flag:bool "
     "rule_rows:QAbstractListModel* rule_suggestions:QAbstractListModel* "
     "rule_targets:QAbstractListModel* no_rules_title:QString rules_explanation:QString "
     "rules_note:QString action_log_note:QString action_log_empty_text:QString "
     "action_log_rows:QAbstractListModel* safe_stop_waiting:bool safe_stop_headline:QString "
     "safe_stop_detail:QString safe_stop_style:int safe_stop_choices:QAbstractListModel* "
     "monitor_tab:int search_text:QString history_span:int autostart_checked:bool "
     "keep_running_checked:bool traffic_view:int traffic_scroll_y:double "
     "settings_scroll_y:double",
     "page_changed(int) toggle_nerd_out() search_changed(QString) sort_by(int) "
     "line_selected(QString,int) detail_tab_opened(QString,int,int) group_toggled(QString) "
     "clear_selection() action_requested(int) detail_command(int) autostart_toggled(bool) "
     "keep_running_toggled(bool) history_span_chosen(int) history_item_chosen(QString) "
     "history_selection_cleared() history_cursor_moved(double) traffic_view_chosen(int) "
     "traffic_app_picked(QString) traffic_action() new_rule() rule_edited(int,int,int) "
     "rule_end_answered(int,bool) suggestion_added(int) rule_deleted(int) "
     "rule_switched(int,bool) undo_requested(int) safe_stop_choice(int) safe_stop_dismissed()"},
};
// clang-format on

QObject* child_named(const UiGlobalsHolder& holder, const char* class_name) {
    // Scans only the holder's direct children by exact class name and returns the first match, so
    // a subclass would not match its base's name; returns null when nothing matches, which the
    // caller asserts on.
    for (QObject* child : holder.children()) {
        if (qstrcmp(child->metaObject()->className(), class_name) == 0) return child;
    }
    return nullptr;
}

QString declared_properties(const QMetaObject& meta) {
    QStringList names;
    // Starting at propertyOffset drops inherited properties such as objectName, so the list holds
    // only what the class itself declares, in declaration order.
    for (int i = meta.propertyOffset(); i < meta.propertyCount(); ++i) {
        const QMetaProperty property = meta.property(i);
        // typeName is the type as spelled in the declaration, e.g. QAbstractListModel* or
        // QVariantMap.
        names.append(QString::fromLatin1(property.name()) + ':' + QString::fromLatin1(property.typeName()));
    }
    return names.join(' ');
}

// The signals that are callbacks: every signal but the <name>Changed notifications.
QString declared_callbacks(const QMetaObject& meta) {
    QStringList names;
    // methodOffset leaves out QObject's own signals such as destroyed and objectNameChanged.
    for (int i = meta.methodOffset(); i < meta.methodCount(); ++i) {
        const QMetaMethod method = meta.method(i);
        // Slots and invokable methods are not callbacks, so only signals are kept.
        if (method.methodType() != QMetaMethod::Signal) continue;
        const QByteArray signature = method.methodSignature();
        // The match is on text: only signals without arguments whose name ends in Changed are
        // dropped, so start_with_windows_changed(bool) stays as a callback, and a notification
        // that carried an argument would stay as well.
        if (signature.endsWith("Changed()")) continue;
        names.append(QString::fromLatin1(signature));
    }
    return names.join(' ');
}

}  // namespace

// Each global must declare exactly the contract's properties and callbacks, in order, since the
// comparison is of whole strings and any extra member fails it.
TEST(UiContract, GlobalsCarryTheContractsNamesTypesAndCallbacks) {
    UiGlobalsHolder holder;
    for (const Contract& contract : contracts) {
        const QObject* global = child_named(holder, contract.global);
        // ASSERT ends the test at the first missing global, since the lines below would
        // dereference null.
        ASSERT_NE(global, nullptr) << contract.global;
        EXPECT_EQ(declared_properties(*global->metaObject()).toStdString(), contract.properties) << contract.global;
        QString callbacks = declared_callbacks(*global->metaObject());
        // The removed pattern carries a leading space, so it matches only when clamp_scroll_offset
        // is not the first signal listed.
        if (qstrcmp(contract.global, "MainWindow") == 0) {
            // Raised by the app and handled in QML.
            callbacks.remove(QStringLiteral(" clamp_scroll_offset(double,double)"));
        }
        EXPECT_EQ(callbacks.toStdString(), contract.callbacks) << contract.global;
    }
}

// Children are listed in the order they were added, so this pins the order in which the holder
// builds its globals.
TEST(UiContract, HolderMakesTheGlobalsInOrder) {
    UiGlobalsHolder holder;
    QStringList order;
    for (QObject* child : holder.children()) order.append(QString::fromLatin1(child->metaObject()->className()));
    EXPECT_EQ(order.join(' ').toStdString(),
              "MainWindow AboutPageData SummaryPageData HistoryPageData ChartsPageData LockedFilesPageData "
              "ExpertViewData ReportPageData SettingsPageData SpeedTestPageData StartupPageData MemorySpeedPageData "
              "ColorSchemeData ThemeData WindowsPageData CategoryPalette");
}

// Values each global holds before anything has written to it.
TEST(UiContract, StartValues) {
    UiGlobalsHolder holder;
    EXPECT_EQ(holder.summary_page_data().section(), "summary");
    EXPECT_EQ(holder.settings_page_data().updates_mode(), 1);
    EXPECT_EQ(holder.speed_test_page_data().start_text(), "Test the internet speed (goes online)");
    const MainWindow& root = holder.main_window();
    EXPECT_EQ(root.window_height(), 800);
    EXPECT_EQ(root.detail_height(), 420);
    EXPECT_EQ(root.nerd_panel_height(), 300);
    EXPECT_EQ(root.history_cursor_position(), 1);
    EXPECT_EQ(root.current_page(), 0);
    EXPECT_FALSE(root.rows_ready());
    EXPECT_TRUE(root.load_sentence().isEmpty());
    MainWindow& writable_root = holder.main_window();
    // rows() gives the labels as std::vector<std::string>, compared whole, order included.
    EXPECT_EQ(writable_root.history_spans().rows(), (std::vector<std::string>{"1 hour", "24 hours", "7 days", "30 days"}));
    EXPECT_EQ(writable_root.traffic_columns().rows(), (std::vector<std::string>{"Reading", "Writing"}));
    EXPECT_EQ(writable_root.process_rows().rowCount(), 0);
    // The detail starts equal to a default-constructed DetailPanel.
    EXPECT_EQ(root.process_detail(), DetailPanel{});
}

// A setter emits its Changed signal only when the new value differs from the stored one.
TEST(UiContract, EqualWritesNotifyNobody) {
    UiGlobalsHolder holder;
    ReportPageData& report = holder.report_page_data();
    QSignalSpy text_changes(&report, &ReportPageData::report_textChanged);
    QSignalSpy span_changes(&report, &ReportPageData::spanChanged);
    report.set_report_text(QStringLiteral("Report"));
    // Built at run time so the two strings share no storage; the setter compares content, so this
    // write is silent.
    report.set_report_text(QString::fromStdString("Rep") + QStringLiteral("ort"));  // same content, other block
    report.set_span(2);
    report.set_span(2);
    EXPECT_EQ(text_changes.count(), 1);
    EXPECT_EQ(span_changes.count(), 1);

    ChartsPageData& charts = holder.charts_page_data();
    QSignalSpy height_changes(&charts, &ChartsPageData::legend_heightChanged);
    charts.set_legend_height(22);
    charts.set_legend_height(22);
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // 22 notifies once and its repeat does not; each NaN write notifies because NaN is unequal
    // even to itself, giving 1 + 2 = 3.
    charts.set_legend_height(nan);
    charts.set_legend_height(nan);  // a value that is not a number always counts as a change
    EXPECT_EQ(height_changes.count(), 3);
}

// Record properties compare field by field: the repeated set is silent and a change to confirming
// alone notifies, giving two.
TEST(UiContract, RecordPropertiesChangeOnlyWhenAFieldDiffers) {
    UiGlobalsHolder holder;
    MainWindow& root = holder.main_window();
    QSignalSpy changes(&root, &MainWindow::process_detailChanged);
    DetailPanel detail;
    detail.title = "Notepad";
    detail.verdict = 1;
    root.set_process_detail(detail);
    root.set_process_detail(detail);
    detail.confirming = true;
    root.set_process_detail(detail);
    EXPECT_EQ(changes.count(), 2);
    // The map view of the record keys each field by its name, which is how QML reads it.
    const QVariantMap shown = root.process_detail_map();
    EXPECT_EQ(shown.value("title").toString(), "Notepad");
    EXPECT_EQ(shown.value("verdict").toInt(), 1);
    EXPECT_TRUE(shown.value("confirming").toBool());

    MemorySpeedPageData& tests = holder.memory_speed_page_data();
    // Within a tile only the second entry is checked, and it appears under the key label.
    BenchView memory;
    memory.tiles = {{"12.5", "READ", "", "GB/s"}};
    memory.options = {"C:", "D:"};
    tests.set_memory_test(memory);
    // Nested lists reach QML as a QVariantList of QVariantMap, and string lists as a QStringList.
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
    // Writes are clamped to 0..1: 1.4 stores 1, -0.2 stores 0, and NaN stores 0 rather than
    // passing through.
    const Case cases[] = {{0.4, 0.4}, {1.4, 1}, {-0.2, 0}, {1, 1}, {std::numeric_limits<double>::quiet_NaN(), 0}};
    for (const Case& c : cases) {
        speed.set_progress(c.written);
        EXPECT_EQ(speed.progress(), c.stored) << c.written;
    }
}

TEST(UiContract, WritesFromAnotherThreadAreSkipped) {
    UiGlobalsHolder holder;
    SettingsPageData& settings = holder.settings_page_data();
    // A write from a thread other than the holder's is dropped, for plain properties and list
    // model rewrites alike.
    std::thread writer([&] {
        settings.set_keep_running(true);
        holder.main_window().process_rows().rewrite({ProcessRow{}});
    });
    // Joining before the checks makes sure both writes have run.
    writer.join();
    EXPECT_FALSE(settings.keep_running());
    EXPECT_EQ(holder.main_window().process_rows().rowCount(), 0);
}

TEST(UiContract, WritesAfterTheWindowHasGoneAreSkipped) {
    UiGlobalsHolder holder;
    // Heap-allocated because deleting it is the event under test; attach_window lets the holder
    // notice when the window is destroyed.
    auto* window = new QQuickWindow;
    holder.attach_window(window);
    // Applied, since the window still exists.
    holder.main_window().set_list_summary(QStringLiteral("3 processes"));
    delete window;
    EXPECT_TRUE(holder.window_gone());
    // With the window gone, both a property write and a list rewrite leave the old values in
    // place.
    holder.main_window().set_list_summary(QStringLiteral("4 processes"));
    holder.main_window().process_rows().rewrite({ProcessRow{}});
    EXPECT_EQ(holder.main_window().list_summary(), "3 processes");
    EXPECT_EQ(holder.main_window().process_rows().rowCount(), 0);
}

TEST(UiContract, ListKeyHandlerAnswersForTheList) {
    UiGlobalsHolder holder;
    MainWindow& root = holder.main_window();
    // With no handler set, a key press answers false.
    EXPECT_FALSE(root.list_key_pressed(QStringLiteral("a")));
    // The handler's return value becomes the answer, true only for x here.
    root.set_list_key_handler([](const QString& key) { return key == QStringLiteral("x"); });
    EXPECT_TRUE(root.list_key_pressed(QStringLiteral("x")));
    EXPECT_FALSE(root.list_key_pressed(QStringLiteral("y")));
}

TEST(UiContract, QmlSeesTheHoldersGlobalsAndTheirCallbacks) {
    // Drains earlier warnings so only those from this test are checked at the end.
    take_qt_warnings();
    UiGlobalsHolder holder;
    QQmlEngine engine;
    holder.attach_engine(engine);
    QQmlComponent component(&engine);
    component.setData(R"(
        import QtQml
        import Varnoke
        QtObject {
            property var root: MainWindow
            property var summary: SummaryPageData
            property string section: SummaryPageData.section
            property int rows: MainWindow.history_spans.rowCount()
            function choose() {
                SummaryPageData.section = "memory"
                SummaryPageData.section_chosen("memory")
                MainWindow.rule_edited(7, 2, 1)
                return MainWindow.list_key_pressed("a")
            }
        })",
                      QUrl(QStringLiteral("qrc:/contract_test.qml")));
    std::unique_ptr<QObject> object(component.create());
    ASSERT_NE(object, nullptr) << component.errorString().toStdString();
    // QML gets the holder's own instances rather than copies, so the pointers compare equal.
    EXPECT_EQ(object->property("root").value<QObject*>(), &holder.main_window());
    EXPECT_EQ(object->property("summary").value<QObject*>(), &holder.summary_page_data());
    EXPECT_EQ(object->property("section").toString(), "summary");
    // Four rows for the four span labels; rowCount has to be callable from QML for this binding to
    // work.
    EXPECT_EQ(object->property("rows").toInt(), 4);

    // The spies start after create(), so they count only what choose() triggers.
    QSignalSpy chosen(&holder.summary_page_data(), &SummaryPageData::section_chosen);
    QSignalSpy edited(&holder.main_window(), &MainWindow::rule_edited);
    QVariant handled;
    // JavaScript functions return var, so the result comes back as a QVariant.
    ASSERT_TRUE(QMetaObject::invokeMethod(object.get(), "choose", Q_RETURN_ARG(QVariant, handled)));
    // No key handler is set, so list_key_pressed answers false.
    EXPECT_FALSE(handled.toBool());
    // The QML assignment went through the property's setter into C++.
    EXPECT_EQ(holder.summary_page_data().section(), "memory");
    ASSERT_EQ(chosen.count(), 1);
    EXPECT_EQ(chosen.at(0).at(0).toString(), "memory");
    ASSERT_EQ(edited.count(), 1);
    // Each emission is recorded as its argument list, here 7, 2, 1.
    EXPECT_EQ(edited.at(0), (QVariantList{7, 2, 1}));

    object.reset();
    const QStringList warnings = take_qt_warnings();
    // Any Qt warning raised while the QML ran or was destroyed fails the test.
    EXPECT_TRUE(warnings.isEmpty()) << warnings.join('\n').toStdString();
}

// Delegates read each row's fields through role names equal to the field names, and plain string
// lists through modelData.
TEST(UiContract, DelegatesReadRowsByTheirFieldNames) {
    take_qt_warnings();
    UiGlobalsHolder holder;
    WindowRow window_row;
    window_row.key = "0x1F";
    window_row.title = "Untitled - Notepad";
    window_row.kind = 1;
    // Rows are written before the component is created, so each Repeater builds its delegates from
    // them at once.
    holder.windows_page_data().windows().rewrite({window_row});
    LockedHolderRow holder_row;
    holder_row.pid = 42;
    // In QML an action's first entry is read as label and its second as code.
    holder_row.actions = {{"Close it", 9, true}};
    holder.locked_files_page_data().holders().rewrite({holder_row});
    ActionLogRow log_row;
    log_row.id = 7;
    log_row.text = "Ended Notepad";
    holder.main_window().action_log_rows().rewrite({log_row});

    QQmlEngine engine;
    holder.attach_engine(engine);
    QQmlComponent component(&engine);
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
    std::unique_ptr<QObject> object(component.create());
    ASSERT_NE(object, nullptr) << component.errorString().toStdString();
    QStringList seen = object->property("seen").toStringList();
    // Delegates from separate Repeaters complete in an order not relied on, so the list is sorted
    // first; as strings, "7 Ended Notepad" sorts before "7 days" because uppercase letters come
    // first.
    seen.sort();
    EXPECT_EQ(seen, (QStringList{"0x1F Untitled - Notepad 1", "1 hour", "24 hours", "30 days", "42 Close it 9", "7 Ended Notepad",
                                 "7 days"}));
    object.reset();
    const QStringList warnings = take_qt_warnings();
    EXPECT_TRUE(warnings.isEmpty()) << warnings.join('\n').toStdString();
}
