// The window's scroll view and its shared geometry in a real offscreen window: handle length and
// place, dragging, arrows and the wheel over a bar, bringing a band into view, the shared binding
// rules, and the page area when the window is as short as it goes.
#include <QCoreApplication>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>
#include <QWheelEvent>
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "component_host.h"
#include "qt_test_support.h"
#include "window/expert/expert_view_data.h"
#include "window/shared/main_window.h"
#include "window/shell/ui_globals_holder.h"

namespace {

const double nan = std::numeric_limits<double>::quiet_NaN();

// Calls the shared script functions through a component that imports them.
struct Scripts : ComponentHost {
    QQuickItem* caller = make(
        "import \"controls/scrolling.js\" as Scrolling\n"
        "import \"controls/bindings.js\" as Bindings\n"
        "Item {\n"
        "    function call(name, args) {\n"
        "        const f = Scrolling[name] || Bindings[name]\n"
        "        return f.apply(null, args)\n"
        "    }\n"
        "}\n");
    QVariant call(const char* name, const QVariantList& args) {
        QVariant result;
        QMetaObject::invokeMethod(caller, "call", Q_RETURN_ARG(QVariant, result), Q_ARG(QVariant, QString(name)),
                                  Q_ARG(QVariant, QVariant(args)));
        return result;
    }
};

TEST(ScrollGeometry, HandleDragWheelArrowsAndBands) {
    Scripts s;
    struct Case {
        const char* name;
        QVariantList args;
        double expected;
    };
    const Case cases[] = {
        // handle_length(track, page, maximum)
        {"handle_length", {100, 300, 900}, 17},
        {"handle_length", {100, 300, 0}, 0},       // everything fits
        {"handle_length", {100, 300, -4}, 0},
        {"handle_length", {40, 1, 100000}, 16},    // a tiny page still gets 16 px
        {"handle_length", {10, 1, 100000}, 10},    // a track shorter than 16 px
        // handle_position(track, handle, offset, maximum)
        {"handle_position", {100, 17, 0, 900}, 16},
        {"handle_position", {100, 17, 900, 900}, 67},
        {"handle_position", {100, 0, 0, 0}, 16},
        // drag_offset(start offset, pointer moved, maximum, track, handle)
        {"drag_offset", {0, 10, 900, 100, 17}, 10.0 * 900 / 51},
        {"drag_offset", {100, -60, 900, 100, 17}, 0},    // past the start
        {"drag_offset", {800, 100, 900, 100, 17}, 900},  // past the end
        {"drag_offset", {0, 30, 0, 100, 0}, 0},          // fits: stays at the start
        {"drag_offset", {50, 30, 900, 40, 16}, 50},      // the handle fills its room: no move
        // arrow_viewport(viewport, step, maximum)
        {"arrow_viewport", {0, 10, 900}, 0},
        {"arrow_viewport", {0, -10, 900}, -10},
        {"arrow_viewport", {-895, -10, 900}, -900},
        {"arrow_viewport", {0, -10, 0}, 0},
        // wheel_viewport(viewport, delta, maximum)
        {"wheel_viewport", {-100, -120, 900}, -220},
        {"wheel_viewport", {-850, -120, 900}, -900},
        {"wheel_viewport", {-50, 120, 900}, 0},
        // band_viewport(viewport, top, height, view height)
        {"band_viewport", {-50, 100, 200, 600}, -50},     // already visible
        {"band_viewport", {-400, 300, 100, 600}, -300},   // above: its top comes to the top
        {"band_viewport", {0, 300, 500, 600}, -200},      // below: its bottom comes to the bottom
        {"band_viewport", {0, 300, 900, 600}, -300},      // taller than the view: top to the top
        {"band_viewport", {0, 0, 10, 600}, 0},
        // A selected line's card with the 38 px line above it: (top - 38, height + 38).
        {"band_viewport", {0, 262, 538, 600}, -200},
        {"band_viewport", {-400, 262, 538, 600}, -262},
        {"band_viewport", {0, 62, 238, 600}, 0},
        {"band_viewport", {0, 262, 938, 600}, -262},
        {"band_viewport", {0, -28, 238, 600}, 28},
    };
    for (const Case& k : cases) {
        const QVariant got = s.call(k.name, k.args);
        EXPECT_NEAR(got.toDouble(), k.expected, 1e-9) << k.name << " " << QVariant(k.args).toStringList().join(',').toStdString();
    }
    // A zero wheel delta is not consumed, so the parent gets it.
    EXPECT_TRUE(s.call("wheel_viewport", {-100, 0, 900}).isNull());
    EXPECT_TRUE(s.call("wheel_viewport", {-100, 1e-7, 900}).isNull());
    // The range changed during a drag only when it moved by 1e-6 or more.
    EXPECT_FALSE(s.call("range_changed", {900, 900 + 1e-7}).toBool());
    EXPECT_TRUE(s.call("range_changed", {900, 901}).toBool());
}

TEST(ScrollGeometry, LargerOfTwoGivesWayToNotANumber) {
    Scripts s;
    struct Case {
        double a, b, expected;
    };
    const Case cases[] = {
        {0, 0, 0}, {3, 5, 5}, {5, 3, 5}, {-1, -2, -1}, {nan, 4, 4}, {4, nan, 4},
    };
    for (const Case& k : cases)
        EXPECT_EQ(s.call("larger_of_two", {k.a, k.b}).toDouble(), k.expected) << k.a << " " << k.b;
    EXPECT_TRUE(std::isnan(s.call("larger_of_two", {nan, nan}).toDouble()));
}

// A 200 x 100 view over 400 px of content: the vertical bar's cell is x 186..200.
struct ViewHost : ComponentHost {
    QQuickItem* view = make(
        "StandardScrollView {\n"
        "    width: 200; height: 100\n"
        "    contentWidth: 200; contentHeight: content.height\n"
        "    Item { id: content; objectName: \"content\"; width: 200; height: 400 }\n"
        "}\n");
    QQuickItem* flick() { return view->property("contentItem").value<QQuickItem*>(); }
    double offset() { return flick()->property("contentY").toDouble(); }
    void wheel(QPoint at, int delta) {
        QWheelEvent event(at, window->mapToGlobal(at), QPoint(), QPoint(0, delta), Qt::NoButton, Qt::NoModifier,
                          Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(window, &event);
        settle();
    }
};

TEST(StandardScrollView, BarsArrowsDragAndWheel) {
    ViewHost h;
    std::vector<QQuickItem*> handles = find_all(h.view, "ScrollHandle");
    ASSERT_EQ(handles.size(), 1U);  // the horizontal bar hides: its content fits
    // The handle grows in to its full length: (100 - 32) * 100 / 400.
    EXPECT_TRUE(eventually([&] { return handles[0]->height() == 17; })) << handles[0]->height();
    EXPECT_DOUBLE_EQ(handles[0]->y(), 16);

    QTest::mouseClick(h.window, Qt::LeftButton, {}, QPoint(193, 95));  // end arrow
    h.settle();
    EXPECT_DOUBLE_EQ(h.offset(), 10);
    QTest::mouseClick(h.window, Qt::LeftButton, {}, QPoint(193, 5));  // start arrow
    QTest::mouseClick(h.window, Qt::LeftButton, {}, QPoint(193, 5));  // already at the start
    h.settle();
    EXPECT_DOUBLE_EQ(h.offset(), 0);

    // Dragging 10 px moves the content 10 x 300 / (100 - 32 - 17); past the end it stops.
    QTest::mousePress(h.window, Qt::LeftButton, {}, QPoint(193, 40));
    QTest::mouseMove(h.window, QPoint(193, 45));
    QTest::mouseMove(h.window, QPoint(193, 50));
    h.settle();
    EXPECT_NEAR(h.offset(), 10.0 * 300 / 51, 0.5);  // the view keeps whole pixels
    QTest::mouseMove(h.window, QPoint(193, 99));
    h.settle();
    EXPECT_DOUBLE_EQ(h.offset(), 300);
    QTest::mouseRelease(h.window, Qt::LeftButton, {}, QPoint(193, 99));

    h.wheel(QPoint(193, 50), 120);
    EXPECT_DOUBLE_EQ(h.offset(), 180);
    h.wheel(QPoint(193, 50), 0);
    EXPECT_DOUBLE_EQ(h.offset(), 180);
}

TEST(StandardScrollView, ContentGrowingDuringADragDoesNotMakeTheHandleJump) {
    ViewHost h;
    QQuickItem* content = find_child(h.view, "content");
    ASSERT_NE(content, nullptr);
    QTest::mousePress(h.window, Qt::LeftButton, {}, QPoint(193, 40));
    QTest::mouseMove(h.window, QPoint(193, 45));
    QTest::mouseMove(h.window, QPoint(193, 50));
    h.settle();
    const double before = h.offset();
    content->setHeight(1000);  // the maximum goes from 300 to 900
    h.settle();
    QTest::mouseMove(h.window, QPoint(193, 51));
    h.settle();
    EXPECT_DOUBLE_EQ(h.offset(), before);  // the drag starts again from here
    QTest::mouseMove(h.window, QPoint(193, 61));
    h.settle();
    // The handle is now 16 px: (100 - 32) x 100 / 1000 is shorter.
    EXPECT_NEAR(h.offset(), before + 10.0 * 900 / (100 - 32 - 16), 0.5);
    QTest::mouseRelease(h.window, Qt::LeftButton, {}, QPoint(193, 61));
}

TEST(StandardScrollView, ShowBandMovesTheLeastAndStaysInRange) {
    ViewHost h;
    struct Case {
        double start, top, height, expected;
    };
    const Case cases[] = {
        {0, 20, 30, 0},       // visible
        {0, 250, 40, 190},    // below: its bottom to the bottom
        {200, 50, 20, 50},    // above: its top to the top
        {0, 150, 500, 150},   // taller than the view: top to the top
        {0, 390, 100, 300},   // past the end: held at the maximum
    };
    for (const Case& k : cases) {
        h.flick()->setProperty("contentY", k.start);
        QMetaObject::invokeMethod(h.view, "show_band", Q_ARG(QVariant, k.top), Q_ARG(QVariant, k.height));
        EXPECT_DOUBLE_EQ(h.offset(), k.expected) << k.top << " " << k.height;
    }
}

TEST(PageArea, ShortestWindowKeeps160PixelsAndThePageScrolls) {
    ComponentHost h;
    h.holder.main_window().set_current_page(10);
    h.holder.expert_view_data().set_nerd_out(true);
    h.holder.main_window().set_nerd_panel_height(500);
    h.window->resize(1000, 580);
    h.settle();
    EXPECT_EQ(h.window->height(), 580);
    QQuickItem* column = find_child(h.window->contentItem(), "contentColumn");
    ASSERT_NE(column, nullptr);
    EXPECT_DOUBLE_EQ(column->property("pages_height").toDouble(), 160);
    QQuickItem* expert = find_child(column, "ExpertViewHost");
    ASSERT_NE(expert, nullptr);
    EXPECT_DOUBLE_EQ(expert->y(), 160);
    EXPECT_DOUBLE_EQ(expert->height(), 420);  // the rest of the window, not more

    QQuickItem* settings = find_child(column, "SettingsPage");
    ASSERT_NE(settings, nullptr);
    EXPECT_DOUBLE_EQ(settings->y() + settings->height(), 160);
    QQuickItem* flick = settings->property("contentItem").value<QQuickItem*>();
    ASSERT_NE(flick, nullptr);
    const double maximum = flick->property("contentHeight").toDouble() - flick->height();
    EXPECT_GT(maximum, 0);
    EXPECT_EQ(find_all(settings, "ScrollHandle").size(), 1U);
    QMetaObject::invokeMethod(settings, "show_band", Q_ARG(QVariant, maximum + flick->height() - 1), Q_ARG(QVariant, 1.0));
    h.settle();
    EXPECT_DOUBLE_EQ(flick->property("contentY").toDouble(), maximum);
}

}  // namespace
