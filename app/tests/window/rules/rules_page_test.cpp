// The Rules page in a real offscreen window: the choice picker and its list, the page's layout
// and colours, and the page end to end with the real handlers, as a new user would try it.
#include <QCoreApplication>
#include <QQmlApplicationEngine>
#include <QQmlComponent>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>
#include <QWheelEvent>
#include <fmt/format.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <functional>
#include <memory>

#include "accessibility_tree.h"
#include "actions/rule_wording.h"
#include "base/times.h"
#include "child_process.h"
#include "component_host.h"
#include "full_disk.h"
#include "qt_test_support.h"
#include "sample_lines.h"
#include "scratch_folder.h"
#include "sys/clock.h"
#include "sys/env.h"
#include "sys/files.h"
#include "sys/held_data_folder.h"
#include "window/acting/action_glue.h"
#include "window/action_log/action_log_glue.h"
#include "window/processes/process_list_glue.h"
#include "window/rules/rules_glue.h"
#include "window/shared/color_scheme_data.h"
#include "window/shared/main_window.h"
#include "window/shell/app_life.h"
#include "window/shell/ui_globals_holder.h"
#include "window/shared/ui_thread.h"
#include "window/shell/view.h"
#include "window/windows/windows_glue.h"

namespace {

constexpr int dark = 1;
constexpr int light = 2;

QQuickItem* find_item(QQuickItem* from, const char* object_name, const QString& text = {}) {
    for (QQuickItem* child : from->childItems()) {
        if (!child->isVisible()) continue;
        if (child->objectName() == QLatin1String(object_name) &&
            (text.isEmpty() || child->property("text").toString() == text || child->property("label").toString() == text || child->property("value").toString() == text))
            return child;
        if (QQuickItem* found = find_item(child, object_name, text)) return found;
    }
    return nullptr;
}

QString text_of(QQuickItem* item) { return item ? item->property("text").toString() : QStringLiteral("<none>"); }

// Whether the item or one inside it holds the window's keyboard focus.
bool focus_within(QQuickWindow& window, const QQuickItem* item) {
    for (QQuickItem* at = window.activeFocusItem(); at && item; at = at->parentItem())
        if (at == item) return true;
    return false;
}

// Whether the item shows whole inside the view, and the view inside the window.
bool shown_whole(const QQuickWindow& window, const QQuickItem* item, const QQuickItem* view) {
    const QRectF in_window(QPointF(0, 0), QSizeF(window.size()));
    const QRectF place = item->mapRectToScene(QRectF(0, 0, item->width(), item->height()));
    const QRectF frame = view->mapRectToScene(QRectF(0, 0, view->width(), view->height()));
    return frame.contains(place) && in_window.contains(frame);
}

// The main window with its real globals; components made from QML lines sit in it.
struct RulesWindow {
    ScratchFolder folder;
    UiGlobalsHolder holder;
    QQmlApplicationEngine engine;
    QQuickWindow* window = nullptr;
    UiThread ui;
    std::vector<std::unique_ptr<QQuickItem>> made;

    // Without handlers the rows stay as a test writes them.
    explicit RulesWindow(bool handlers = true) {
        window = load_main_window(engine, holder);
        auto view = std::make_unique<View>();
        view->globals = &holder;
        view->rules = load_rules(folder.file("rules.txt"));
        ui.set_view(std::move(view));
        ui.open_posting();
        connect_process_list(ui, holder.main_window());
        connect_actions(ui, holder.main_window());
        connect_action_log_page(ui, holder.main_window());
        connect_windows_page(ui, holder.windows_page_data());
        if (handlers) connect_rules_page(ui, holder.main_window());
        window->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(window, 120'000));
    }
    ~RulesWindow() {
        made.clear();
        ui.close_posting();
    }
    MainWindow& main() { return holder.main_window(); }
    View& view() { return *ui.view_for_tests(); }
    void settle() { settle_window(*window); }
    QQuickItem* make(const QString& qml) {
        QQmlComponent component(&engine);
        component.setData(("import QtQuick\nimport QtQuick.Controls.Basic\nimport Varnoke\n" + qml).toUtf8(),
                          QUrl("qrc:/Varnoke/Inline.qml"));
        auto* item = qobject_cast<QQuickItem*>(component.create());
        EXPECT_NE(item, nullptr) << component.errorString().toStdString();
        if (!item) return nullptr;
        item->setParentItem(window->contentItem());
        made.emplace_back(item);
        settle();
        return item;
    }
    void feed(Snapshot snapshot) {
        ASSERT_TRUE(ui.with_view([&](View& v) { apply_later_sample(v, std::move(snapshot)); }));
        settle();
    }
    void show_page(int page) {
        main().set_current_page(page);
        emit main().page_changed(page);
        settle();
    }
    QQuickItem* item(const char* object_name, const QString& text = {}) {
        return find_item(window->contentItem(), object_name, text);
    }
    std::vector<QQuickItem*> items(const char* object_name) { return find_all(window->contentItem(), object_name); }
    void press(QQuickItem* target, const char* method = "clicked") {
        ASSERT_NE(target, nullptr) << method;
        QMetaObject::invokeMethod(target, method);
        settle();
    }
    // Opens the picker showing `value` and picks the entry with `text`.
    void pick(const QString& value, const QString& text) {
        QQuickItem* picker = item("ChoicePicker", value);
        ASSERT_NE(picker, nullptr) << value.toStdString();
        press(picker, "open_choices");
        QQuickItem* option = item("ChoiceOption", text);
        ASSERT_NE(option, nullptr) << text.toStdString();
        press(option);
    }
    QString state_line() { return text_of(item("RuleStateLine")); }
};

}  // namespace

// The list of a picker: its width and height rules, the marked entries, a pick and Escape.
TEST(RulesPage, ChoicePickerListFollowsItsRules) {
    take_qt_warnings();
    RulesWindow w;
    struct Case {
        const char* label;
        QString options;
        QString note;
        int picker_width;  // 0: the picker's own
        qreal width;
        int entries;
    };
    const QString note = QStringLiteral("Only one choice here, and a note that wraps onto a second line.");
    const Case cases[] = {
        {"no entries, no note", "[]", "", 0, 190, 0},
        {"entries without a note", "['a quarter', 'half', 'half', '80%']", "", 0, 190, 4},
        {"a note widens the list", "['tell me']", note, 0, 260, 1},
        {"a wide picker widens the list", "['a', 'b']", note, 300, 300, 2},
    };
    for (const Case& c : cases) {
        QQuickItem* picker = w.make(QStringLiteral("ChoicePicker { property int picks: 0; property int last: -1; "
                                                   "value: 'half'; options: %1; note: \"%2\"; %3 "
                                                   "onChosen: (index) => { picks += 1; last = index } }")
                                        .arg(c.options, c.note,
                                             c.picker_width ? QStringLiteral("width: %1;").arg(c.picker_width) : QString()));
        ASSERT_NE(picker, nullptr) << c.label;
        w.press(picker, "open_choices");
        w.press(picker, "open_choices");
        auto* list = picker->property("open_list").value<QObject*>();
        ASSERT_NE(list, nullptr) << c.label;
        EXPECT_EQ(list->property("width").toReal(), c.width) << c.label;
        EXPECT_EQ(list->property("x").toReal(), 0) << c.label;
        EXPECT_EQ(list->property("y").toReal(), 30) << c.label;
        // Opened twice: one list.
        const std::vector<QQuickItem*> options = w.items("ChoiceOption");
        ASSERT_EQ(options.size(), static_cast<size_t>(c.entries)) << c.label;
        QQuickItem* note_area = w.item("ChoiceNote");
        const qreal note_height = note_area ? note_area->height() : 0;
        EXPECT_EQ(c.note.isEmpty(), note_area == nullptr) << c.label;
        if (note_area) {
            EXPECT_GT(note_height, 30) << c.label;
        }
        EXPECT_EQ(list->property("height").toReal(), 8 + 30 * c.entries + note_height) << c.label;
        for (QQuickItem* option : options) {
            const bool current = option->property("text").toString() == "half";
            EXPECT_EQ(option->property("selected").toBool(), current) << c.label;
            EXPECT_EQ(option->width(), c.width - 8) << c.label;
        }
        // Escape closes the list and picks nothing.
        QTest::keyClick(w.window, Qt::Key_Escape);
        w.settle();
        EXPECT_EQ(picker->property("open_list").value<QObject*>(), nullptr) << c.label;
        EXPECT_TRUE(w.items("ChoiceOption").empty()) << c.label;
        EXPECT_EQ(picker->property("picks").toInt(), 0) << c.label;
        // The current value picked still raises chosen, once, and closes the list.
        if (c.entries == 4) {
            w.press(picker, "open_choices");
            w.press(w.items("ChoiceOption").at(2));
            EXPECT_EQ(picker->property("picks").toInt(), 1);
            EXPECT_EQ(picker->property("last").toInt(), 2);
            EXPECT_TRUE(w.items("ChoiceOption").empty());
        }
        w.made.clear();
        w.settle();
    }

    // Long names that begin alike show whole, each in its own words, as far as the window has room.
    const QString long_name = QStringLiteral("a program whose name runs on well past the picker, ");
    QQuickItem* wide = w.make(QStringLiteral("ChoicePicker { x: 10; value: 'a'; options: ['a', '%1one', '%1two', '%2'] }")
                                  .arg(long_name, long_name.repeated(20)));
    ASSERT_NE(wide, nullptr);
    w.press(wide, "open_choices");
    const std::vector<QQuickItem*> long_options = w.items("ChoiceOption");
    ASSERT_EQ(long_options.size(), 4u);
    for (size_t i = 1; i < 3; ++i) {
        QQuickItem* text = long_options[i]->childItems().at(0);
        EXPECT_FALSE(text->property("truncated").toBool()) << i;
    }
    const QRectF wide_place = long_options[3]->mapRectToScene(QRectF(0, 0, long_options[3]->width(), 30));
    EXPECT_LE(wide_place.right(), w.window->width() - 8);
    QTest::keyClick(w.window, Qt::Key_Escape);
    w.made.clear();
    w.settle();

    // A picker near the window's bottom edge: its list of ten still ends inside the window,
    // 8 px above the edge, with room for five entries at least.
    QQuickItem* low = w.make(QStringLiteral("ChoicePicker { x: 300; y: %1; value: 'a'; "
                                            "options: ['a', 'b', 'c', 'd', 'e', 'f', 'g', 'h', 'i', 'j'] }")
                                 .arg(w.window->height() - 60));
    ASSERT_NE(low, nullptr);
    w.press(low, "open_choices");
    auto* list = low->property("open_list").value<QObject*>();
    ASSERT_NE(list, nullptr);
    auto* scope = list->property("contentItem").value<QQuickItem*>();
    ASSERT_NE(scope, nullptr);
    EXPECT_GE(scope->height(), 158);
    EXPECT_LE(scope->mapToScene(QPointF(0, scope->height())).y(), w.window->height() - 8);
    EXPECT_TRUE(take_qt_warnings().isEmpty()) << take_qt_warnings().join('\n').toStdString();
}

// The sentence: the who value is cut at 150 px and the others at 200; the act note exactly when
// the act has one choice; the panel exactly while the row waits; each signal carries the id.
TEST(RulesPage, RowsShowTheirRuleAndReportTheirId) {
    take_qt_warnings();
    RulesWindow w(false);
    w.show_page(3);
    const std::string long_name(80, 'W');
    w.main().rule_rows().rewrite({
        RuleRow{false, 4, true, "tell me", {"tell me"}, "half", {"a quarter", "half", "80%"}, "Not fired yet.",
                "5 minutes", "the processor", "any program"},
        RuleRow{true, 9, false, "end it", {"tell me", "lower its priority", "limit its cores", "pause it", "end it"},
                long_name, {long_name}, "Waiting for your answer below. Until then it does nothing.", "an hour",
                "the memory", long_name},
    });
    w.main().rule_targets().rewrite({"any program", "the PC", long_name});
    w.settle();
    const std::vector<QQuickItem*> rows = w.items("RuleEditorRow");
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(w.item("NoRulesText"), nullptr);

    // Values are elided at their widths.
    const std::vector<QQuickItem*> second = find_all(rows[1], "ChoicePicker");
    ASSERT_EQ(second.size(), 5u);
    const qreal who_width = second[0]->width();
    const qreal amount_width = second[1]->width();
    EXPECT_LT(who_width, amount_width);
    EXPECT_EQ(amount_width - who_width, 50);

    // The act note and the panel.
    const std::vector<QQuickItem*> first = find_all(rows[0], "ChoicePicker");
    EXPECT_NE(first[4]->property("note").toString(), "");
    EXPECT_EQ(second[4]->property("note").toString(), "");
    EXPECT_EQ(find_item(rows[0], "RuleEndConfirmRow"), nullptr);
    QQuickItem* message = find_item(rows[1], "RuleEndMessage");
    ASSERT_NE(message, nullptr);
    EXPECT_TRUE(text_of(message).startsWith(QString::fromStdString("This rule ends " + long_name + " each time")));

    // Each signal carries its row's id.
    QStringList calls;
    QObject::connect(&w.main(), &MainWindow::rule_switched, [&](int id, bool on) { calls << QStringLiteral("switch %1 %2").arg(id).arg(on ? 1 : 0); });
    QObject::connect(&w.main(), &MainWindow::rule_deleted, [&](int id) { calls << QStringLiteral("delete %1").arg(id); });
    QObject::connect(&w.main(), &MainWindow::rule_end_answered, [&](int id, bool yes) { calls << QStringLiteral("answer %1 %2").arg(id).arg(yes ? 1 : 0); });
    QObject::connect(&w.main(), &MainWindow::rule_edited,
                     [&](int id, int setting, int index) { calls << QStringLiteral("edit %1 %2 %3").arg(id).arg(setting).arg(index); });
    w.press(find_item(rows[1], "ToggleSwitch"), "activate");
    w.press(find_item(rows[0], "ToggleSwitch"), "activate");
    w.press(find_item(rows[1], "CloseButton"));
    w.press(find_item(rows[1], "TextButton", "Tell me instead"));
    w.press(second[2], "open_choices");
    w.press(w.item("ChoiceOption", "the disk"));
    EXPECT_EQ(calls, (QStringList{"switch 9 1", "switch 4 0", "delete 9", "answer 9 0", "edit 9 2 2"}));

    // Without the app's answer the program list stays shut.
    w.press(second[0], "open_choices");
    EXPECT_EQ(second[0]->property("open_list").value<QObject*>(), nullptr);
    EXPECT_EQ(w.item("ChoiceOption"), nullptr);

    // Without the panel the row closes up; the panel comes back with the flag.
    w.main().rule_rows().rewrite({w.main().rule_rows().rows()[0]});
    w.settle();
    EXPECT_EQ(w.items("RuleEditorRow").size(), 1u);
    EXPECT_EQ(w.item("RuleEndConfirmRow"), nullptr);
    EXPECT_TRUE(take_qt_warnings().isEmpty()) << take_qt_warnings().join('\n').toStdString();
}

// The page's layout at several sizes and its colours in both schemes.
TEST(RulesPage, LayoutScrollsToItsContentAndColoursFollowTheScheme) {
    take_qt_warnings();
    RulesWindow w;
    QQuickItem* page = w.make(
        "RulesPage { width: 900; height: 2000; empty_text: 'No rules yet.'; "
        "explanation: 'A rule fires when its condition holds the whole time, then waits 30 minutes before firing "
        "again for the same program. It never touches Varnoke or what Windows needs.'; "
        "suggestions: ['When any program uses more than half of the processor for 5 minutes, tell me.'] }");
    ASSERT_NE(page, nullptr);
    QQuickItem* caption_row = find_item(page, "RulesCaptionRow");
    QQuickItem* footer = find_item(page, "RulesFooter");
    ASSERT_TRUE(caption_row && footer);
    EXPECT_NE(find_item(page, "NoRulesText"), nullptr);
    EXPECT_NE(find_item(page, "ReadyMadeCaption"), nullptr);
    EXPECT_EQ(find_all(page, "ReadyRule").size(), 1u);

    struct Size {
        int width;
        int height;
    };
    for (const Size size : {Size{900, 2000}, Size{500, 300}, Size{120, 200}}) {
        page->setSize(QSizeF(size.width, size.height));
        w.settle();
        const qreal min_width = page->property("column_min_width").toReal();
        EXPECT_EQ(caption_row->height(), 40) << size.width;
        EXPECT_EQ(page->property("contentWidth").toReal(), std::max<qreal>(size.width, min_width)) << size.width;
        const qreal bottom = footer->mapToItem(caption_row->parentItem(), QPointF(0, footer->height())).y();
        EXPECT_EQ(page->property("contentHeight").toReal(), std::max<qreal>(size.height, bottom)) << size.width;
    }
    // Without rules the narrowest column is the caption row's: its two parts and the margins.
    QQuickItem* caption = find_item(caption_row, "SectionCaption");
    QQuickItem* button = find_item(caption_row, "TextButton", "New rule");
    ASSERT_TRUE(caption && button);
    EXPECT_EQ(page->property("column_min_width").toReal(), std::ceil(56 + caption->implicitWidth() + button->width()));
    EXPECT_GT(page->property("column_min_width").toReal(), 120);

    QQuickItem* picker = w.make("ChoicePicker { x: 700; y: 500; value: 'half'; options: ['half'] }");
    ASSERT_NE(picker, nullptr);
    w.press(picker, "open_choices");
    auto* list = picker->property("open_list").value<QObject*>();
    ASSERT_NE(list, nullptr);
    auto* panel = list->property("background").value<QQuickItem*>();
    QQuickItem* option = w.item("ChoiceOption");
    ASSERT_TRUE(panel && option);
    struct Colour {
        int scheme;
        const char* caption;
        const char* secondary;
        const char* box;
        const char* list;
        const char* entry;
    };
    for (const Colour c : {Colour{dark, "#aab4c0", "#8b95a1", "#1b232c", "#0e1318", "#eceff3"},
                           Colour{light, "#465260", "#5e6772", "#efebe3", "#f4f2ec", "#18212c"}}) {
        w.holder.color_scheme_data().set_color_scheme(c.scheme);
        w.settle();
        EXPECT_EQ(find_item(page, "SectionCaption")->property("color").value<QColor>().name(), c.caption);
        EXPECT_EQ(footer->childItems().at(0)->property("color").value<QColor>().name(), c.secondary);
        EXPECT_EQ(picker->property("color").value<QColor>().name(), c.box);
        EXPECT_EQ(panel->property("color").value<QColor>().name(), c.list);
        EXPECT_EQ(option->childItems().at(0)->property("color").value<QColor>().name(), c.entry);
    }
    EXPECT_TRUE(take_qt_warnings().isEmpty()) << take_qt_warnings().join('\n').toStdString();
}

// As a new user: an empty data folder, a rule made and shaped in the window with a child of
// this test, switched, removed, a failed save, and "Make a rule" from the child's card.
TEST(RulesPage, ANewUserMakesAndShapesRules) {
    take_qt_warnings();
    RulesWindow w;
    RunningChild child(spinner_path(), {spinner_path(), "60"});
    ASSERT_NE(child.pid(), 0u);
    const auto sample = [&] {
        return sample_snapshot({sample_line("spinner", "Spinner", AppKind::Apps, {sample_process("Spinner", child.pid())}),
                                sample_line("other", "Other", AppKind::Apps, {sample_process("Other", 7)})});
    };
    w.feed(sample());
    w.show_page(3);
    EXPECT_EQ(text_of(w.item("NoRulesText")->childItems().at(0)), "No rules yet.");
    EXPECT_EQ(w.items("ReadyRule").size(), 5u);

    w.press(w.item("TextButton", "New rule"));
    ASSERT_EQ(w.items("RuleEditorRow").size(), 1u);
    EXPECT_EQ(w.state_line(), "Not fired yet.");
    EXPECT_EQ(w.item("NoRulesText"), nullptr);
    EXPECT_EQ(w.items("ReadyRule").size(), 4u);

    // A program starts while the list is open: the pick still lands on the program shown.
    w.press(w.item("ChoicePicker", "any program"), "open_choices");
    Snapshot more = sample();
    more.apps.push_back(sample_line("alpha", "Alpha", AppKind::Apps, {sample_process("Alpha", 9)}));
    w.feed(more);
    EXPECT_EQ(w.main().rule_targets().rows().size(), 5u);
    w.press(w.item("ChoiceOption", "Spinner"));
    EXPECT_EQ(w.item("RuleEditorRow")->property("who").toString(), "Spinner");
    w.feed(sample());
    // The question takes the keyboard focus on "Tell me instead", so Return does not keep a rule
    // that ends programs; Escape tells instead too and gives the focus back to the act's picker.
    // Only "Keep it" keeps it.
    w.pick("tell me", "end it");
    EXPECT_EQ(w.state_line(), "Waiting for your answer below. Until then it does nothing.");
    EXPECT_TRUE(text_of(w.item("RuleEndMessage")).startsWith("This rule ends Spinner each time it fires"));
    EXPECT_EQ(focused_button(*w.window), "Tell me instead");
    QTest::keyClick(w.window, Qt::Key_Return);
    w.settle();
    EXPECT_EQ(w.item("RuleEndConfirmRow"), nullptr);
    EXPECT_EQ(w.item("RuleEditorRow")->property("act").toString(), "tell me");
    w.pick("tell me", "end it");
    EXPECT_EQ(focused_button(*w.window), "Tell me instead");
    QTest::keyClick(w.window, Qt::Key_Escape);
    w.settle();
    EXPECT_EQ(w.item("RuleEndConfirmRow"), nullptr);
    EXPECT_EQ(w.item("RuleEditorRow")->property("act").toString(), "tell me");
    EXPECT_TRUE(focus_within(*w.window, w.item("ChoicePicker", "tell me")));
    EXPECT_NE(load_rules(w.view().rules.path).rules.at(0).act, RuleAct::End);
    w.pick("tell me", "end it");
    w.press(w.item("TextButton", "Keep it"));
    EXPECT_EQ(w.item("RuleEndConfirmRow"), nullptr);
    EXPECT_EQ(w.item("RuleEditorRow")->property("act").toString(), "end it");
    const Result<std::string> saved = read_file_shared(w.view().rules.path);
    ASSERT_TRUE(saved.ok());
    EXPECT_NE(saved->find("end-confirmed=1"), std::string::npos);

    // Another program: the question comes back, naming it.
    w.pick("Spinner", "Other");
    EXPECT_TRUE(text_of(w.item("RuleEndMessage")).startsWith("This rule ends Other each time it fires"));

    // The network watches the PC and tells.
    w.pick("the processor", "the network");
    QQuickItem* row = w.item("RuleEditorRow");
    EXPECT_EQ(row->property("who").toString(), "the PC");
    EXPECT_EQ(row->property("act").toString(), "tell me");
    EXPECT_EQ(row->property("amounts").toStringList(), (QStringList{"1 MB/s", "10 MB/s", "50 MB/s"}));
    EXPECT_EQ(w.item("RuleEndConfirmRow"), nullptr);

    w.press(w.item("ToggleSwitch"), "activate");
    EXPECT_EQ(w.state_line(), "Off.");
    w.press(w.item("CloseButton"));
    EXPECT_TRUE(w.items("RuleEditorRow").empty());
    EXPECT_TRUE(load_rules(w.view().rules.path).rules.empty());

    // A save that fails: the header says so.
    {
        FullDisk full;
        w.press(w.item("TextButton", "New rule"));
    }
    EXPECT_TRUE(w.main().rules_note().startsWith("Your rules could not be saved"));
    EXPECT_EQ(w.item("PageHeader")->property("description").toString(), w.main().rules_note());

    // "Make a rule" on the child's card.
    w.show_page(0);
    emit w.main().line_selected("spinner", 0);
    emit w.main().detail_command(40);
    w.settle();
    EXPECT_EQ(w.main().current_page(), 3);
    ASSERT_NE(w.item("ChoicePicker", "Spinner"), nullptr);
    EXPECT_TRUE(take_qt_warnings().isEmpty()) << take_qt_warnings().join('\n').toStdString();
}

// A PC running sixty programs, in a window of a real PC's height: the program list ends inside
// the window, the wheel brings the last program into view for a click, and Tab and the arrow
// keys walk to it keeping the focused name in view; each pick is the rule's, saved.
TEST(RulesPage, TheLastOfSixtyProgramsCanBePicked) {
    take_qt_warnings();
    RulesWindow w;
    w.window->resize(1200, 800);
    std::vector<AppGroup> lines;
    for (uint32_t i = 1; i <= 60; ++i) {
        const std::string name = fmt::format("Program {:02}", i);
        lines.push_back(sample_line(fmt::format("program{:02}", i), name, AppKind::Apps, {sample_process(name, 100 + i)}));
    }
    w.feed(sample_snapshot(std::move(lines)));
    w.show_page(3);
    w.press(w.item("TextButton", "New rule"));
    const QString last = QString::fromStdString(w.main().rule_targets().rows().back());
    ASSERT_EQ(w.main().rule_targets().rows().size(), 62u);
    const auto open_list = [&](const QString& value) {
        QQuickItem* picker = w.item("ChoicePicker", value);
        EXPECT_NE(picker, nullptr) << value.toStdString();
        if (picker) w.press(picker, "open_choices");
        return w.item("ChoiceScroller");
    };
    const auto saved_who = [&] {
        const RuleStore saved = load_rules(w.view().rules.path);
        return saved.rules.empty() ? std::string("<none>") : saved.rules[0].who.name;
    };
    const auto focused_option = [&]() -> QQuickItem* {
        for (QQuickItem* option : w.items("ChoiceOption"))
            if (option->property("focused").toBool()) return option;
        return nullptr;
    };

    // Opened from the keyboard: End and Home go straight to the list's ends, and Escape and a
    // pick give the focus back to the picker.
    QQuickItem* any = w.item("ChoicePicker", "any program");
    ASSERT_NE(any, nullptr);
    QMetaObject::invokeMethod(any, "take_focus");
    QTest::keyClick(w.window, Qt::Key_Space);
    w.settle();
    std::vector<QQuickItem*> options = w.items("ChoiceOption");
    ASSERT_EQ(options.size(), 62u);
    for (const auto& [key, end] : {std::pair{Qt::Key_End, options.back()}, std::pair{Qt::Key_Home, options.front()}}) {
        QTest::keyClick(w.window, key);
        w.settle();
        EXPECT_EQ(focused_option(), end) << key;
    }
    QTest::keyClick(w.window, Qt::Key_Escape);
    w.settle();
    EXPECT_EQ(w.item("ChoicePickerPopup"), nullptr);
    EXPECT_TRUE(focus_within(*w.window, any));
    for (const Qt::Key key : {Qt::Key_Space, Qt::Key_Down, Qt::Key_Return}) {
        QTest::keyClick(w.window, key);
        w.settle();
    }
    EXPECT_EQ(w.item("ChoicePickerPopup"), nullptr);
    EXPECT_TRUE(focus_within(*w.window, w.item("ChoicePicker", "any program")));

    // By keys: Tab walks down the names, each shown as it takes the focus; Up and Down step.
    QQuickItem* view = open_list("any program");
    ASSERT_NE(view, nullptr);
    EXPECT_TRUE(shown_whole(*w.window, view, view));
    options = w.items("ChoiceOption");
    ASSERT_EQ(options.size(), 62u);
    EXPECT_FALSE(shown_whole(*w.window, options.back(), view));
    for (int i = 0; i < 100 && !options.back()->property("focused").toBool(); ++i) {
        QTest::keyClick(w.window, Qt::Key_Tab);
        w.settle();
        QQuickItem* focused = focused_option();
        ASSERT_NE(focused, nullptr) << i;
        EXPECT_TRUE(shown_whole(*w.window, focused, view)) << focused->property("text").toString().toStdString();
    }
    ASSERT_TRUE(options.back()->property("focused").toBool());
    for (const Qt::Key key : {Qt::Key_Home, Qt::Key_Down, Qt::Key_End, Qt::Key_Up, Qt::Key_Down}) {
        QTest::keyClick(w.window, key);
        w.settle();
        QQuickItem* focused = focused_option();
        ASSERT_NE(focused, nullptr) << key;
        EXPECT_TRUE(shown_whole(*w.window, focused, view)) << key;
    }
    EXPECT_EQ(focused_option(), options.back());
    QTest::keyClick(w.window, Qt::Key_Return);
    w.settle();
    EXPECT_EQ(w.item("ChoicePickerPopup"), nullptr);
    EXPECT_EQ(w.item("RuleEditorRow")->property("who").toString(), last);
    EXPECT_EQ(saved_who(), last.toStdString());

    // Back to any program, then by the wheel and a click.
    w.pick(last, "any program");
    EXPECT_EQ(saved_who(), "");
    view = open_list("any program");
    ASSERT_NE(view, nullptr);
    QQuickItem* flick = view->property("contentItem").value<QQuickItem*>();
    ASSERT_NE(flick, nullptr);
    QQuickItem* end = w.items("ChoiceOption").back();
    const QPoint over = view->mapToScene(QPointF(view->width() / 2, view->height() / 2)).toPoint();
    for (int i = 0; i < 100 && !shown_whole(*w.window, end, view); ++i) {
        QWheelEvent notch(over, w.window->mapToGlobal(over), QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier,
                          Qt::NoScrollPhase, false);
        notch.setTimestamp(static_cast<quint64>(1'000 * (i + 1)));  // a notch a second, as a hand turns it
        QCoreApplication::sendEvent(w.window, &notch);
        ASSERT_TRUE(eventually([&] {
            w.settle();
            return !flick->property("moving").toBool();
        }));
    }
    ASSERT_TRUE(shown_whole(*w.window, end, view));
    QTest::mouseClick(w.window, Qt::LeftButton, {}, end->mapToScene(QPointF(end->width() / 2, end->height() / 2)).toPoint());
    w.settle();
    EXPECT_EQ(w.item("RuleEditorRow")->property("who").toString(), last);
    EXPECT_EQ(saved_who(), last.toStdString());
    EXPECT_TRUE(take_qt_warnings().isEmpty()) << take_qt_warnings().join('\n').toStdString();
}

// What a screen reader finds on the page, and the list a combo box opens.
// A rules file that could not be read at start: the page says so and why no rules show, a rule
// made then works in memory, and the file is left as it is.
// The note names the file and why, in full.
TEST(RulesPage, AnUnreadableRulesFileIsToldAndLeftAlone) {
    struct Case {
        const char* name;
        std::function<void(const std::string& path)> plant;
        std::function<std::string(const std::string& path)> why;
    };
    const Case cases[] = {
        {"a folder in the file's place", [](const std::string& path) { ASSERT_TRUE(create_folders(path).ok()); },
         [](const std::string& path) { return path + " is a folder, where Varnoke keeps a file of that name."; }},
        {"a file over the size Varnoke reads",
         [](const std::string& path) {
             write_bytes(path, "id=1\twho=any\tamount=1\tresource=processor\tminutes=5\tact=tell\ton=1\n");
             std::filesystem::resize_file(fs_path(path), 20 << 20);
         },
         [](const std::string& path) {
             return "Could not read " + path +
                    ": it holds 20.0 MB, more than the 16.0 MB Varnoke reads of such a file. It is left as it is.";
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        take_qt_warnings();
        RulesWindow w;
        const std::string path = w.view().rules.path;
        ASSERT_TRUE(create_folders(parent_folder(path)).ok());
        c.plant(path);
        const Result<FileStamp> before = file_stamp(path);
        ASSERT_TRUE(w.ui.with_view([&](View& view) { view.rules = load_rules(path); }));
        w.show_page(3);
        const QString note = QString::fromStdString(
            c.why(path) + " Your rules are not shown, and rules you make now last only until Varnoke closes.");
        EXPECT_EQ(w.main().rules_note(), note);
        EXPECT_EQ(w.item("PageHeader")->property("description").toString(), note);
        // Read whole on as many lines as it takes, above the page, in a wide and the narrowest window.
        for (const QSize size : {QSize(1200, 800), QSize(1000, 580)}) {
            w.window->resize(size);
            w.settle();
            QQuickItem* line = w.item("pageDescription");
            QQuickItem* body = w.item("pageBody3");
            ASSERT_TRUE(line && body) << size.width();
            EXPECT_EQ(line->property("text").toString(), note) << size.width();
            EXPECT_FALSE(line->property("truncated").toBool()) << size.width();
            EXPECT_GT(line->property("lineCount").toInt(), 1) << size.width();
            EXPECT_GE(line->height(), line->implicitHeight()) << size.width();
            EXPECT_GE(body->mapToScene(QPointF(0, 0)).y(), line->mapToScene(QPointF(0, line->height())).y()) << size.width();
        }
        w.press(w.item("TextButton", "New rule"));
        EXPECT_EQ(w.items("RuleEditorRow").size(), 1u);
        EXPECT_EQ(w.main().rules_note(), note);
        EXPECT_EQ(file_stamp(path).ok(), before.ok());
        if (before) {
            EXPECT_EQ(file_stamp(path).value(), before.value());
        }

        // Once the file can be read, the next sample takes in its rule under the one made
        // meanwhile, which takes the next id, and saves both.
        std::filesystem::remove(fs_path(path));
        write_bytes(path, "id=1\twho=any\tamount=2\tresource=memory\tminutes=5\tact=tell\ton=1\n");
        w.feed(sample_snapshot({}));
        EXPECT_EQ(w.main().rules_note(), QString());
        EXPECT_EQ(w.items("RuleEditorRow").size(), 2u);
        const RuleStore saved = load_rules(path);
        ASSERT_EQ(saved.rules.size(), 2u);
        EXPECT_EQ(saved.rules[0].resource, RuleResource::Memory);
        EXPECT_EQ(saved.rules[1].id, 2u);
        EXPECT_TRUE(take_qt_warnings().isEmpty()) << take_qt_warnings().join('\n').toStdString();
    }
}

// A file of far more rules than a page of editors can hold: the page builds rows for the newest
// hundred and says where the rest are, leaving the file as it is; a rule made then shows.
TEST(RulesPage, ManyRulesBuildAHundredRows) {
    take_qt_warnings();
    RulesWindow w;
    const std::string path = w.view().rules.path;
    {
        RuleStore many = load_rules(path);
        for (uint64_t id = 1; id <= 300; ++id) {
            Rule rule = starting_rule(RuleWho{});
            rule.id = id;
            many.rules.push_back(rule);
        }
        many.last_id = 300;
        save_rules(many);
        ASSERT_FALSE(many.not_saved) << many.save_error;
    }
    const std::string text = read_bytes(path);
    ASSERT_TRUE(w.ui.with_view([&](View& view) { view.rules = load_rules(path); }));
    w.show_page(3);
    EXPECT_EQ(w.items("RuleEditorRow").size(), most_rules_shown);
    EXPECT_EQ(w.main().rules_note(),
              QString::fromStdString("The page shows the newest 100 of your 300 rules. The other 200 stay in " + path +
                                     " as they are, and still act."));
    EXPECT_EQ(read_bytes(path), text);

    w.press(w.item("TextButton", "New rule"));
    EXPECT_EQ(w.items("RuleEditorRow").size(), most_rules_shown);
    EXPECT_TRUE(w.main().rules_note().startsWith(QStringLiteral("The page shows the newest 100 of your 301 rules.")))
        << w.main().rules_note().toStdString();
    EXPECT_EQ(w.view().rules.rules.size(), 301u);
    EXPECT_TRUE(take_qt_warnings().isEmpty()) << take_qt_warnings().join('\n').toStdString();
}

// A change a full disk kept from the file: the page says it lasts only until Varnoke closes, the
// next sample with room saves it and the note goes; one still unsaved at exit is saved then.
TEST(RulesPage, AChangeNotSavedIsSavedAtTheNextSampleOrAtExit) {
    take_qt_warnings();
    RulesWindow w;
    const std::string path = w.view().rules.path;
    w.show_page(3);
    {
        FullDisk full;
        w.press(w.item("TextButton", "New rule"));
        EXPECT_TRUE(w.main().rules_note().startsWith("Your rules could not be saved"));
        w.feed(sample_snapshot({}));
        EXPECT_TRUE(w.main().rules_note().startsWith("Your rules could not be saved"));
    }
    EXPECT_TRUE(load_rules(path).rules.empty());
    w.feed(sample_snapshot({}));
    EXPECT_EQ(w.main().rules_note(), QString());
    EXPECT_EQ(load_rules(path).rules.size(), 1u);

    {
        FullDisk full;
        w.press(w.item("ToggleSwitch"), "activate");
        EXPECT_TRUE(w.main().rules_note().startsWith("Your rules could not be saved"));
    }
    EXPECT_TRUE(load_rules(path).rules.at(0).on);
    w.ui.with_view(save_rules_at_exit);  // as at exit
    EXPECT_FALSE(load_rules(path).rules.at(0).on);
    EXPECT_TRUE(take_qt_warnings().isEmpty()) << take_qt_warnings().join('\n').toStdString();
}

TEST(RulesPage, AScreenReaderFindsEveryPart) {
    take_qt_warnings();
    RulesWindow w;
    w.feed(sample_snapshot({sample_line("sync", "Sync", AppKind::Apps, {sample_process("Sync", 41)})}));
    ASSERT_TRUE(w.ui.with_view([](View& view) {
        Rule rule = starting_rule(RuleWho{RuleWho::App, "sync", "Sync"});
        rule.act = RuleAct::End;
        add_rule(view.rules, rule);
    }));
    w.show_page(3);
    struct Expected {
        QAccessible::Role role;
        QString name;
        QStringList states;
    };
#ifdef _WIN32
    const QString footer = QStringLiteral(
        "A rule fires when its condition holds the whole time, then waits 30 minutes before firing again for the same "
        "program. It never touches Varnoke or what Windows needs.");
#else
    const QString footer = QStringLiteral(
        "A rule fires when its condition holds the whole time, then waits 30 minutes before firing again for the same "
        "program. It never touches Varnoke or what the system needs.");
#endif
    const std::vector<Expected> expected = {
        {QAccessible::StaticText, "YOUR RULES", {"readonly"}},
        {QAccessible::Button, "New rule", {}},
        {QAccessible::CheckBox, "This rule: When Sync uses more than half of the processor for 5 minutes, end it.",
         {"checkable", "checked"}},
        {QAccessible::StaticText, "When", {"readonly"}},
        {QAccessible::StaticText, "uses more than", {"readonly"}},
        {QAccessible::ComboBox, "Sync", {}},
        {QAccessible::ComboBox, "half", {}},
        {QAccessible::ComboBox, "the processor", {}},
        {QAccessible::ComboBox, "5 minutes", {}},
        {QAccessible::ComboBox, "end it", {}},
        {QAccessible::Button, "Close: When Sync uses more than half of the processor for 5 minutes, end it.", {}},
        {QAccessible::StaticText, "Waiting for your answer below. Until then it does nothing.", {"readonly"}},
        {QAccessible::StaticText,
         "This rule ends Sync each time it fires, at once and without asking. Unsaved work in it is lost. Varnoke "
         "asks this once.",
         {"readonly"}},
        {QAccessible::Button, "Keep it", {}},
        {QAccessible::Button, "Tell me instead", {}},
        {QAccessible::StaticText, "READY-MADE", {"readonly"}},
        {QAccessible::StaticText, "When any program uses more than half of the processor for 5 minutes, tell me.",
         {"readonly"}},
        {QAccessible::Button, "Turn on: When any program uses more than half of the processor for 5 minutes, tell me.", {}},
        {QAccessible::StaticText, footer, {"readonly"}},
    };
    std::vector<AccessibleNode> nodes = accessible_tree(*w.window);
    for (const Expected& e : expected) {
        const bool found = std::any_of(nodes.begin(), nodes.end(), [&](const AccessibleNode& node) {
            return node.role == e.role && node.name == e.name && node.states == e.states;
        });
        EXPECT_TRUE(found) << e.name.toStdString() << "\n" << accessible_lines(nodes).toStdString();
    }

    // The combo box's default action opens its list of selectable items; the value's is selected.
    ASSERT_TRUE(do_accessible_default_action(*w.window, QAccessible::ComboBox, "the processor"));
    w.settle();
    nodes = accessible_tree(*w.window);
    for (const char* name : {"the processor", "the memory", "the network"}) {
        const AccessibleNode* option = find_accessible(nodes, QAccessible::ListItem, name);
        ASSERT_NE(option, nullptr) << name;
        EXPECT_TRUE(option->states.contains("selectable")) << name;
        EXPECT_EQ(option->states.contains("selected"), std::string_view(name) == "the processor") << name;
    }
    ASSERT_TRUE(do_accessible_default_action(*w.window, QAccessible::ListItem, "the memory"));
    w.settle();
    EXPECT_NE(w.item("ChoicePicker", "the memory"), nullptr);
    EXPECT_TRUE(take_qt_warnings().isEmpty()) << take_qt_warnings().join('\n').toStdString();
}

// A telling rule fired by the samples shows its notice; "Show it" selects the child's line (the
// Monitor page alone once the child is gone); "Rules" shows the page with when it fired.
TEST(RulesPage, ARuleThatFiresSaysSoInTheWindow) {
    take_qt_warnings();
    RulesWindow w;
    RunningChild child(spinner_path(), {spinner_path(), "60"});
    ASSERT_NE(child.pid(), 0u);
    const auto sample = [&](bool with_child) {
        std::vector<AppGroup> lines = {sample_line("other", "Other", AppKind::Apps, {sample_process("Other", 7)})};
        if (with_child)
            lines.push_back(sample_line("spinner", "Spinner", AppKind::Apps, {sample_process("Spinner", child.pid(), 0.9f)}));
        Snapshot snapshot = sample_snapshot(std::move(lines));
        snapshot.cpu_busy = 0.95f;
        return snapshot;
    };
    // Each rule's condition has held for ten minutes by the next sample.
    const auto held_for_a_while = [&](RuleWho who, const std::string& key) {
        ASSERT_TRUE(w.ui.with_view([&](View& view) {
            const uint64_t id = add_rule(view.rules, starting_rule(who));
            const uint64_t now = static_cast<uint64_t>(file_time_to_unix_seconds(file_time_now()));
            view.rule_engine.last_rule_check = now;
            view.rule_engine.held_since[{id, key}] = {now - 600, now};
        }));
    };
    struct Case {
        const char* label;
        RuleWho who;
        const char* key;
        bool child_at_show;
        QStringList buttons;
    };
    const Case cases[] = {
        {"a program", RuleWho{RuleWho::App, "spinner", "Spinner"}, "spinner", true, {"Show it", "Rules", "Action log"}},
        {"the child gone", RuleWho{RuleWho::App, "spinner", "Spinner"}, "spinner", false, {"Show it", "Rules", "Action log"}},
        {"the PC", RuleWho{RuleWho::Pc, {}, {}}, "::pc", true, {"Rules", "Action log"}},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(w.ui.with_view([](View& view) {
            view.rules.rules.clear();
            view.rule_engine = RuleEngine{};
            view.list.selected.reset();
        }));
        held_for_a_while(c.who, c.key);
        w.feed(sample(true));
        ASSERT_TRUE(w.main().safe_stop_waiting()) << c.label;
        EXPECT_NE(w.main().safe_stop_headline(), "") << c.label;
        EXPECT_NE(w.main().safe_stop_detail(), "") << c.label;
        QStringList buttons;
        for (const RowAction& button : w.main().safe_stop_choices().rows()) buttons << QString::fromStdString(button.label);
        EXPECT_EQ(buttons, c.buttons) << c.label;
        EXPECT_NE(w.item("NoticeBar"), nullptr) << c.label;

        if (c.buttons.contains("Show it")) {
            if (!c.child_at_show) w.feed(sample(false));
            emit w.main().safe_stop_choice(7);
            w.settle();
            EXPECT_EQ(w.main().current_page(), 0) << c.label;
            EXPECT_EQ(w.view().list.selected.has_value(), c.child_at_show) << c.label;
            w.show_page(3);
        } else {
            emit w.main().safe_stop_choice(8);
            w.settle();
            EXPECT_EQ(w.main().current_page(), 3) << c.label;
        }
        EXPECT_FALSE(w.main().safe_stop_waiting()) << c.label;
        EXPECT_TRUE(w.state_line().startsWith("Last fired ")) << c.label << " " << w.state_line().toStdString();
        w.show_page(0);
    }
    EXPECT_TRUE(take_qt_warnings().isEmpty()) << take_qt_warnings().join('\n').toStdString();
}
