#include <QQmlApplicationEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QImage>
#include <gtest/gtest.h>

#include "qt_test_support.h"

TEST(MainWindow, LoadsWithTitleTextAndPixels) {
    take_qt_warnings();
    QQmlApplicationEngine engine;
    engine.load(main_window_url());
    ASSERT_EQ(engine.rootObjects().size(), 1);

    auto* window = qobject_cast<QQuickWindow*>(engine.rootObjects().first());
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->title(), "Varnoke");
    EXPECT_EQ(window->minimumSize(), QSize(1000, 580));

    auto* name = window->findChild<QQuickItem*>("appName");
    ASSERT_NE(name, nullptr);
    EXPECT_EQ(name->property("text").toString(), "Varnoke");

    window->show();
    const QImage image = window->grabWindow();
    ASSERT_FALSE(image.isNull());
    EXPECT_EQ(image.pixelColor(5, 5), QColor("#ffffff"));

    const QStringList warnings = take_qt_warnings();
    EXPECT_TRUE(warnings.isEmpty()) << warnings.join('\n').toStdString();
}
