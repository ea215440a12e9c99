/*
 * Loads the main window on its own and checks its title, minimum size and name label. It then
 * checks that the pixel at (5, 5) shows each expected colour before and after the colour scheme is
 * set to 1, and that no Qt warnings were logged.
 */
#include <QImage>
#include <QQmlApplicationEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <gtest/gtest.h>

#include "qt_test_support.h"
#include "window/color_scheme_data.h"
#include "window/ui_globals_holder.h"

TEST(MainWindow, LoadsWithTitleTextAndPixels) {
    take_qt_warnings();
    UiGlobalsHolder holder;
    QQmlApplicationEngine engine;
    QQuickWindow* window = load_main_window(engine, holder);
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(holder.window(), window);
    EXPECT_EQ(window->title(), "Varnoke");
    EXPECT_EQ(window->minimumSize(), QSize(1000, 580));

    auto* name = window->findChild<QQuickItem*>("appName");
    ASSERT_NE(name, nullptr);
    EXPECT_EQ(name->property("text").toString(), "Varnoke");

    window->show();
    EXPECT_EQ(window->grabWindow().pixelColor(5, 5), QColor("#F4F2EC"));
    // Changing the scheme alone must repaint the same pixel in the other colour.
    holder.color_scheme_data().set_color_scheme(1);
    EXPECT_EQ(window->grabWindow().pixelColor(5, 5), QColor("#0E1318"));

    const QStringList warnings = take_qt_warnings();
    EXPECT_TRUE(warnings.isEmpty()) << warnings.join('\n').toStdString();
}
