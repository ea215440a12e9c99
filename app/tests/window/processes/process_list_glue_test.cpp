// The Monitor page's Processes view in a real offscreen window fed with synthetic samples:
// search, sorting, selection kept across reordering samples, the window keys, accessibility.
// Kept whole, though long: one page driven through one fixture.
#include <QColor>
#include <QCoreApplication>
#include <QFont>
#include <QQmlApplicationEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSet>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

#include <fmt/format.h>

#include <algorithm>
#include <functional>

#include "accessibility_tree.h"
#include "component_host.h"
#include "qt_test_support.h"
#include "sample_lines.h"
#include "window/expert/expert_view_data.h"
#include "window/now/charts_page_data.h"
#include "window/processes/process_list_glue.h"
#include "window/shared/color_scheme_data.h"
#include "window/shared/main_window.h"
#include "window/shared/theme_data.h"
#include "window/shell/app_life.h"
#include "window/shell/ui_globals_holder.h"
#include "window/shared/ui_thread.h"
#include "window/shell/view.h"
#include "window/startup/startup_page_data.h"

namespace {

// 50 lines of 5 processes (20 apps, 20 background, 10 of Windows); the second process of the
// first 12 lines is a "Tab". `shift` moves every line's memory so that a memory sort reorders.
Snapshot big_sample(int shift, int first_line = 0, int lines = 50) {
    std::vector<AppGroup> apps;
    for (int i = first_line; i < first_line + lines; ++i) {
        std::vector<ProcessInfo> members;
        for (int m = 0; m < 5; ++m) {
            const auto pid = static_cast<uint32_t>(1000 + i * 10 + m);
            const uint64_t bytes = static_cast<uint64_t>(((i * 7 + shift) % 50) + 1) << 20;
            members.push_back(sample_process(m == 1 && i < 12 ? "Tab" : fmt::format("Worker {}", m), pid, 0.001f, bytes));
        }
        const AppKind kind = i < 20 ? AppKind::Apps : (i < 40 ? AppKind::Background : AppKind::Windows);
        apps.push_back(sample_line(fmt::format("app{:02}", i), fmt::format("Program {:02}", i), kind, members));
    }
    Snapshot snapshot = sample_snapshot(std::move(apps));
    snapshot.cpu_busy = 0.1f;
    snapshot.mem_total = 16ull << 30;
    snapshot.mem_used = 4ull << 30;
    return snapshot;
}

struct ViewWindow {
    UiGlobalsHolder holder;
    QQmlApplicationEngine engine;
    QQuickWindow* window = nullptr;
    UiThread ui;

    ViewWindow() {
        window = load_main_window(engine, holder);
        auto view = std::make_unique<View>();
        view->globals = &holder;
        ui.set_view(std::move(view));
        ui.open_posting();
        connect_process_list(ui, holder.main_window());
        window->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(window, 120'000));
    }
    ~ViewWindow() { ui.close_posting(); }

    MainWindow& main() { return holder.main_window(); }
    const std::vector<ProcessRow>& rows() { return main().process_rows().rows(); }
    void feed(Snapshot snapshot) {
        SampleMessage message;
        message.snapshot = std::move(snapshot);
        feed(std::move(message));
    }
    void feed(SampleMessage message) {
        message.not_first = true;
        ui.with_view([&](View& view) { apply_sample(view, std::move(message)); });
        settle();
    }
    void settle() { settle_window(*window); }
    // The first shown item in the visual tree with that object name (and text, when given).
    QQuickItem* item(const char* object_name, const QString& text = {}, QQuickItem* from = nullptr) {
        if (!from) from = window->contentItem();
        for (QQuickItem* child : from->childItems()) {
            if (child->objectName() == QLatin1String(object_name) && child->isVisible() &&
                (text.isEmpty() || child->property("text").toString() == text || child->property("name").toString() == text))
                return child;
            if (QQuickItem* found = item(object_name, text, child)) return found;
        }
        return nullptr;
    }
    bool shown(const char* object_name) { return item(object_name) != nullptr; }
    void click(QQuickItem* target, QPointF at = {-1, -1}) {
        ASSERT_NE(target, nullptr);
        if (at.x() < 0) at = QPointF(target->width() / 2, target->height() / 2);
        QTest::mouseClick(window, Qt::LeftButton, {}, target->mapToScene(at).toPoint());
        settle();
    }
    // The list entry showing the row at index.
    QQuickItem* entry(int index) {
        auto* list = item("ProcessList");
        QQuickItem* found = nullptr;
        QMetaObject::invokeMethod(list, "positionViewAtIndex", Q_ARG(int, index), Q_ARG(int, 0));
        QMetaObject::invokeMethod(list, "itemAtIndex", Q_RETURN_ARG(QQuickItem*, found), Q_ARG(int, index));
        return found;
    }
};

int index_of(const std::vector<ProcessRow>& rows, const std::string& key, int kind = 1) {
    for (size_t i = 0; i < rows.size(); ++i)
        if (rows[i].key == key && rows[i].kind == kind) return static_cast<int>(i);
    return -1;
}

size_t headings(const std::vector<ProcessRow>& rows) {
    return static_cast<size_t>(std::count_if(rows.begin(), rows.end(), [](const ProcessRow& r) { return r.kind == 0; }));
}

}  // namespace

// The busy badge and the sentence beside it speak of one figure: the mean of the last samples'
// processor load, not the badge the mean and the sentence the latest sample.
TEST(ProcessView, TheBadgeAndTheLoadSentenceSpeakOfOneFigure) {
    ViewWindow w;
    for (const float load : {0.9f, 0.9f, 0.1f}) {
        Snapshot sample = big_sample(0);
        sample.cpu_busy = load;
        w.feed(std::move(sample));
    }
    EXPECT_EQ(w.holder.charts_page_data().busy_caption(), "Busy");
    EXPECT_EQ(w.main().load_sentence(), "Most of the processor is in use, plenty of memory free.");

    // At the window's smallest the longest sentence is shown whole, on more lines if need be.
    Snapshot full = big_sample(0);
    full.cpu_busy = 0.3f;
    full.mem_used = full.mem_total / 2;
    for (int i = 0; i < 3; ++i) w.feed(full);
    EXPECT_EQ(w.main().load_sentence(), "About a quarter of the processor is in use, memory is comfortably free.");
    w.window->resize(w.window->minimumSize());
    w.settle();
    w.window->grabWindow();
    QQuickItem* sentence = w.item("LoadSentence");
    ASSERT_NE(sentence, nullptr);
    EXPECT_FALSE(sentence->property("truncated").toBool());
    EXPECT_LE(sentence->property("contentWidth").toDouble(), sentence->width());
    EXPECT_GE(sentence->height(), sentence->property("contentHeight").toDouble());
}

TEST(ProcessView, SearchSortSelectAndKeepTheSelectionAcrossSamples) {
    take_qt_warnings();
    ViewWindow w;
    ASSERT_NE(w.window, nullptr);
    EXPECT_TRUE(w.shown("ReadingNote"));
    w.feed(big_sample(0));
    EXPECT_EQ(w.main().list_summary(), "250 processes");
    EXPECT_EQ(w.rows().size(), 53u);  // 50 lines and 3 headings
    EXPECT_EQ(w.main().load_sentence(), "The processor is lightly used, plenty of memory free.");
    EXPECT_FALSE(w.shown("ReadingNote"));

    // Typing in the search box filters the rows.
    QTest::keyClick(w.window, Qt::Key_F, Qt::ControlModifier);
    for (Qt::Key key : {Qt::Key_T, Qt::Key_A, Qt::Key_B}) QTest::keyClick(w.window, key);
    w.settle();
    EXPECT_EQ(w.main().search_text(), "tab");
    EXPECT_EQ(w.main().list_summary(), "12 of 250 processes");
    EXPECT_EQ(w.rows().size(), 1u + 12u * 2u);  // the Apps heading, 12 open lines with their Tab
    QTest::keyClick(w.window, Qt::Key_Escape);
    w.settle();
    EXPECT_EQ(w.main().search_text(), "");
    EXPECT_EQ(w.rows().size(), 53u);

    // "Memory" twice: largest first, then smallest first, without headings; "Name" groups again.
    w.click(w.item("SortableColumnHeader", "Memory"));
    EXPECT_EQ(w.main().sort_column(), 2);
    EXPECT_TRUE(w.main().sort_descending());
    EXPECT_EQ(headings(w.rows()), 0u);
    EXPECT_EQ(w.rows().front().memory, "250 MB");
    w.click(w.item("SortableColumnHeader", "Memory"));
    EXPECT_FALSE(w.main().sort_descending());
    EXPECT_EQ(w.rows().front().memory, "5.0 MB");
    w.click(w.item("SortableColumnHeader", "Name"));
    EXPECT_EQ(w.main().sort_column(), 0);
    EXPECT_EQ(headings(w.rows()), 3u);
    w.click(w.item("SortableColumnHeader", "Memory"));

    // Clicking a line selects it; its card opens under it.
    const int at = index_of(w.rows(), "app07");
    ASSERT_GE(at, 0);
    w.click(w.entry(at), QPointF(400, 19));
    ASSERT_TRUE(w.main().has_selection());
    int selected = index_of(w.rows(), "app07");
    ASSERT_LT(static_cast<size_t>(selected + 1), w.rows().size());
    EXPECT_TRUE(w.rows()[static_cast<size_t>(selected)].selected);
    EXPECT_EQ(w.rows()[static_cast<size_t>(selected) + 1].kind, 3);
    EXPECT_NE(w.item("DetailCard"), nullptr);

    // Two more samples reorder the lines, drop some and add others: the same line stays
    // selected with its card under it, and only the rows that changed are rewritten.
    QSignalSpy changed(w.main().process_rows_model(), &QAbstractItemModel::dataChanged);
    QSignalSpy reset(w.main().process_rows_model(), &QAbstractItemModel::modelReset);
    for (const Snapshot& next : {big_sample(3, 0, 48), big_sample(9, 2, 50)}) {
        const std::vector<ProcessRow> before = w.rows();
        changed.clear();
        w.feed(next);
        const std::vector<ProcessRow>& after = w.rows();
        selected = index_of(after, "app07");
        ASSERT_GE(selected, 0);
        EXPECT_TRUE(after[static_cast<size_t>(selected)].selected);
        EXPECT_EQ(after[static_cast<size_t>(selected) + 1].kind, 3);
        size_t differing = 0;
        for (size_t i = 0; i < std::min(before.size(), after.size()); ++i) differing += before[i] == after[i] ? 0 : 1;
        EXPECT_EQ(static_cast<size_t>(changed.count()), differing);
    }
    // The same sample again rewrites nothing.
    changed.clear();
    w.feed(big_sample(9, 2, 50));
    EXPECT_EQ(changed.count(), 0);
    EXPECT_EQ(reset.count(), 0);
    EXPECT_TRUE(w.main().has_selection());

    // Escape closes the card, then leaves the list.
    QTest::keyClick(w.window, Qt::Key_Escape);
    w.settle();
    EXPECT_FALSE(w.main().has_selection());

    // The window is drawn: several colours, the sidebar's at the left; the picture is kept.
    const QImage pixels = w.window->grabWindow();
    pixels.save(QCoreApplication::applicationDirPath() + "/process_view.png");
    EXPECT_EQ(pixels.pixelColor(5, 400), w.holder.theme_data().sidebar_background());
    QSet<QRgb> colours;
    for (int y = 0; y < pixels.height(); y += 7)
        for (int x = 0; x < pixels.width(); x += 7) colours.insert(pixels.pixel(x, y));
    EXPECT_GT(colours.size(), 8);

    const QStringList warnings = take_qt_warnings();
    EXPECT_TRUE(warnings.isEmpty()) << warnings.join('\n').toStdString();
}

TEST(ProcessView, WindowKeys) {
    ViewWindow w;
    w.feed(big_sample(0));
    QSignalSpy pages(&w.main(), &MainWindow::page_changed);
    QSignalSpy answers(&w.main(), &MainWindow::action_requested);
    QSignalSpy cleared(&w.main(), &MainWindow::clear_selection);

    // Ctrl+F and Ctrl+Shift+F from another page come back to the list's search box.
    for (Qt::KeyboardModifiers modifiers : {Qt::KeyboardModifiers(Qt::ControlModifier),
                                            Qt::KeyboardModifiers(Qt::ControlModifier | Qt::ShiftModifier)}) {
        w.main().set_current_page(5);
        pages.clear();
        QTest::keyClick(w.window, Qt::Key_F, modifiers);
        w.settle();
        EXPECT_EQ(w.main().current_page(), 0);
        ASSERT_EQ(pages.count(), 1);
        EXPECT_EQ(pages.front().front().toInt(), 0);
        EXPECT_TRUE(w.item("searchInput")->hasActiveFocus());
    }
    // On the Processes tab Ctrl+F only moves the focus.
    pages.clear();
    QTest::keyClick(w.window, Qt::Key_F, Qt::ControlModifier);
    EXPECT_EQ(pages.count(), 0);
    // F and Alt+F reach the search box as text.
    QTest::keyClick(w.window, Qt::Key_F);
    QTest::keyClick(w.window, Qt::Key_F, Qt::AltModifier);
    w.settle();
    EXPECT_TRUE(w.main().search_text().startsWith("f")) << w.main().search_text().toStdString();

    // Escape, one step at a time: the question, the search, the selection, the focus.
    w.ui.with_view([](View& view) {
        change_selection(view.list, {"app03", 0});
        refresh_process_list(view);
    });
    DetailPanel asking;
    asking.confirming = true;
    w.main().set_process_detail(asking);
    QTest::keyClick(w.window, Qt::Key_Escape, Qt::ShiftModifier);
    EXPECT_EQ(answers.count(), 1);
    EXPECT_EQ(answers.front().front().toInt(), 0);
    EXPECT_FALSE(w.main().search_text().isEmpty());
    w.main().set_process_detail({});
    QTest::keyClick(w.window, Qt::Key_Escape);
    w.settle();
    EXPECT_TRUE(w.main().search_text().isEmpty());
    EXPECT_EQ(cleared.count(), 0);
    w.ui.with_view([](View& view) {
        change_selection(view.list, {"app03", 0});
        refresh_process_list(view);
    });
    QTest::keyClick(w.window, Qt::Key_Escape, Qt::ControlModifier);
    w.settle();
    EXPECT_EQ(cleared.count(), 1);
    EXPECT_FALSE(w.main().has_selection());
    QTest::keyClick(w.window, Qt::Key_Escape);
    EXPECT_FALSE(w.item("searchInput")->hasActiveFocus());
    EXPECT_FALSE(w.shown("NoMatch"));
    EXPECT_EQ(answers.count(), 1);
    EXPECT_EQ(cleared.count(), 1);
}

// The clear button empties the box through the app, so the box keeps showing the app's search
// text afterwards: typing, Escape and the app's own changes all reach it.
TEST(ProcessView, SearchBoxStaysBoundToTheAppAfterClearing) {
    ViewWindow w;
    w.feed(big_sample(0));
    QQuickItem* input = w.item("searchInput");
    ASSERT_NE(input, nullptr);
    QTest::keyClick(w.window, Qt::Key_F, Qt::ControlModifier);
    for (const char key : {'t', 'a', 'b'}) QTest::keyClick(w.window, key);
    w.settle();
    EXPECT_EQ(w.main().search_text(), "tab");

    QSignalSpy heard(&w.main(), &MainWindow::search_changed);
    w.click(w.item("searchClear"));
    EXPECT_EQ(heard.count(), 1);
    EXPECT_EQ(w.main().search_text(), "");
    EXPECT_EQ(input->property("text").toString(), "");
    EXPECT_TRUE(input->hasActiveFocus());

    for (const char key : {'w', 'o', 'r'}) QTest::keyClick(w.window, key);
    w.settle();
    EXPECT_EQ(w.main().search_text(), "wor");
    EXPECT_EQ(input->property("text").toString(), "wor");
    QTest::keyClick(w.window, Qt::Key_Escape);
    w.settle();
    EXPECT_EQ(w.main().search_text(), "");
    EXPECT_EQ(input->property("text").toString(), "");
    EXPECT_EQ(headings(w.rows()), 3u);

    w.main().set_search_text("program 01");
    w.settle();
    EXPECT_EQ(input->property("text").toString(), "program 01");
}

// The line's own marks: the upper-case headings, the count pill, the expand toggle's hover
// square and chevron, and the member dot that follows the open details.
TEST(ProcessView, RowMarksFollowTheLine) {
    ViewWindow w;
    w.holder.color_scheme_data().set_color_scheme(1);
    w.feed(big_sample(0));
    QQuickItem* heading = w.item("sectionTitle", {}, w.entry(0));
    ASSERT_NE(heading, nullptr);
    EXPECT_EQ(heading->property("text").toString(), "APPS \u00b7 20");
    EXPECT_EQ(heading->x(), 28);

    const int line = index_of(w.rows(), "app00");
    QQuickItem* row = w.item("ProcessListRow", {}, w.entry(line));
    ASSERT_NE(row, nullptr);
    QQuickItem* pill = w.item("countPill", {}, row);
    ASSERT_NE(pill, nullptr);
    EXPECT_EQ(pill->property("radius").toDouble(), 3);
    EXPECT_EQ(pill->height(), 18);
    EXPECT_EQ(pill->property("color").value<QColor>(), QColor("#222C37"));

    QQuickItem* square = w.item("expandHover", {}, row);
    QQuickItem* chevron = w.item("expandChevron", {}, row);
    ASSERT_TRUE(square && chevron);
    EXPECT_EQ(QRectF(square->x(), square->y(), square->width(), square->height()), QRectF(19, 7, 24, 24));
    EXPECT_EQ(chevron->property("text").toString(), QString(QChar(0xE76C)));
    EXPECT_EQ(square->property("color").value<QColor>().alpha(), 0);
    EXPECT_EQ(chevron->property("color").value<QColor>(), QColor("#8B95A1"));
    QTest::mouseMove(w.window, square->mapToScene(QPointF(12, 12)).toPoint());
    w.settle();
    EXPECT_EQ(square->property("color").value<QColor>(), QColor("#222C37"));
    EXPECT_EQ(chevron->property("color").value<QColor>(), QColor("#ECEFF3"));

    // A member's dot is faint until its details are open.
    emit w.main().group_toggled(QStringLiteral("app00"));
    w.settle();
    const int member = index_of(w.rows(), "app00", 2);
    ASSERT_GE(member, 0);
    QQuickItem* dot = w.item("memberDot", {}, w.entry(member));
    ASSERT_NE(dot, nullptr);
    EXPECT_EQ(dot->property("color").value<QColor>(), QColor("#222C37"));
    w.click(w.entry(member), QPointF(400, 19));
    dot = w.item("memberDot", {}, w.entry(index_of(w.rows(), "app00", 2)));
    ASSERT_NE(dot, nullptr);
    EXPECT_EQ(dot->property("color").value<QColor>(), QColor("#8B95A1"));
}

// The row's texts: 13 px; the info text and a member's name in the two greys by the line's kind;
// dim figures in the quieter grey; each figure right-aligned in its 84, 96, 96 or 72 px column,
// ending where its header does; the keyboard outline white; the hover kept over the chevron.
TEST(ProcessView, RowTextsFiguresAndOutline) {
    ViewWindow w;
    w.holder.color_scheme_data().set_color_scheme(1);
    w.feed(big_sample(0));
    emit w.main().group_toggled(QStringLiteral("app00"));
    w.settle();
    const QColor muted("#AAB4C0"), secondary("#8B95A1"), primary("#ECEFF3");
    struct Look {
        int kind;
        QColor name;
        QColor info;
    };
    for (const Look& look : {Look{1, primary, muted}, Look{2, muted, secondary}}) {
        SCOPED_TRACE(look.kind);
        QQuickItem* row = w.item("ProcessListRow", {}, w.entry(index_of(w.rows(), "app00", look.kind)));
        ASSERT_NE(row, nullptr);
        QQuickItem* name = w.item("nameText", {}, row);
        QQuickItem* info = w.item("infoText", {}, row);
        ASSERT_TRUE(name && info);
        EXPECT_EQ(name->property("color").value<QColor>(), look.name);
        EXPECT_EQ(info->property("color").value<QColor>(), look.info);
        EXPECT_EQ(info->property("font").value<QFont>().pixelSize(), 13);

        // Processor, memory, disk (idle here) and GPU (empty) under their headers.
        std::vector<QQuickItem*> figures;
        for (QQuickItem* child : w.item("figureText", {}, row)->parentItem()->childItems())
            if (child->objectName() == QLatin1String("figureText")) figures.push_back(child);
        ASSERT_EQ(figures.size(), 4u);
        const double widths[] = {84, 96, 96, 72};
        const char* headers[] = {"Processor", "Memory", "Disk", "GPU"};
        for (size_t i = 0; i < figures.size(); ++i) {
            EXPECT_EQ(figures[i]->width(), widths[i]) << i;
            EXPECT_EQ(figures[i]->property("horizontalAlignment").toInt(), Qt::AlignRight) << i;
            EXPECT_EQ(figures[i]->property("font").value<QFont>().pixelSize(), 13) << i;
            QQuickItem* header = nullptr;
            for (QQuickItem* sibling : w.item("SortableColumnHeader")->parentItem()->childItems())
                if (sibling->property("name").toString() == QLatin1String(headers[i])) header = sibling;
            ASSERT_NE(header, nullptr) << headers[i];
            EXPECT_DOUBLE_EQ(figures[i]->mapToScene(QPointF(figures[i]->width(), 0)).x(),
                             header->mapToScene(QPointF(header->width(), 0)).x())
                << headers[i];
        }
        EXPECT_EQ(figures[1]->property("color").value<QColor>(), primary);
        EXPECT_EQ(figures[2]->property("color").value<QColor>(), secondary);
    }

    // The line under the pointer keeps its hover look while the pointer is on its chevron.
    const int line = index_of(w.rows(), "app01");
    QQuickItem* row = w.item("ProcessListRow", {}, w.entry(line));
    ASSERT_NE(row, nullptr);
    QQuickItem* background = w.item("rowBackground", {}, row);
    QQuickItem* square = w.item("expandHover", {}, row);
    ASSERT_TRUE(background && square);
    for (const double y : {10.0, 19.0}) {
        QTest::mouseMove(w.window, row->mapToScene(QPointF(400, y)).toPoint());
        w.settle();
    }
    EXPECT_EQ(background->property("color").value<QColor>(), QColor("#1A222B"));
    QTest::mouseMove(w.window, square->mapToScene(QPointF(12, 12)).toPoint());
    w.settle();
    EXPECT_EQ(square->property("color").value<QColor>(), QColor("#222C37"));
    EXPECT_EQ(background->property("color").value<QColor>(), QColor("#1A222B"));

    // A click gives the list keyboard focus, for the arrow keys, but draws no outline.
    w.click(row, QPointF(400, 19));
    const auto border_of = [&](const std::string& key) -> QObject* {
        QQuickItem* at = w.item("rowBackground", {}, w.item("ProcessListRow", {}, w.entry(index_of(w.rows(), key))));
        return at ? at->property("border").value<QObject*>() : nullptr;
    };
    ASSERT_TRUE(w.rows()[static_cast<size_t>(index_of(w.rows(), "app01"))].current);
    ASSERT_NE(border_of("app01"), nullptr);
    EXPECT_EQ(border_of("app01")->property("width").toDouble(), 0);
    // An arrow key then moves the cursor and outlines its line.
    QTest::keyClick(w.window, Qt::Key_Down);
    w.settle();
    ASSERT_TRUE(w.rows()[static_cast<size_t>(index_of(w.rows(), "app02"))].current);
    EXPECT_EQ(border_of("app02")->property("width").toDouble(), 2);
    // A new click hides it again; focus that Tab brings shows it at once.
    w.click(w.item("ProcessListRow", {}, w.entry(index_of(w.rows(), "app01"))), QPointF(400, 19));
    EXPECT_EQ(border_of("app01")->property("width").toDouble(), 0);
    w.item("SortableColumnHeader", "GPU")->findChild<QQuickItem*>("FocusRingArea")->forceActiveFocus(Qt::TabFocusReason);
    QTest::keyClick(w.window, Qt::Key_Tab);
    w.settle();
    const auto cursor = std::find_if(w.rows().begin(), w.rows().end(), [](const ProcessRow& r) { return r.current; });
    ASSERT_NE(cursor, w.rows().end());
    QObject* border = border_of(cursor->key);
    ASSERT_NE(border, nullptr);
    EXPECT_EQ(border->property("width").toDouble(), 2);
    // The keyboard outline is white in the dark scheme, black in the light one.
    EXPECT_EQ(border->property("color").value<QColor>(), QColor("#FFFFFF"));
    w.holder.color_scheme_data().set_color_scheme(0);
    w.settle();
    EXPECT_EQ(border->property("color").value<QColor>(), QColor("#000000"));
}

TEST(ProcessView, ListKeysAndAccessibility) {
    ViewWindow w;
    w.feed(big_sample(0));
    // Focus on the list puts the cursor on the first line; Down moves it.
    w.click(w.entry(1), QPointF(400, 19));
    QTest::keyClick(w.window, Qt::Key_Down);
    w.settle();
    const int current = static_cast<int>(std::find_if(w.rows().begin(), w.rows().end(),
                                                      [](const ProcessRow& r) { return r.current; }) -
                                         w.rows().begin());
    EXPECT_EQ(w.rows()[static_cast<size_t>(current)].key, "app01");

    w.ui.with_view([](View& view) { set_list_nerd_out(view.list, true); });
    w.holder.expert_view_data().set_nerd_out(true);
    w.settle();
    const std::vector<AccessibleNode> nodes = accessible_tree(*w.window);
    const AccessibleNode* monitor = find_accessible(nodes, QAccessible::PageTab, "Monitor");
    ASSERT_NE(monitor, nullptr);
    EXPECT_TRUE(monitor->states.contains("selected"));
    const AccessibleNode* rules = find_accessible(nodes, QAccessible::PageTab, "Rules");
    ASSERT_NE(rules, nullptr);
    EXPECT_TRUE(rules->states.contains("selectable"));
    EXPECT_FALSE(rules->states.contains("selected"));
    EXPECT_NE(find_accessible(nodes, QAccessible::CheckBox, "Nerd out"), nullptr);
    // The box itself has no name: the "Search" placeholder stands beside it.
    EXPECT_NE(find_accessible(nodes, QAccessible::EditableText, ""), nullptr);
    EXPECT_NE(find_accessible(nodes, QAccessible::StaticText, "Search"), nullptr);
    EXPECT_NE(find_accessible(nodes, QAccessible::StaticText, "Ctrl+F"), nullptr);
    EXPECT_NE(find_accessible(nodes, QAccessible::ColumnHeader, "PID"), nullptr);
    for (const char* caption : {"Name", "Processor", "Memory", "Disk", "GPU"})
        EXPECT_NE(find_accessible(nodes, QAccessible::Button, QString("Sort by ") + caption), nullptr) << caption;
    const AccessibleNode* line = find_accessible(nodes, QAccessible::ListItem, "Program 00. Program 00 line");
    ASSERT_NE(line, nullptr);
    EXPECT_EQ(line->description, "Processor 0.5%, memory 5.0 MB, disk 0 MB/s, collapsed");
    EXPECT_TRUE(line->states.contains("selected"));

    // An opened line says so; a line without a note is read as its name alone; the rows hidden
    // under the headings and the card are not read at all.
    Snapshot sample = big_sample(0);
    sample.apps[2].description.clear();
    w.feed(sample);
    emit w.main().group_toggled(QStringLiteral("app00"));
    w.settle();
    const std::vector<AccessibleNode> opened = accessible_tree(*w.window);
    line = find_accessible(opened, QAccessible::ListItem, "Program 00. Program 00 line");
    ASSERT_NE(line, nullptr);
    EXPECT_TRUE(line->description.endsWith(", expanded")) << line->description.toStdString();
    EXPECT_NE(find_accessible(opened, QAccessible::ListItem, "Program 02"), nullptr);
    for (const AccessibleNode& node : opened) {
        if (node.role != QAccessible::ListItem || node.object_name != "ProcessListRow") continue;
        EXPECT_FALSE(node.name.endsWith(". ") || node.name.isEmpty()) << node.name.toStdString();
        EXPECT_FALSE(node.description.contains(" ,") || node.description.endsWith(" ")) << node.description.toStdString();
    }

    // The card's "Close" closes it, as a click and as a screen reader's press.
    QQuickItem* close = w.item("CloseButton");
    ASSERT_NE(close, nullptr);
    EXPECT_TRUE(do_accessible_default_action(*w.window, QAccessible::Button, "Close"));
    w.settle();
    EXPECT_FALSE(w.main().has_selection());
}

TEST(ProcessView, RowChipsIconsAndTheCardsPlace) {
    ViewWindow w;
    SampleMessage message;
    message.snapshot = big_sample(0);
    AppGroup& first = message.snapshot.apps[0];
    for (ProcessInfo& process : first.members) process.suspended = true;
    first.image_path = "C:\\Apps\\Program 00.exe";
    message.growing["app00"] = MemoryGrowth{};
    message.icons.push_back({"c:\\apps\\program 00.exe", {200, 40, 40, 255}, 1, 1});
    w.feed(std::move(message));

    // The paused and growing line carries its two amber chips after the count, nothing else.
    const int line = index_of(w.rows(), "app00");
    QQuickItem* row = w.item("ProcessListRow", {}, w.entry(line));
    ASSERT_NE(row, nullptr);
    QQuickItem* paused = w.item("Tag", "Paused", row);
    QQuickItem* growing = w.item("Tag", "Growing", row);
    ASSERT_TRUE(paused && growing);
    EXPECT_EQ(w.item("Tag", "Not responding", row), nullptr);
    EXPECT_EQ(w.item("Tag", "New", row), nullptr);
    EXPECT_LT(paused->x(), growing->x());
    EXPECT_EQ(paused->property("border").value<QObject*>()->property("color").value<QColor>(),
              w.holder.theme_data().warning());
    EXPECT_EQ(w.item("Tag", {}, w.entry(index_of(w.rows(), "app01"))), nullptr);

    // The sampler's icon reaches the row as an image of the provider.
    QQuickItem* icon = w.item("RowIcon", {}, row);
    ASSERT_NE(icon, nullptr);
    EXPECT_TRUE(icon->property("has_icon").toBool());
    EXPECT_TRUE(icon->property("source").toString().startsWith("image://icons/"));

    // The card's entry reports its place at once: the list keeps its height.
    w.click(w.entry(index_of(w.rows(), "app03")), QPointF(400, 19));
    const int card = index_of(w.rows(), "app03", 3);
    ASSERT_GE(card, 0);
    QQuickItem* entry = w.entry(card);
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(w.main().detail_height(), entry->height());
    EXPECT_GT(entry->height(), 38);
}

TEST(ProcessView, GeometryOfTheListAndTheCardsFollow) {
    ViewWindow w;
    w.window->resize(1000, 700);
    w.feed(big_sample(0));
    QQuickItem* page = w.item("MonitorPage");
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->width(), 804);
    EXPECT_NEAR(page->property("name_column_width").toDouble(), 273.36, 1e-9);

    // A member's name stands at x 76 in its row.
    emit w.main().group_toggled(QStringLiteral("app00"));
    w.settle();
    const int member = index_of(w.rows(), "app00", 2);
    ASSERT_GE(member, 0);
    QQuickItem* row = w.item("ProcessListRow", {}, w.entry(member));
    ASSERT_NE(row, nullptr);
    QQuickItem* name = w.item("nameText", {}, row);
    ASSERT_NE(name, nullptr);
    EXPECT_EQ(name->mapToItem(row, QPointF(0, 0)).x(), 76);
}

TEST(ProcessView, StartupHeaderDescription) {
    ViewWindow w;
    w.main().set_current_page(6);
    w.settle();
    EXPECT_NE(w.item("PageHeader"), nullptr);
    EXPECT_EQ(w.item("PageHeader")->property("description").toString(), "What starts by itself.");
    w.holder.startup_page_data().set_count_text("2 programs start by themselves, besides Windows' own.");
    w.settle();
    EXPECT_EQ(w.item("PageHeader")->property("description").toString(), "What starts by itself.");
    w.holder.startup_page_data().set_notice("Off leaves it installed; the action log turns it back on.");
    w.settle();
    EXPECT_EQ(w.item("PageHeader")->property("description").toString(), "What starts by itself.");
    w.holder.startup_page_data().set_windows_own_label("Show Windows' own (3)");
    w.settle();
    EXPECT_EQ(w.item("PageHeader")->property("description").toString(),
              "2 programs start by themselves, besides Windows' own.");
}

TEST(ProcessView, SidebarAt700PixelsHigh) {
    ViewWindow w;
    w.window->resize(1200, 700);
    w.settle();
    QQuickItem* sidebar = w.item("NavSidebar");
    ASSERT_NE(sidebar, nullptr);
    EXPECT_EQ(sidebar->height(), 700);
    const auto top = [&](const QString& label) {
        QQuickItem* found = nullptr;
        std::function<void(QQuickItem*)> walk = [&](QQuickItem* from) {
            for (QQuickItem* child : from->childItems()) {
                if (found) return;
                if (child->objectName() == "NavEntry" && child->property("label").toString() == label) found = child;
                else walk(child);
            }
        };
        walk(sidebar);
        return found ? found->mapToItem(sidebar, QPointF(0, 0)).y() : -1;
    };
    const std::pair<const char*, double> entries[] = {{"Monitor", 64}, {"System info", 102}, {"Windows", 182},
                                                      {"Report", 372}, {"Settings", 614},   {"About", 652}};
    for (const auto& [label, y] : entries) EXPECT_EQ(top(label), y) << label;
    // The "Nerd out" row stands right above Settings.
    QQuickItem* nerd = w.item("nerdOut", {}, sidebar);
    ASSERT_NE(nerd, nullptr);
    EXPECT_EQ(nerd->mapToItem(sidebar, QPointF(0, 0)).y(), 576);
}

TEST(ProcessView, ProgramFileCheckComesBackToTheCard) {
    ViewWindow w;
    Snapshot sample = big_sample(0);
    auto facts = std::make_shared<ProcessFacts>();
    facts->name = "sh";
    facts->image_path = "/bin/sh";
    sample.apps[3].facts = facts;
    for (ProcessInfo& process : sample.apps[3].members) process.facts = facts;
    w.feed(std::move(sample));
    w.click(w.entry(index_of(w.rows(), "app03")), QPointF(400, 19));
    const auto signature = [&]() -> std::optional<std::string> {
        for (const DetailFactRow& row : w.main().detail_lines().rows())
            if (row.label == "Signature") return row.value;
        return std::nullopt;
    };
    ASSERT_TRUE(signature().has_value());
    // The worker's answer replaces "Checking." without another sample.
    EXPECT_TRUE(QTest::qWaitFor([&] { return signature() != "Checking."; }, 120'000)) << *signature();
    w.ui.with_view([](View& view) {
        ASSERT_EQ(view.file_facts.size(), 1u);
        EXPECT_EQ(view.file_facts.begin()->second.state, FileFactsEntry::State::Done);
    });
}

// The head of the Processes tab and the notes over its list, drawn as the page lays them out:
// sizes, greys, alignments and places, in both colour schemes.
TEST(ProcessView, HeadAndListNotesAsDrawn) {
    ViewWindow w;
    ASSERT_NE(w.window, nullptr);
    // Before the first rows, "Reading what is running." stands in the middle of the list area.
    QQuickItem* reading = w.item("ReadingNote");
    ASSERT_NE(reading, nullptr);
    const QQuickItem* area = reading->parentItem();
    EXPECT_NEAR(reading->x() + reading->width() / 2, area->width() / 2, 1);
    EXPECT_NEAR(reading->y() + reading->height() / 2, area->height() / 2, 1);

    w.feed(big_sample(0));
    w.ui.with_view([](View& view) { set_list_nerd_out(view.list, true); });
    w.holder.expert_view_data().set_nerd_out(true);
    w.settle();
    const struct {
        const char* object_name;
        int pixel_size;  // 0 for the divider
        QRgb dark, light;
    } looks[] = {
        {"ListSummary", 12, 0x8B95A1, 0x5E6772}, {"InfoHeader", 12, 0x8B95A1, 0x5E6772},
        {"PidHeader", 12, 0x8B95A1, 0x5E6772},   {"LoadSentence", 14, 0xAAB4C0, 0x465260},
        {"CaptionDivider", 0, 0x1F2832, 0xE4DFD5},
    };
    for (const int scheme : {1, 2}) {
        w.holder.color_scheme_data().set_color_scheme(scheme);
        w.settle();
        for (const auto& look : looks) {
            SCOPED_TRACE(fmt::format("{} in scheme {}", look.object_name, scheme));
            QQuickItem* item = w.item(look.object_name);
            ASSERT_NE(item, nullptr);
            EXPECT_EQ(item->property("color").value<QColor>().rgb() & 0xFFFFFF, scheme == 1 ? look.dark : look.light);
            if (look.pixel_size > 0) {
                EXPECT_EQ(item->property("font").value<QFont>().pixelSize(), look.pixel_size);
            }
        }
    }
    QQuickItem* pid = w.item("PidHeader");
    EXPECT_EQ(pid->property("horizontalAlignment").toInt(), Qt::AlignRight);
    EXPECT_EQ(pid->width(), 64);

    // The load badge is the shared status piece: a 7 x 7 dot and its word in 12 px.
    QQuickItem* badge = w.item("LoadBadge");
    ASSERT_NE(badge, nullptr);
    QQuickItem* piece = w.item("StatusLine", {}, badge);
    ASSERT_NE(piece, nullptr);
    ASSERT_GE(piece->childItems().size(), 2);
    EXPECT_EQ(piece->childItems()[0]->size(), QSizeF(7, 7));
    EXPECT_EQ(piece->childItems()[1]->property("font").value<QFont>().pixelSize(), 12);
    EXPECT_EQ(piece->childItems()[1]->property("text").toString(), w.holder.charts_page_data().busy_caption());

    // A search without a match: the note on one line, centred under the captions, even when it is
    // wider than the list.
    for (const QString& search : {QStringLiteral("zzz"), QString(300, QChar('q'))}) {
        w.main().set_search_text(search);
        emit w.main().search_changed(search);
        w.settle();
        QQuickItem* none = w.item("NoMatch");
        ASSERT_NE(none, nullptr);
        EXPECT_EQ(none->y(), 36);
        EXPECT_EQ(none->height(), 24);
        EXPECT_EQ(none->property("lineCount").toInt(), 1);
        EXPECT_NEAR(none->x() + none->width() / 2, none->parentItem()->width() / 2, 1);
    }
}

// The open card under a line of a list of many: its facts stand one under another in their
// column, and the line after the card starts below the card.
TEST(ProcessView, TheOpenCardsFactsStackAndTheNextLineStartsBelowIt) {
    ViewWindow w;
    w.window->resize(1200, 800);
    w.feed(big_sample(0));
    w.click(w.entry(index_of(w.rows(), "app03")), QPointF(400, 19));
    const int card_index = index_of(w.rows(), "app03", 3);
    ASSERT_GE(card_index, 0);
    w.main().detail_lines().rewrite({{"Signature", "Not signed", false},
                                     {"Publisher", "Quemby Lab", false},
                                     {"File", "C:\\Program Files\\Quemby Lab\\A Long Folder Name\\program03.exe", true},
                                     {"Started", "Today at 09:14", false}});
    w.settle();
    QQuickItem* entry = w.entry(card_index);
    ASSERT_NE(entry, nullptr);
    QQuickItem* card = w.item("DetailCard", {}, entry);
    ASSERT_NE(card, nullptr);

    std::vector<QQuickItem*> facts;
    std::function<void(QQuickItem*)> collect = [&](QQuickItem* at) {
        for (QQuickItem* child : at->childItems()) {
            if (!child->isVisible()) continue;
            if (child->objectName() == QLatin1String("factRow")) facts.push_back(child);
            collect(child);
        }
    };
    collect(card);
    ASSERT_EQ(facts.size(), 4u);
    for (size_t i = 0; i < facts.size(); ++i) {
        const QRectF row = facts[i]->mapRectToScene(QRectF(0, 0, facts[i]->width(), facts[i]->height()));
        EXPECT_GE(row.height(), 12) << i;  // at least one line of its 12 px text, whatever the font
        if (i == 0) continue;
        const QRectF above = facts[i - 1]->mapRectToScene(QRectF(0, 0, facts[i - 1]->width(), facts[i - 1]->height()));
        EXPECT_GE(row.top(), above.bottom() + 6) << i;
    }
    // The long path wraps within its column and the card grows for it.
    const QRectF card_box = card->mapRectToScene(QRectF(0, 0, card->width(), card->height()));
    const QRectF last = facts.back()->mapRectToScene(QRectF(0, 0, facts.back()->width(), facts.back()->height()));
    EXPECT_LE(last.bottom(), card_box.bottom());

    QQuickItem* next = w.entry(card_index + 1);
    ASSERT_NE(next, nullptr);
    entry = w.entry(card_index);
    const QRectF card_entry = entry->mapRectToScene(QRectF(0, 0, entry->width(), entry->height()));
    const QRectF next_line = next->mapRectToScene(QRectF(0, 0, next->width(), next->height()));
    EXPECT_GE(next_line.top(), card_entry.bottom() - 0.5);
    card = w.item("DetailCard", {}, entry);
    ASSERT_NE(card, nullptr);
    const QRectF card_frame = card->mapRectToScene(QRectF(0, 0, card->width(), card->height()));
    EXPECT_LE(card_frame.bottom(), next_line.top());
    // Every text of the card lies within its frame.
    std::function<void(QQuickItem*)> check_texts = [&](QQuickItem* at) {
        for (QQuickItem* child : at->childItems()) {
            if (!child->isVisible()) continue;
            if (child->inherits("QQuickText") && !child->property("text").toString().isEmpty()) {
                const QRectF box = child->mapRectToScene(child->boundingRect());
                EXPECT_LE(box.bottom(), card_frame.bottom() + 0.5) << child->property("text").toString().toStdString();
                EXPECT_GE(box.top(), card_frame.top() - 0.5) << child->property("text").toString().toStdString();
            }
            check_texts(child);
        }
    };
    check_texts(card);
}

// From the search box the keyboard reaches the results: Tab passes the column headers into the
// list, which puts its cursor on the first line; Down moves it and Return opens that line's card.
TEST(ProcessView, TabFromTheSearchBoxReachesTheListAndReturnOpensACard) {
    ViewWindow w;
    w.feed(big_sample(0));
    QTest::keyClick(w.window, Qt::Key_F, Qt::ControlModifier);
    w.settle();
    ASSERT_TRUE(w.window->activeFocusItem() && w.window->activeFocusItem()->inherits("QQuickTextInput"));
    const auto cursor = [&] {
        const auto found = std::find_if(w.rows().begin(), w.rows().end(), [](const ProcessRow& r) { return r.current; });
        return found == w.rows().end() ? std::string() : found->key;
    };
    for (int i = 0; i < 12 && cursor().empty(); ++i) {
        QTest::keyClick(w.window, Qt::Key_Tab);
        w.settle();
    }
    ASSERT_EQ(cursor(), "app00");
    QTest::keyClick(w.window, Qt::Key_Down);
    w.settle();
    EXPECT_EQ(cursor(), "app01");
    QTest::keyClick(w.window, Qt::Key_Return);
    w.settle();
    ASSERT_TRUE(w.main().has_selection());
    const int card = index_of(w.rows(), "app01", 3);
    ASSERT_GE(card, 0);
    EXPECT_NE(w.item("DetailCard"), nullptr);
}

// On an app of several processes, opened: the card under the app's line and under one of its
// processes ends above the line that follows it.
TEST(ProcessView, TheCardOfAnOpenedAppEndsAboveTheNextLine) {
    ViewWindow w;
    w.window->resize(1200, 800);
    w.feed(big_sample(0));
    emit w.main().group_toggled(QStringLiteral("app03"));
    w.settle();
    for (const int pick : {0, 2}) {
        SCOPED_TRACE(pick);
        int line = index_of(w.rows(), "app03", pick == 0 ? 1 : 2);
        if (pick != 0) line += pick - 1;
        ASSERT_GE(line, 0);
        w.click(w.entry(line), QPointF(400, 19));
        w.settle();
        int card = -1;
        for (size_t i = 0; i < w.rows().size(); ++i)
            if (w.rows()[i].kind == 3) card = static_cast<int>(i);
        ASSERT_GE(card, 0);
        ASSERT_LT(static_cast<size_t>(card + 1), w.rows().size());
        QQuickItem* entry = w.entry(card);
        QQuickItem* next = w.entry(card + 1);
        ASSERT_TRUE(entry && next);
        QQuickItem* frame = w.item("DetailCard", {}, entry);
        ASSERT_NE(frame, nullptr);
        const QRectF card_box = frame->mapRectToScene(QRectF(0, 0, frame->width(), frame->height()));
        const QRectF next_box = next->mapRectToScene(QRectF(0, 0, next->width(), next->height()));
        EXPECT_GT(card_box.height(), 100);
        EXPECT_LE(card_box.bottom(), next_box.top());
        w.click(w.item("CloseButton"));
    }
}

// The load line comes with the first sample as the heading column's second cell, 4 px under the
// title; the heading row grows to hold it (by less where the tab strip already made the row taller
// than the title), so the search box moves down and stays clear of it.
TEST(ProcessView, TheLoadLineComesWithTheFirstSample) {
    ViewWindow w;
    const auto place = [&](const char* name) {
        QQuickItem* found = w.item(name);
        return found ? found->mapToScene(QPointF(0, 0)) : QPointF(-1, -1);
    };
    w.settle();
    EXPECT_EQ(w.item("LoadLine"), nullptr);
    const QPointF search = place("SearchField");
    ASSERT_GE(search.y(), 0);
    w.feed(big_sample(0));
    EXPECT_NE(w.main().load_sentence(), "");
    QQuickItem* line = w.item("LoadLine");
    ASSERT_NE(line, nullptr);
    const QQuickItem* title = line->parentItem()->childItems().front();
    EXPECT_EQ(line->y(), title->y() + title->height() + 4);
    const double moved = place("SearchField").y() - search.y();
    EXPECT_GT(moved, 0);
    EXPECT_LE(moved, line->height() + 4);
    EXPECT_GE(place("SearchField").y(), line->mapToScene(QPointF(0, line->height())).y() + 18);
}
