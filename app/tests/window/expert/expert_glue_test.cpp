// The expert view ("Nerd out") in a real offscreen window fed with synthetic samples and the
// test's own children: turning it on and off, the whole-PC card, freezing, a repair's road, the
// process pane's sections and filter, row choices, and the copy into ExpertViewData.
// Kept whole, though long: one view driven through one fixture.
#include <QAccessible>
#include <QCoreApplication>
#include <QQmlApplicationEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

#include <deque>

#include "accessibility_tree.h"
#include "component_host.h"
#include "child_process.h"
#include "qt_test_support.h"
#include "sample_lines.h"
#include "expert/whole_pc.h"
#include "window/shell/navigation.h"
#include "window/expert/expert_glue.h"
#include "window/expert/expert_view_data.h"
#include "window/processes/process_list_glue.h"
#include "window/settings/settings_page_data.h"
#include "window/shared/color_scheme_data.h"
#include "window/shared/main_window.h"
#include "window/shared/theme_data.h"
#include "window/shell/app_life.h"
#include "window/shell/ui_globals_holder.h"
#include "window/shared/ui_thread.h"
#include "window/shell/view.h"

namespace {

TEST(ExpertViewRules, PaneSize) {
    struct Case {
        double width;
        double height;
        double ratio;
        double expected;
        bool narrow;
    };
    const Case cases[] = {{1200, 400, 1, 220, false},   {1200, 500, 1, 220, false}, {1200, 700, 1, 280, false},
                          {1200, 800, 1, 320, false},   {1200, 1000, 1, 380, false}, {1200, 1200, 1, 380, false},
                          {1200, 800, 2, 320, false},   {1200, 800, 0.25, 320, false}, {1200, 800, 0, 320, false},
                          {1079.5, 800, 1, 320, true},  {1080, 800, 1, 320, false},  {1079.5, 800, 2, 320, true},
                          {600, 800, 0.25, 320, true}};
    for (const Case& c : cases) {
        const PaneSize size = nerd_pane_size(c.width, c.height, c.ratio);
        EXPECT_FLOAT_EQ(size.height, static_cast<float>(c.expected)) << c.height << " at " << c.ratio;
        EXPECT_EQ(size.narrow, c.narrow) << c.width << " at " << c.ratio;
    }
}

TEST(ExpertViewRules, RowKeys) {
    struct Case {
        const char* key;
        std::optional<uint32_t> pid;
    };
    const Case cases[] = {{"42", 42},      {"+42", 42},  {"-1", std::nullopt}, {"4294967296", std::nullopt},
                          {"4294967295", 4294967295u}, {"", std::nullopt}, {"4 2", std::nullopt}};
    for (const Case& c : cases) EXPECT_EQ(chosen_process_id(c.key), c.pid) << c.key;
}

TEST(ExpertViewRules, HistoryEventFraction) {
    struct Case {
        const char* key;
        uint64_t start;
        uint64_t end;
        std::optional<float> fraction;
    };
    const Case cases[] = {
        {"1500", 1000, 2000, 0.5f},         // inside the span
        {"500", 1000, 2000, 0.0f},          // before the start counts as the start
        {"5000", 1000, 2000, 1.0f},         // past the end is capped
        {"1000", 1000, 1000, 0.0f},         // an end not after the start divides by 1
        {"1001", 1000, 1000, 1.0f},         // ... and the result is still capped
        {"+1250", 1000, 2000, 0.25f},
        {"-5", 1000, 2000, std::nullopt},
        {"18446744073709551616", 1000, 2000, std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(history_event_fraction(c.key, c.start, c.end), c.fraction) << c.key;
}

// The copy: an equal table writes nothing; one changed cell announces one row; a long list
// keeps its rows (no reset) through a rebuild.
TEST(ExpertViewCopy, WritesOnlyWhatChanged) {
    UiGlobalsHolder holder;
    ExpertViewData& data = holder.expert_view_data();
    ExpertTable table;
    table.title = "Threads";
    table.sub_tabs = {"Process", "Threads"};
    table.sub_tab = 1;
    set_columns(table, {"Thread", "State"}, {1, 2});
    for (int i = 0; i < 500; ++i) table.rows.push_back({{std::to_string(i), "Waiting"}, std::to_string(i), 0});
    table.facts = {{"Process id", "42", 0}, {"User", "someone", 2}};
    table.buttons = {{"Read again", 30, false}};
    write_expert_table(data, table);
    EXPECT_EQ(data.rows().rows().size(), 500u);
    EXPECT_EQ(data.table_caption(), "Threads");
    EXPECT_EQ(data.sub_tab(), 1);
    EXPECT_EQ(data.column_widths().rows().size(), 2u);

    QSignalSpy changed(&data.rows(), &QAbstractItemModel::dataChanged);
    QSignalSpy reset(&data.rows(), &QAbstractItemModel::modelReset);
    QSignalSpy caption(&data, &ExpertViewData::table_captionChanged);
    QSignalSpy facts(&data.facts_left(), &QAbstractItemModel::dataChanged);
    write_expert_table(data, table);
    EXPECT_EQ(changed.count(), 0);
    EXPECT_EQ(caption.count(), 0);
    EXPECT_EQ(facts.count(), 0);

    table.rows[250].cells[1] = "Running";
    write_expert_table(data, table);
    ASSERT_EQ(changed.count(), 1);
    EXPECT_EQ(changed.front().front().value<QModelIndex>().row(), 250);
    EXPECT_EQ(reset.count(), 0);
    EXPECT_EQ(caption.count(), 0);
}

struct ExpertWindow {
    UiGlobalsHolder holder;
    QQmlApplicationEngine engine;
    QQuickWindow* window = nullptr;
    UiThread ui;
    std::deque<RunningChild> children;
    uint32_t first_child = 0;
    uint32_t second_child = 0;
    int fed = 0;

    ExpertWindow() {
        children.emplace_back(spinner_path(), std::vector<std::string>{spinner_path(), "60"});
        children.emplace_back(spinner_path(), std::vector<std::string>{spinner_path(), "60"});
        first_child = children[0].pid();
        second_child = children[1].pid();
        window = load_main_window(engine, holder);
        auto view = std::make_unique<View>();
        view->globals = &holder;
        view->own_pid = 7;
        ui.set_view(std::move(view));
        ui.open_posting();
        connect_process_list(ui, holder.main_window());
        connect_expert_view(ui, holder.expert_view_data());
        window->resize(1200, 800);
        window->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(window, 120'000));
        settle();
    }
    ~ExpertWindow() { ui.close_posting(); }

    ExpertViewData& data() { return holder.expert_view_data(); }
    View& view() { return *ui.view_for_tests(); }

    // Two lines: an editor, and the spinners as one line of two processes; `step` moves the
    // figures so that the list would reorder.
    Snapshot sample(int step) {
        ProcessInfo a = sample_process("spinner", first_child, 0.01f * static_cast<float>(step % 3));
        ProcessInfo b = sample_process("spinner", second_child, 0.02f);
        a.start_time = started_identity(first_child).start_time;
        b.start_time = started_identity(second_child).start_time;
        Snapshot snapshot = sample_snapshot({
            sample_line("editor", "Text Editor", AppKind::Apps, {sample_process("editor.exe", 100, 0.1f * static_cast<float>(step % 4))}),
            sample_line("spinner", "Spinner", AppKind::Apps, {a, b}),
        });
        snapshot.cpu_count = 8;
        snapshot.thread_total = 300 + static_cast<uint64_t>(step);
        return snapshot;
    }
    void feed() {
        ui.with_view([&](View& view) {
            SampleMessage message;
            message.snapshot = sample(fed);
            message.not_first = fed > 0;
            apply_sample(view, std::move(message));
        });
        ++fed;
        settle();
    }
    void settle() { settle_window(*window); }
    void collect(const QString& name, QQuickItem* from, std::vector<QQuickItem*>& out) {
        for (QQuickItem* child : from->childItems()) {
            if (child->objectName() == name && child->isVisible()) out.push_back(child);
            collect(name, child, out);
        }
    }
    std::vector<QQuickItem*> items(const QString& name, QQuickItem* under = nullptr) {
        std::vector<QQuickItem*> out;
        collect(name, under ? under : window->contentItem(), out);
        return out;
    }
    QQuickItem* item(const char* name) {
        const auto found = items(QString::fromLatin1(name));
        return found.empty() ? nullptr : found.front();
    }
    void click(QQuickItem* target) {
        ASSERT_NE(target, nullptr);
        QTest::mouseClick(window, Qt::LeftButton, {}, target->mapToScene({target->width() / 2, target->height() / 2}).toPoint());
        settle();
    }
    // The tool button, section tab or table cell with this text.
    QQuickItem* labelled(const QString& text) {
        QQuickItem* panel = item("ExpertViewPanel");
        if (!panel) return nullptr;
        QQuickItem* found = nullptr;
        const std::function<void(QQuickItem*)> walk = [&](QQuickItem* at) {
            for (QQuickItem* child : at->childItems()) {
                if (found) return;
                if (child->isVisible() && (child->property("text").toString() == text || child->property("label").toString() == text)) {
                    // A button carries its text itself; a caption sits in what takes the click.
                    found = child->objectName() == QLatin1String("TextButton") ? child : child->parentItem();
                    return;
                }
                walk(child);
            }
        };
        walk(panel);
        return found;
    }
    std::vector<std::string> button_labels() {
        std::vector<std::string> labels;
        for (const RowAction& b : data().buttons().rows()) labels.push_back(b.label);
        return labels;
    }
    // The list's order and figures, one text per row.
    std::vector<std::string> list_figures() {
        std::vector<std::string> out;
        for (const ProcessRow& row : holder.main_window().process_rows().rows())
            out.push_back(row.name + " " + row.cpu + " " + row.memory + " " + row.pid_text);
        return out;
    }
    bool shows_pids() {
        for (const ProcessRow& row : holder.main_window().process_rows().rows())
            if (!row.pid_text.empty()) return true;
        return false;
    }
    void wait_for(const std::function<bool()>& done) { EXPECT_TRUE(eventually(done)); }
};

TEST(ExpertViewWindow, OnOffWholePcFreezeAndRepair) {
    take_qt_warnings();
    ExpertWindow w;
    w.feed();
    EXPECT_EQ(w.item("ExpertViewPanel"), nullptr);
    EXPECT_EQ(w.item("PidHeader"), nullptr);

    w.click(w.item("nerdOut"));
    ASSERT_NE(w.item("ExpertViewPanel"), nullptr);
    EXPECT_TRUE(w.data().nerd_out());
    EXPECT_TRUE(w.holder.settings_page_data().nerd_out());
    EXPECT_DOUBLE_EQ(w.holder.main_window().nerd_panel_height(), 320);
    EXPECT_FALSE(w.holder.main_window().narrow());  // 1,200 wide
    w.window->resize(1000, 800);
    w.feed();
    EXPECT_TRUE(w.holder.main_window().narrow());
    w.window->resize(1200, 800);
    w.feed();
    EXPECT_DOUBLE_EQ(w.item("ExpertViewPanel")->height(), 320);
    // The whole-PC card: facts in two columns, four buttons and the picker; no filter, no sections.
    // Linux has none of the parts of Windows that the three repairs mend: it offers none.
    EXPECT_EQ(w.data().table_caption(), "This PC");
    EXPECT_FALSE(w.data().facts_left().rows().empty());
    EXPECT_FALSE(w.data().facts_right().rows().empty());
#ifdef _WIN32
    EXPECT_EQ(w.button_labels(),
              (std::vector<std::string>{"Freeze the list", "Restart Explorer", "Restart audio", "Reset graphics driver"}));
#else
    EXPECT_EQ(w.button_labels(), (std::vector<std::string>{"Freeze the list"}));
    bool said = false;
    for (const ExpertFact& fact : w.data().facts_right().rows()) said = said || fact.value == no_repairs_text;
    for (const ExpertFact& fact : w.data().facts_left().rows()) said = said || fact.value == no_repairs_text;
    EXPECT_TRUE(said);
#endif
    EXPECT_NE(w.item("WindowPickerButton"), nullptr);
    EXPECT_EQ(w.item("FilterBar"), nullptr);
    EXPECT_TRUE(w.items(QStringLiteral("TabStrip"), w.item("ExpertViewPanel")).empty());
    EXPECT_NE(w.item("ExpertDetailsPanel"), nullptr);
    // The PID column shows while the view is on.
    EXPECT_NE(w.item("PidHeader"), nullptr);
    EXPECT_TRUE(w.shows_pids());

    // Freezing holds the list still over changing samples; a screen reader's press is a click.
    QSignalSpy commands(&w.data(), &ExpertViewData::expert_command);
    ASSERT_TRUE(do_accessible_default_action(*w.window, QAccessible::Button, QStringLiteral("Freeze the list")));
    w.settle();
    ASSERT_EQ(commands.count(), 1);
    EXPECT_EQ(commands.front().front().toInt(), 1);
    EXPECT_EQ(w.data().buttons().rows().front().label, "Unfreeze the list");
    EXPECT_TRUE(w.data().buttons().rows().front().suggested);
    const std::vector<std::string> held = w.list_figures();
    w.feed();
    w.feed();
    EXPECT_EQ(w.list_figures(), held);
    // The pane itself follows the latest sample.
    const auto threads = [&] {
        for (const ExpertFact& fact : w.data().facts_left().rows())
            if (fact.label == "Threads") return fact.value;
        for (const ExpertFact& fact : w.data().facts_right().rows())
            if (fact.label == "Threads") return fact.value;
        return std::string();
    };
    EXPECT_EQ(threads(), std::to_string(300 + w.fed - 1));
    w.click(w.labelled(QStringLiteral("Unfreeze the list")));
    EXPECT_EQ(w.data().buttons().rows().front().label, "Freeze the list");

#ifdef _WIN32
    // A repair asks first; Cancel returns; two quick confirmations run one repair.
    w.click(w.labelled(QStringLiteral("Restart Explorer")));
    EXPECT_EQ(w.button_labels(), (std::vector<std::string>{"Restart Explorer", "Cancel"}));
    EXPECT_TRUE(w.data().summary().startsWith(QStringLiteral("Restart Explorer?")));
    w.click(w.labelled(QStringLiteral("Cancel")));
    EXPECT_EQ(w.button_labels().size(), 4u);
    w.click(w.labelled(QStringLiteral("Restart Explorer")));
    const size_t logged = w.view().action_log.entries.size();
    const uint64_t posted = w.ui.posted_for_tests();
    w.ui.with_view([&](View& view) {
        expert_command(view, 20);
        EXPECT_EQ(view.expert.notice, "Restarting Explorer.");
        expert_command(view, 20);
        // A nested event loop while the View is held: the repair's answer arrives and waits for
        // the borrow.
        EXPECT_TRUE(eventually([&] { return w.ui.posted_for_tests() > posted; }));
        EXPECT_TRUE(view.expert.tool_running);
        EXPECT_EQ(view.action_log.entries.size(), logged);
    });
    w.wait_for([&] { return !w.view().expert.tool_running; });
    ASSERT_EQ(w.view().action_log.entries.size(), logged + 1);
    EXPECT_EQ(w.view().action_log.entries.back().text, "Could not do it: restart explorer");
    EXPECT_EQ(w.data().summary(), QString::fromStdString(w.view().action_log.entries.back().note));
    EXPECT_FALSE(w.data().summary().isEmpty());
#endif

    // Off: the panel and the PID column go.
    w.click(w.item("nerdOut"));
    EXPECT_EQ(w.item("ExpertViewPanel"), nullptr);
    EXPECT_FALSE(w.holder.settings_page_data().nerd_out());
    EXPECT_EQ(w.item("PidHeader"), nullptr);
    EXPECT_FALSE(w.shows_pids());
    EXPECT_EQ(take_qt_warnings(), QStringList());
}

TEST(ExpertViewWindow, ProcessPaneSectionsFilterAndRows) {
    take_qt_warnings();
    ExpertWindow w;
    w.feed();
    w.ui.with_view([](View& view) { set_nerd_out(view, true); });
    QSignalSpy tabs(&w.data(), &ExpertViewData::expert_tab);
    QSignalSpy filters(&w.data(), &ExpertViewData::expert_filter_changed);
    QSignalSpy rows(&w.data(), &ExpertViewData::expert_row_chosen);

    // The whole Spinner line: its lead shows, and its "Processes" rows name both children.
    w.ui.with_view([](View& view) { select_row_key(view.list, RowTarget{"spinner", 0}); });
    w.feed();
    EXPECT_EQ(w.view().expert_pane.shown->pid, w.first_child);
    ASSERT_GE(w.data().sub_tabs().rows().size(), 4u);
    EXPECT_NE(w.item("TabStrip"), nullptr);

    w.click(w.labelled(QStringLiteral("Threads")));
    EXPECT_EQ(tabs.count(), 1);
    EXPECT_EQ(tabs.front().front().toInt(), 1);
    EXPECT_EQ(w.data().sub_tab(), 1);
    EXPECT_NE(w.item("ExpertTable"), nullptr);
    // The sections as a screen reader sees them: selectable, the chosen one selected.
    const std::vector<AccessibleNode> nodes = accessible_tree(*w.window);
    const AccessibleNode* chosen = find_accessible(nodes, QAccessible::PageTab, QStringLiteral("Threads"));
    const AccessibleNode* unchosen = find_accessible(nodes, QAccessible::PageTab, QStringLiteral("Modules"));
    ASSERT_TRUE(chosen && unchosen);
    EXPECT_EQ(chosen->states, QStringList({QStringLiteral("selectable"), QStringLiteral("selected")}));
    EXPECT_EQ(unchosen->states, QStringList({QStringLiteral("selectable")}));

    w.click(w.labelled(QStringLiteral("Modules")));
    w.wait_for([&] { return w.view().expert_pane.modules.has_value(); });
    w.feed();
    ASSERT_NE(w.item("FilterBar"), nullptr);
    const std::vector<std::string> labels = w.button_labels();
    EXPECT_NE(std::find(labels.begin(), labels.end(), "Read again"), labels.end());
    const size_t all_rows = w.data().rows().rows().size();
    ASSERT_GT(all_rows, 1u);
    QQuickItem* input = w.item("FilterInput");
    ASSERT_NE(input, nullptr);
    input->forceActiveFocus();
    for (const char key : std::string("libc")) QTest::keyClick(w.window, key);
    w.settle();
    EXPECT_EQ(filters.count(), 4);
    EXPECT_EQ(w.data().filter_text(), "libc");
    EXPECT_LT(w.data().rows().rows().size(), all_rows);
    // An assistive tool's set-value is an edit like typing.
    QAccessibleInterface* filter = QAccessible::queryAccessibleInterface(input);
    ASSERT_NE(filter, nullptr);
    filter->setText(QAccessible::Value, QStringLiteral("ld"));
    w.settle();
    EXPECT_EQ(filters.count(), 5);
    EXPECT_EQ(w.data().filter_text(), "ld");

    // Another section empties the filter.
    w.click(w.labelled(QStringLiteral("Handles")));
    EXPECT_EQ(w.data().filter_text(), "");
    EXPECT_EQ(w.view().expert.expert_filter, "");

    // A fact's value can be selected but never rewritten.
    w.click(w.labelled(QStringLiteral("Process")));
    QQuickItem* value = w.item("ExpertFactValue");
    ASSERT_NE(value, nullptr);
    const QString shown = value->property("text").toString();
    QAccessibleInterface* fact = QAccessible::queryAccessibleInterface(value);
    ASSERT_NE(fact, nullptr);
    fact->setText(QAccessible::Value, QStringLiteral("SYSTEM"));
    w.settle();
    EXPECT_EQ(value->property("text").toString(), shown);
    EXPECT_TRUE(fact->state().readOnly);

    // The Processes section: the other child's row shows it while the line stays selected.
    w.ui.with_view([](View& view) { expert_tab(view, 4); });
    w.settle();
    const std::string other = std::to_string(w.second_child);
    QQuickItem* cell = nullptr;
    w.wait_for([&] { return (cell = w.labelled(QString::fromStdString(other))) != nullptr; });
    ASSERT_NE(cell, nullptr);
    w.click(cell);
    EXPECT_EQ(rows.count(), 1);
    EXPECT_EQ(rows.front().front().toString().toStdString(), other);
    EXPECT_EQ(w.view().expert_pane.shown->pid, w.second_child);
    EXPECT_EQ(w.view().list.selected, (RowTarget{"spinner", 0}));
    bool marked = false;
    for (const ExpertTableRow& row : w.data().rows().rows()) marked |= row.key == other && row.tone == 1;
    EXPECT_TRUE(marked);

    // "Back to the whole PC" (code 40) forgets the selection.
    w.ui.with_view([](View& view) { expert_command(view, 40); });
    w.settle();
    EXPECT_FALSE(w.view().list.selected.has_value());
    EXPECT_EQ(w.data().table_caption(), "This PC");
    EXPECT_EQ(take_qt_warnings(), QStringList());
}

// A caption click sorts the shown table by its column; the same column again turns the order
// round, and 12 counts as the first column.
TEST(ExpertViewWindow, CaptionsSortTheTable) {
    take_qt_warnings();
    ExpertWindow w;
    w.feed();
    w.ui.with_view([](View& view) { set_nerd_out(view, true); });
    w.ui.with_view([](View& view) { select_row_key(view.list, RowTarget{"spinner", 0}); });
    w.feed();
    w.ui.with_view([](View& view) { expert_tab(view, 4); });
    w.wait_for([&] { return w.data().rows().rows().size() >= 2; });
    ASSERT_GE(w.data().rows().rows().size(), 2u);
    QSignalSpy sorts(&w.data(), &ExpertViewData::expert_sort_chosen);

    std::vector<QQuickItem*> captions;
    w.holder.main_window().set_nerd_panel_height(320);
    w.settle();
    // A mouse area's own "enabled" says whether it takes clicks.
    for (QQuickItem* area : w.items(QStringLiteral("ExpertSortArea")))
        if (area->property("enabled").toBool()) captions.push_back(area);
    ASSERT_EQ(captions.size(), w.data().columns().rows().size());
    w.click(captions.front());
    ASSERT_EQ(sorts.count(), 1);
    EXPECT_EQ(sorts.front().front().toInt(), 0);
    ASSERT_TRUE(w.view().expert.sort.has_value());
    EXPECT_EQ(w.view().expert.sort->column, 0u);
    EXPECT_FALSE(w.view().expert.sort->descending);
    w.ui.with_view([](View& view) { expert_sort_chosen(view, 12); });
    EXPECT_EQ(w.view().expert.sort->column, 0u);
    EXPECT_TRUE(w.view().expert.sort->descending);

    // A column where the two children differ: its order flips with a second choice, and the
    // next sample comes in that order too.
    const std::vector<ExpertTableRow> rows = w.data().rows().rows();
    size_t column = 0;
    while (column < rows[0].cells.size() && rows[0].cells[column] == rows[1].cells[column]) ++column;
    ASSERT_LT(column, rows[0].cells.size());
    const auto keys = [&w] {
        std::vector<std::string> out;
        for (const ExpertTableRow& row : w.data().rows().rows()) out.push_back(row.key);
        return out;
    };
    w.ui.with_view([&](View& view) { expert_sort_chosen(view, static_cast<int>(column)); });
    const std::vector<std::string> up = keys();
    w.ui.with_view([&](View& view) { expert_sort_chosen(view, static_cast<int>(column)); });
    const std::vector<std::string> down = keys();
    EXPECT_EQ(std::vector<std::string>(down.rbegin(), down.rend()), up);
    w.feed();
    std::vector<ExpertTableRow> sorted = w.data().rows().rows();
    sort_expert_rows(sorted, column, true);
    EXPECT_EQ(w.data().rows().rows(), sorted);
    EXPECT_EQ(take_qt_warnings(), QStringList());
}

// A shown process that ends by itself keeps its pane with its exit code; the pane is read from
// the process kept open when it was shown.
TEST(ExpertViewWindow, AnEndedProcessShowsItsExitCode) {
    ExpertWindow w;
    w.feed();
    w.ui.with_view([](View& view) { set_nerd_out(view, true); });
    const std::string program = spinner_path();
    w.children.emplace_back(program, std::vector<std::string>{program, "--exit", "3"});
    const ProcessId quitter = process_identity(w.children.back().pid());
    ASSERT_NE(quitter.start_time, 0u);
    const auto apply = [&w](Snapshot snapshot) {
        w.ui.with_view([&](View& view) {
            SampleMessage message;
            message.snapshot = std::move(snapshot);
            message.not_first = true;
            apply_sample(view, std::move(message));
        });
        w.settle();
    };
    Snapshot with = w.sample(1);
    ProcessInfo p = sample_process("quitter.exe", quitter.pid, 0.01f);
    p.start_time = quitter.start_time;
    with.apps.push_back(sample_line("quitter", "Quitter", AppKind::Apps, {p}));
    apply(with);
    w.ui.with_view([&](View& view) { select_row_key(view.list, RowTarget{"quitter", 0}); });
    apply(with);
    ASSERT_TRUE(w.view().expert_pane.shown.has_value());
    EXPECT_EQ(w.view().expert_pane.shown->pid, quitter.pid);
    EXPECT_TRUE(w.view().shown_process);

    // The next sample no longer lists it: it stays shown, ended, with the code it exited with.
    apply(w.sample(2));
    ASSERT_TRUE(w.view().expert_pane.exit.has_value());
    EXPECT_EQ(w.view().expert_pane.exit->code, 3u);
    EXPECT_TRUE(w.data().summary().startsWith(QStringLiteral("This process has ended."))) << w.data().summary().toStdString();

    // Back to the whole PC: the kept process is let go.
    w.ui.with_view([](View& view) { expert_command(view, 40); });
    EXPECT_FALSE(w.view().shown_process);
    EXPECT_FALSE(w.view().expert_pane.shown.has_value());
}

TEST(ExpertViewWindow, HandlersAndStartOptions) {
    ExpertWindow w;
    w.feed();
    w.ui.with_view([](View& view) { set_nerd_out(view, true); });
    w.ui.with_view([](View& view) { select_row_key(view.list, RowTarget{"spinner", 0}); });
    w.feed();

    // Sections: a negative index is the first; past the end keeps the section; both empty the filter.
    struct TabCase {
        int index;
        std::string stored;
    };
    const TabCase tab_cases[] = {{2, "Modules"}, {-1, "Process"}, {3, "Handles"}, {99, "Handles"}};
    for (const TabCase& c : tab_cases) {
        w.ui.with_view([&](View& view) {
            view.expert.expert_filter = "x";
            expert_tab(view, c.index);
            EXPECT_EQ(chosen_expert_tab(view.expert, 0, "Process"), c.stored) << c.index;
            EXPECT_EQ(view.expert.expert_filter, "") << c.index;
        });
    }

    // Every command code leaves a consistent state and rebuilds.
    for (int code : {0, 1, 1, 10, 11, 21, 12, 21, 20, 30, 99}) w.ui.with_view([&](View& view) { expert_command(view, code); });
    w.settle();
    EXPECT_FALSE(w.view().expert.pending_tool.has_value());
    EXPECT_FALSE(w.view().expert.tool_running);

    // Row keys that are no process id change nothing.
    for (const char* key : {"-1", "4294967296", "abc"}) {
        w.ui.with_view([&](View& view) {
            expert_row_chosen(view, key);
            EXPECT_FALSE(view.expert_pane.sticky.has_value()) << key;
        });
    }

    // --nerd-tab (any case; an unknown name keeps the section) and --nerd-filter.
    struct StartCase {
        std::optional<std::string> tab;
        std::optional<std::string> filter;
        std::string stored;
    };
    const StartCase start_cases[] = {{"threads", "cpu", "Threads"}, {"nonsense", std::nullopt, "Threads"}};
    for (const StartCase& c : start_cases) {
        w.ui.with_view([&](View& view) {
            view.start.nerd_tab = c.tab;
            view.start.nerd_filter = c.filter;
            apply_expert_start_options(view, view.start);
            EXPECT_EQ(chosen_expert_tab(view.expert, 0, "Process"), c.stored);
        });
    }
    EXPECT_EQ(w.data().filter_text(), "cpu");

    // --point-window: the first listed window whose title holds the text, as if picked; the
    // second child's window opens its line with that child selected.
    const uint32_t second = w.second_child;
    w.ui.with_view([&](View& view) {
        clear_selection(view.list);
        switch_page(view, PageId::Rules);
        view.list_windows = [second] {
            WindowInfo editor;
            editor.title = "Notes - Text Editor";
            editor.hwnd = 10;
            editor.pid = 100;
            WindowInfo spinner;
            spinner.title = "Spinner settings";
            spinner.hwnd = 20;
            spinner.pid = second;
            return std::vector<WindowInfo>{editor, spinner};
        };
        view.start = StartOptions{};
        view.start.point_window = "Spinner";
        apply_expert_start_options(view, view.start);
        EXPECT_EQ(view.current_page, PageId::Monitor);
        EXPECT_EQ(view.list.selected, (RowTarget{"spinner", second}));
        EXPECT_TRUE(view.list.expanded_lines.contains("spinner"));
    });
}

}  // namespace

namespace {

TEST(ExpertViewWindow, WindowPicker) {
    take_qt_warnings();
    ExpertWindow w;
    w.feed();
    w.ui.with_view([](View& view) { set_nerd_out(view, true); });
    w.settle();
    QQuickItem* picker = w.item("WindowPickerButton");
    ASSERT_NE(picker, nullptr);
    const QPoint on_picker = picker->mapToScene({picker->width() / 2, picker->height() / 2}).toPoint();
    const double normal_width = picker->width();
    const auto label = [&] {
        for (QQuickItem* child : picker->childItems())
            if (child->property("text").toString().contains(QStringLiteral("window"))) return child->property("text").toString();
        return QString();
    };
    EXPECT_EQ(label(), "Point at a window");

    // The right and middle buttons change nothing.
    for (Qt::MouseButton button : {Qt::RightButton, Qt::MiddleButton}) {
        QTest::mousePress(w.window, button, {}, on_picker);
        QTest::mouseRelease(w.window, button, {}, on_picker);
        w.settle();
        EXPECT_EQ(w.data().summary(), "") << button;
    }

    // Pressed, it asks to let go and widens; a release off every window changes nothing.
    QTest::mousePress(w.window, Qt::LeftButton, {}, on_picker);
    w.settle();
    EXPECT_EQ(label(), "Let go over a window");
    EXPECT_GT(picker->width(), normal_width);
    QCursor::setPos(-20000, -20000);
    QTest::mouseRelease(w.window, Qt::LeftButton, {}, on_picker);
    w.settle();
    EXPECT_EQ(label(), "Point at a window");
    EXPECT_EQ(w.data().summary(), "");

    // A release over the program's own window says so and selects nothing.
    QTest::mousePress(w.window, Qt::LeftButton, {}, on_picker);
    QCursor::setPos(w.window->mapToGlobal(on_picker));
    QTest::mouseRelease(w.window, Qt::LeftButton, {}, on_picker);
    w.settle();
    EXPECT_EQ(w.data().summary(), "That is Varnoke's own window.");
    EXPECT_FALSE(w.view().list.selected.has_value());
    EXPECT_EQ(take_qt_warnings(), QStringList());
}

// The components over values written straight into ExpertViewData, in both schemes.
TEST(ExpertViewWindow, ComponentGeometry) {
    take_qt_warnings();
    ExpertWindow w;
    ExpertViewData& data = w.data();
    data.set_nerd_out(true);
    w.holder.main_window().set_nerd_panel_height(320);

    struct WeightCase {
        std::vector<float> weights;  // given to write; fewer than the columns leaves some missing
        std::vector<double> widths;  // of the header's cells, in a 600 px table (580 px shared)
    };
    const WeightCase cases[] = {
        {{1, 2}, {580.0 / 3, 580.0 * 2 / 3}},
        {{1, 2}, {580.0 / 3.1, 580.0 * 2 / 3.1, 580.0 * 0.1 / 3.1}},  // the third column's weight is missing
        {{0, 0}, {290, 290}},
    };
    for (int scheme : {1, 2}) {
        w.holder.color_scheme_data().set_color_scheme(scheme);
        for (const WeightCase& c : cases) {
            ExpertTable table;
            table.title = "Modules";
            for (size_t i = 0; i < c.widths.size(); ++i) table.columns.push_back("Column " + std::to_string(i));
            table.widths = c.weights;
            write_expert_table(data, table);
            w.settle();
            QQuickItem* panel = w.item("ExpertViewPanel");
            ASSERT_NE(panel, nullptr);
            QQuickItem* table_item = w.item("ExpertTable");
            ASSERT_NE(table_item, nullptr);
            table_item->setWidth(600);
            w.settle();
            const std::vector<QQuickItem*> cells = w.items(QStringLiteral("ExpertTableCell"), table_item);
            ASSERT_EQ(cells.size(), c.widths.size());
            double x = 10;
            for (size_t i = 0; i < cells.size(); ++i) {
                EXPECT_NEAR(cells[i]->width(), c.widths[i], 0.01) << i;
                EXPECT_NEAR(cells[i]->x(), x, 0.01) << i;
                x += c.widths[i];
            }
            // No rows: the empty note centred 12 px into the list; it may start left of the table.
            QQuickItem* note = w.item("ExpertEmptyNote");
            ASSERT_NE(note, nullptr);
            EXPECT_DOUBLE_EQ(note->y(), 43);
            EXPECT_DOUBLE_EQ(note->x(), (600 - note->width()) / 2);
        }
        // A narrow table puts the note's start left of it.
        data.set_empty_text(QStringLiteral("Nothing is listed here because the process has no modules that can be read."));
        w.settle();
        QQuickItem* table_item = w.item("ExpertTable");
        table_item->setWidth(100);
        w.settle();
        EXPECT_LT(w.item("ExpertEmptyNote")->x(), 0);
        // An 81 px table leaves its list 50 px.
        table_item->setHeight(81);
        w.settle();
        EXPECT_DOUBLE_EQ(w.item("ExpertList")->height(), 50);

        // The tool bar: 28 px with only the filter, 30 px with a button; the filter stays 220 px.
        ExpertTable tools;
        tools.filtered = true;
        write_expert_table(data, tools);
        w.settle();
        EXPECT_DOUBLE_EQ(w.item("ExpertToolBar")->height(), 28);
        EXPECT_DOUBLE_EQ(w.item("FilterBar")->width(), 220);
        // Selected text stays readable: the text colour on the blue tint.
        QQuickItem* input = w.item("FilterInput");
        ASSERT_NE(input, nullptr);
        EXPECT_EQ(input->property("selectedTextColor").value<QColor>(), w.holder.theme_data().text()) << scheme;
        EXPECT_EQ(input->property("selectionColor").value<QColor>(), w.holder.theme_data().tint_blue()) << scheme;
        tools.buttons = {{"Read again", 30, false}};
        write_expert_table(data, tools);
        w.settle();
        EXPECT_DOUBLE_EQ(w.item("ExpertToolBar")->height(), 30);
        EXPECT_NE(w.item("ExpertDetailsPanel"), nullptr);
        EXPECT_EQ(w.item("ExpertTable"), nullptr);
    }

    // A 500-row table scrolled to its middle keeps its place when a rebuild changes a row.
    ExpertTable long_table;
    set_columns(long_table, {"Name"}, {1});
    for (int i = 0; i < 500; ++i) long_table.rows.push_back({{"row " + std::to_string(i)}, std::to_string(i), 0});
    write_expert_table(data, long_table);
    w.settle();
    QQuickItem* list = w.item("ExpertList");
    ASSERT_NE(list, nullptr);
    list->setProperty("contentY", 24 * 250);
    w.settle();
    long_table.rows[260].cells[0] = "row 260, changed";
    write_expert_table(data, long_table);
    w.settle();
    EXPECT_DOUBLE_EQ(list->property("contentY").toDouble(), 24 * 250);

    // A notice stands 16 px above the panel.
    w.holder.main_window().set_safe_stop_waiting(true);
    w.settle();
    QQuickItem* notice = w.item("NoticeBar");
    ASSERT_NE(notice, nullptr);
    const double notice_bottom = notice->mapToScene({0, notice->height()}).y();
    EXPECT_DOUBLE_EQ(notice_bottom + 16, w.item("ExpertViewPanel")->mapToScene({0, 0}).y());
    EXPECT_EQ(take_qt_warnings(), QStringList());
}

}  // namespace
