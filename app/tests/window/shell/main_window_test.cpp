/*
 * Checks the main window as loaded through load_main_window and separate QML components built by
 * ComponentHost. Tests read pixels, fonts and item geometry back from the live item tree and
 * compare them with fixed numbers. Some tests open with take_qt_warnings() to clear earlier
 * warnings, then take them again at the end and expect none, so any QML warning raised in between
 * fails that test. The helpers in the anonymous namespace find items depth-first by a predicate
 * and switch the window to a page before measuring.
 */
#include <QFont>
#include <QFontDatabase>
#include <QImage>
#include <QQmlApplicationEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>

#include "component_host.h"
#include "qt_test_support.h"
#include "window/shared/color_scheme_data.h"
#include "window/shared/main_window.h"
#include "window/shared/theme_data.h"
#include "window/shell/ui_globals_holder.h"
#include "window/shell/window_setup.h"

TEST(MainWindow, LoadsWithTitleTextAndPixels) {
    // Drains warnings left by earlier code, so the check at the end sees only this test's.
    take_qt_warnings();
    UiGlobalsHolder holder;
    QQmlApplicationEngine engine;
    QQuickWindow* window = load_main_window(engine, holder);
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(holder.window(), window);
    EXPECT_EQ(window->title(), "Varnoke");
    EXPECT_EQ(window->minimumSize(), QSize(1000, 580));

    EXPECT_EQ(window->size(), QSize(1200, 800));

    // The sidebar shows the name the app writes.
    auto* name = window->findChild<QQuickItem*>("appName");
    ASSERT_NE(name, nullptr);
    // The name is set after the item is found; the expectation then reads the text the binding
    // updated.
    holder.main_window().set_app_name("Varnoke");
    EXPECT_EQ(name->property("text").toString(), "Varnoke");

    // The content column shows the window background right of the sidebar, in both schemes.
    window->show();
    QImage pixels = window->grabWindow();
    // At 1200 px wide, x 1000 lies in the content column and (5, 5) in the sidebar.
    EXPECT_EQ(pixels.pixelColor(1000, 5), QColor("#F4F2EC"));
    EXPECT_EQ(pixels.pixelColor(5, 5), holder.theme_data().sidebar_background());
    // Scheme 1 changes the content background; the sidebar is compared with the theme's value read
    // after the switch, so it must follow the theme.
    holder.color_scheme_data().set_color_scheme(1);
    pixels = window->grabWindow();
    EXPECT_EQ(pixels.pixelColor(1000, 5), QColor("#0E1318"));
    EXPECT_EQ(pixels.pixelColor(5, 5), holder.theme_data().sidebar_background());

    const QStringList warnings = take_qt_warnings();
    EXPECT_TRUE(warnings.isEmpty()) << warnings.join('\n').toStdString();
}

TEST(MainWindow, DefaultTextFamilyFallsBackToSegoeUi) {
    struct Case {
        QStringList installed;
        const char* family;
    };
    // The Variable Text family wins when listed, matched without regard to case (second case); the
    // Display family alone does not count, and an empty list also gives the fallback.
    const Case cases[] = {
        {{"Segoe UI", "Segoe UI Variable Text", "Segoe UI Variable Display"}, "Segoe UI Variable Text"},
        {{"segoe ui variable text"}, "Segoe UI Variable Text"},
        {{"Segoe UI", "Segoe UI Variable Display"}, "Segoe UI"},
        {{}, "Segoe UI"},
    };
    for (const Case& c : cases) EXPECT_EQ(default_text_family(c.installed), c.family) << c.installed.join(',').toStdString();
}

// A text that names no family or size takes the window's default, 13 px; one that names them
// keeps its own.
TEST(MainWindow, TextsWithoutAFamilyUseTheWindowsDefault) {
    ComponentHost host;
    QQuickItem* panel = host.make("ChoicePanel { width: 400; title: \"End it?\" }");
    ASSERT_NE(panel, nullptr);
    QQuickItem* title = find_child(panel, "panelTitle");
    ASSERT_NE(title, nullptr);
    const QFont font = title->property("font").value<QFont>();
    // Compared with the same choice applied to the fonts actually installed, so the test holds on
    // any machine.
    EXPECT_EQ(font.family(), default_text_family(QFontDatabase::families()));
    EXPECT_EQ(font.pixelSize(), 13);
    QQuickItem* bare = host.make("Text { text: \"Plain\" }");
    ASSERT_NE(bare, nullptr);
    EXPECT_EQ(bare->property("font").value<QFont>().family(), default_text_family(QFontDatabase::families()));
    EXPECT_EQ(bare->property("font").value<QFont>().pixelSize(), 13);
    // A text naming its own family and size keeps both, 11 px rather than the default 13.
    QQuickItem* figure = host.make("Text { text: \"12 MB\"; font.family: \"Segoe UI\"; font.pixelSize: 11 }");
    ASSERT_NE(figure, nullptr);
    EXPECT_EQ(figure->property("font").value<QFont>().family(), "Segoe UI");
    EXPECT_EQ(figure->property("font").value<QFont>().pixelSize(), 11);
}

namespace {

// The first item below `from` for which `wanted` holds.
QQuickItem* first_item(QQuickItem* from, const std::function<bool(QQuickItem*)>& wanted) {
    // Pre-order search that never tests `from` itself; returns nullptr when nothing below matches.
    for (QQuickItem* child : from->childItems()) {
        if (wanted(child)) return child;
        if (QQuickItem* found = first_item(child, wanted)) return found;
    }
    return nullptr;
}

QQuickItem* text_item(QQuickItem* from) {
    return first_item(from, [](QQuickItem* item) { return item->inherits("QQuickText"); });
}

// The window's items, laid out showing that page.
QQuickItem* window_on_page(ComponentHost& host, int page) {
    // Settling after the page switch lets layout run before any length is read.
    host.holder.main_window().set_current_page(page);
    host.settle();
    return host.window->contentItem();
}

// Rounds a text's natural width up, for example 101.3 to 102, before it is subtracted from a
// container's width.
double ceil_width(QQuickItem* text) { return std::ceil(text->implicitWidth()); }

}  // namespace

// Lengths the pages fix, read from their items as the window lays them out.
TEST(MainWindow, PagesKeepTheirFixedLengths) {
    take_qt_warnings();
    struct Case {
        const char* what;
        std::function<double(ComponentHost&)> measure;
        double expected;
    };
    // Each case returns one number, compared with its expected value to within 1e-6.
    const Case cases[] = {
        {"the Monitor title's size, as every page title's",
         [](ComponentHost& h) {
             QQuickItem* page = find_child(window_on_page(h, 0), "MonitorPage");
             QQuickItem* title = first_item(page, [](QQuickItem* item) {
                 return item->inherits("QQuickText") && item->property("text").toString() == "Monitor";
             });
             return static_cast<double>(title->property("font").value<QFont>().pixelSize());
         },
         28},
        {"the Now tiles' top below the 44 px hint row",
         [](ComponentHost& h) {
             QQuickItem* now = find_child(window_on_page(h, 12), "NowView");
             QQuickItem* hint = find_child(now, "HintLine");
             // The hint row must be 44 px high, and mapping the tiles' origin into the hint gives
             // their top relative to the hint's top, 44 when they sit right under it.
             EXPECT_DOUBLE_EQ(hint->height(), 44);
             return find_child(now, "GraphTilesRow")->mapToItem(hint, QPointF(0, 0)).y();
         },
         44},
        {"the History chart note's alignment across",
         [](ComponentHost& h) {
             QQuickItem* note = first_item(window_on_page(h, 1), [](QQuickItem* item) {
                 return item->objectName() == QLatin1String("HistoryChartNote");
             });
             // The effective alignment is read as a number and compared with Qt::AlignHCenter.
             return text_item(note)->property("effectiveHorizontalAlignment").toDouble();
         },
         static_cast<double>(Qt::AlignHCenter)},
        {"the corner radius of a traffic row's initial tile",
         [](ComponentHost& h) {
             // Built alone with one row object and no icon, so the tile shows the initial "E".
             QQuickItem* row = h.make(
                 "TrafficRowView { list_width: 900; column_count: 2; r: ({kind: 0, name: \"Editor\", detail: \"d\", "
                 "figure_a: \"1\", figure_b: \"2\", figure_c: \"\", a_idle: false, b_idle: false, c_idle: false, "
                 "picked: false, has_icon: false, icon: \"\", initial: \"E\", key: \"editor\"}) }");
             return find_child(row, "rowIconTile")->property("radius").toDouble();
         },
         7},
        {"the traffic action button beyond its label",
         [](ComponentHost& h) {
             QQuickItem* page = h.make("TrafficPage { page_width: 1000; page_height: 600; "
                                       "action_label: \"Look up names (asks the internet)\" }");
             QQuickItem* button = find_child(page, "TextButton");
             // The button's width minus its label's rounded width, 26 px of room in all.
             return button->width() - ceil_width(find_child(button, "buttonLabel"));
         },
         26},
        {"the rule switch's top",
         [](ComponentHost& h) { return find_child(h.make("RuleEditorRow { width: 900 }"), "ToggleSwitch")->y(); },
         13},
        {"the spread of the bench steps' room beyond their names",
         [](ComponentHost& h) {
             QQuickItem* running = h.make("BenchRunning { width: 600; "
                                          "view: ({steps: [\"Read\", \"Write, then read it back\", \"Copy\"], step: 3}) }");
             const std::vector<QQuickItem*> steps = find_all(running, "BenchStepSegment");
             EXPECT_EQ(steps.size(), 3u);
             std::vector<double> room;
             // Starts at 20 for the two gaps between three segments, so widths plus gaps must
             // total 600 exactly; for example 190 + 195 + 195 + 20 = 600.
             double sum = 20;  // the two gaps
             for (QQuickItem* step : steps) {
                 room.push_back(step->width() - ceil_width(text_item(step)));
                 sum += step->width();
             }
             EXPECT_DOUBLE_EQ(sum, 600);
             const auto [low, high] = std::minmax_element(room.begin(), room.end());
             // The spread between the largest and smallest room is 0 only when every segment has
             // equal room beyond its name; an empty list gives -1 so the case fails instead of
             // dereferencing end iterators.
             return room.empty() ? -1 : *high - *low;
         },
         0},
    };
    // One host serves every case, so the page switches and the components made build on the same
    // window.
    ComponentHost host;
    for (const Case& c : cases) EXPECT_NEAR(c.measure(host), c.expected, 1e-6) << c.what;
    const QStringList warnings = take_qt_warnings();
    EXPECT_TRUE(warnings.isEmpty()) << warnings.join('\n').toStdString();
}
