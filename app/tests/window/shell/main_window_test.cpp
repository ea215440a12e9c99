#include <QImage>
#include <QQmlApplicationEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <gtest/gtest.h>

#include "qt_test_support.h"
#include "window/shared/color_scheme_data.h"
#include "window/shared/main_window.h"
#include "window/shared/theme_data.h"
#include "window/shell/ui_globals_holder.h"

TEST(MainWindow, LoadsWithTitleTextAndPixels) {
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
    holder.main_window().set_app_name("Varnoke");
    EXPECT_EQ(name->property("text").toString(), "Varnoke");

    // The content column shows the window background right of the sidebar, in both schemes.
    window->show();
    QImage pixels = window->grabWindow();
    EXPECT_EQ(pixels.pixelColor(1000, 5), QColor("#F4F2EC"));
    EXPECT_EQ(pixels.pixelColor(5, 5), holder.theme_data().sidebar_background());
    holder.color_scheme_data().set_color_scheme(1);
    pixels = window->grabWindow();
    EXPECT_EQ(pixels.pixelColor(1000, 5), QColor("#0E1318"));
    EXPECT_EQ(pixels.pixelColor(5, 5), holder.theme_data().sidebar_background());

    const QStringList warnings = take_qt_warnings();
    EXPECT_TRUE(warnings.isEmpty()) << warnings.join('\n').toStdString();
}
