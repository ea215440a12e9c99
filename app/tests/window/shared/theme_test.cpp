// The theme: all 54 values in both schemes, the scheme following the window until the app
// writes it, the accent and icon-font writes, the category colours and the start-up path.

#include <QMetaProperty>
#include <QQmlApplicationEngine>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickWindow>
#include <gtest/gtest.h>

#include "console/start_options.h"
#include "qt_test_support.h"
#include "theme_names.h"
#include "window/shared/category_palette.h"
#include "window/shared/color_scheme_data.h"
#include "window/shared/theme_data.h"
#include "window/shell/ui_globals_holder.h"

namespace {


// A value as the table writes it: colours upper-case #RRGGBB (#AARRGGBB when not opaque).
std::string shown(const QVariant& value) {
    // Colours are written upper case, as #RRGGBB when fully opaque and #AARRGGBB otherwise:
    // QColor(0x10, 0x20, 0x30) gives "#102030", and black at alpha 0xE6 gives "#E6000000".
    if (value.metaType() == QMetaType::fromType<QColor>()) {
        const QColor color = value.value<QColor>();
        return color.name(color.alpha() == 255 ? QColor::HexRgb : QColor::HexArgb).toUpper().toStdString();
    }
    // Booleans are spelled "true" or "false" to match the table; every other value goes through
    // QVariant::toString.
    if (value.metaType() == QMetaType::fromType<bool>()) return value.toBool() ? "true" : "false";
    return value.toString().toStdString();
}

std::string expected(const ThemeValue& value, bool dark) { return dark ? value.dark : value.light; }

}  // namespace

// Only the theme's own properties are counted, from propertyOffset onward, so those inherited from
// QObject are skipped. Each must carry the name of the matching theme_values entry in the same
// order.
TEST(Theme, FiftyFourValuesInTheirOrder) {
    UiGlobalsHolder holder;
    const QMetaObject& meta = *holder.theme_data().metaObject();
    ASSERT_EQ(meta.propertyCount() - meta.propertyOffset(), 54);
    for (int i = 0; i < 54; ++i) {
        const QMetaProperty property = meta.property(meta.propertyOffset() + i);
        EXPECT_STREQ(property.name(), theme_values[i].name);
        EXPECT_FALSE(property.isWritable()) << property.name();  // read-only to QML
    }
}

TEST(Theme, EveryValueOfEachScheme) {
    // Scheme 1 is checked against the dark column, and schemes 0 and 2 against the light one; a
    // fresh holder is used for each scheme.
    for (int scheme : {0, 1, 2}) {
        UiGlobalsHolder holder;
        holder.color_scheme_data().set_color_scheme(scheme);
        for (const ThemeValue& value : theme_values) {
            EXPECT_EQ(shown(holder.theme_data().property(value.name)), expected(value, scheme == 1))
                << value.name << " in scheme " << scheme;
        }
    }
}

TEST(Theme, AccentsFollowTheirWritesInBothSchemes) {
    UiGlobalsHolder holder;
    ThemeData& theme = holder.theme_data();
    theme.set_accent_dark_scheme(QColor(0x10, 0x20, 0x30));
    theme.set_accent_strong_dark_scheme(QColor(0x11, 0x21, 0x31));
    theme.set_accent_light_scheme(QColor(0x40, 0x50, 0x60));
    theme.set_accent_strong_light_scheme(QColor(0x41, 0x51, 0x61));
    struct Case {
        int scheme;
        const char* accent;
        const char* accent_strong;
    };
    // The light accents are expected in scheme 0 as well as scheme 2. Visiting 1, 2, 0 makes each
    // step a real switch.
    const Case cases[] = {{1, "#102030", "#112131"}, {2, "#405060", "#415161"}, {0, "#405060", "#415161"}};
    for (const Case& c : cases) {
        holder.color_scheme_data().set_color_scheme(c.scheme);
        EXPECT_EQ(shown(theme.accent()), c.accent) << c.scheme;
        EXPECT_EQ(shown(theme.accent_strong()), c.accent_strong) << c.scheme;
    }
}

TEST(Theme, DarkTakesTheReportedSchemeWhileTheSchemeIsUnknown) {
    struct Case {
        int written;  // -1: the app writes nothing
        int reported;
        int color_scheme;
        bool dark;
        bool theme_dark;
    };
    // Without a write, color_scheme takes the reported scheme. Once written, it keeps the written
    // value. ColorSchemeData.dark also turns true for scheme 0 with dark reported, as in case {0,
    // 1, 0, true, false}. ThemeData is dark only when the scheme is 1.
    const Case cases[] = {
        {-1, 1, 1, true, true},   {-1, 2, 2, false, false}, {-1, 0, 0, false, false},
        {0, 1, 0, true, false},   {2, 1, 2, false, false},  {1, 2, 1, true, true},
    };
    for (const Case& c : cases) {
        UiGlobalsHolder holder;
        ColorSchemeData& scheme = holder.color_scheme_data();
        if (c.written >= 0) scheme.set_color_scheme(c.written);
        scheme.set_reported_scheme(c.reported);
        EXPECT_EQ(scheme.color_scheme(), c.color_scheme) << c.written << ' ' << c.reported;
        EXPECT_EQ(scheme.dark(), c.dark) << c.written << ' ' << c.reported;
        EXPECT_EQ(holder.theme_data().dark(), c.theme_dark) << c.written << ' ' << c.reported;
        // The window background and the foreground follow the theme's dark, not
        // ColorSchemeData.dark.
        EXPECT_EQ(shown(holder.theme_data().window_background()), c.theme_dark ? "#0E1318" : "#F4F2EC");
        EXPECT_EQ(shown(scheme.foreground()), c.theme_dark ? "#FFFFFF" : "#E6000000");
    }
}

TEST(Theme, ASchemeChangeRecoloursEveryBindingAtOnce) {
    take_qt_warnings();
    UiGlobalsHolder holder;
    QQmlEngine engine;
    holder.attach_engine(engine);
    QString qml = QStringLiteral("import QtQuick\nimport Varnoke\nQtObject {\n");
    for (const ThemeValue& value : theme_values) {
        qml += QStringLiteral("    property var theme_%1: ThemeData.%1\n").arg(QString::fromLatin1(value.name));
    }
    // The comma expression reads color_scheme before calling category_color(3), so the binding
    // depends on the scheme and is re-evaluated when it changes; the property's value is the
    // category colour alone.
    qml += QStringLiteral("    property var category_3: ColorSchemeData.color_scheme, CategoryPalette.category_color(3)\n}\n");
    QQmlComponent component(&engine);
    component.setData(qml.toUtf8(), QUrl(QStringLiteral("qrc:/theme_bindings_test.qml")));
    std::unique_ptr<QObject> object(component.create());
    ASSERT_NE(object, nullptr) << component.errorString().toStdString();

    // Nothing was written, so each reported scheme becomes the scheme, and every bound value must
    // already match it when it is read.
    for (int reported : {1, 2}) {
        holder.color_scheme_data().set_reported_scheme(reported);
        for (const ThemeValue& value : theme_values) {
            const QByteArray name = QByteArray("theme_") + value.name;
            EXPECT_EQ(shown(object->property(name)), expected(value, reported == 1)) << value.name << ' ' << reported;
        }
        EXPECT_EQ(shown(object->property("category_3")), reported == 1 ? "#199E70" : "#1BAF7A");
    }
    // The QML object is destroyed before the warnings are taken, so warnings raised while it is
    // torn down are caught too.
    object.reset();
    const QStringList warnings = take_qt_warnings();
    EXPECT_TRUE(warnings.isEmpty()) << warnings.join('\n').toStdString();
}

// Windows switching apps between dark and light while the window is open restyles it: the
// window's background and a category colour follow each change, back and forth.
TEST(Theme, FollowsWindowsSchemeChangesWhileOpen) {
    UiGlobalsHolder holder;
    // Zero means apps are not light, so the window follows dark. The lambda reads apps_light by
    // reference, so each follow_windows_scheme call sees the value set in the current step.
    std::optional<uint32_t> apps_light = 0;
    holder.read_apps_light_choice = [&] { return apps_light; };
    holder.follow_windows_scheme();
    QQmlApplicationEngine engine;
    QQuickWindow* window = start_main_window(engine, holder, read_start_options({}));
    ASSERT_NE(window, nullptr);
    QQmlComponent component(&engine);
    component.setData("import QtQuick\nimport Varnoke\nCategoryMark { category: 3 }\n",
                      QUrl(QStringLiteral("qrc:/category_mark_test.qml")));
    std::unique_ptr<QObject> mark(component.create());
    ASSERT_NE(mark, nullptr) << component.errorString().toStdString();
    window->show();
    (void)window->grabWindow();
    take_qt_warnings();  // the platform's own, such as a missing font folder under Wine
    const struct {
        std::optional<uint32_t> apps_light;
        const char* background;
        const char* category;
    } steps[] = {{0, "#0E1318", "#199E70"}, {1, "#F4F2EC", "#1BAF7A"}, {0, "#0E1318", "#199E70"}};
    for (const auto& step : steps) {
        apps_light = step.apps_light;
        holder.follow_windows_scheme();
        // The pixel at (1000, 5) lies right of the sidebar, where only the window background
        // shows.
        EXPECT_EQ(shown(window->grabWindow().pixelColor(1000, 5)), step.background);  // right of the sidebar
        EXPECT_EQ(shown(mark->property("color")), step.category);
    }
    // A scheme chosen with --theme stays put.
    holder.color_scheme_data().set_color_scheme(2);
    apps_light = 0;
    holder.follow_windows_scheme();
    EXPECT_EQ(shown(mark->property("color")), "#1BAF7A");
    mark.reset();
    const QStringList warnings = take_qt_warnings();
    EXPECT_TRUE(warnings.isEmpty()) << warnings.join('\n').toStdString();
}

TEST(Theme, CategoryColours) {
    struct Case {
        double category;
        const char* dark;
        const char* light;
    };
    // Non-integer and out-of-range categories (0, 6, -1, 2.5) all get the colour of category 0,
    // while 2.0000004 still counts as category 2.
    const Case cases[] = {
        {0, "#222C37", "#E7E3D9"},         {1, "#3987E5", "#2A78D6"},   {2, "#D95926", "#EB6834"},
        {3, "#199E70", "#1BAF7A"},         {4, "#C98500", "#EDA100"},   {5, "#3D4957", "#C4BFB3"},
        {6, "#222C37", "#E7E3D9"},         {-1, "#222C37", "#E7E3D9"},  {2.0000004, "#D95926", "#EB6834"},
        {2.5, "#222C37", "#E7E3D9"},
    };
    for (int scheme : {1, 2}) {
        UiGlobalsHolder holder;
        holder.color_scheme_data().set_color_scheme(scheme);
        for (const Case& c : cases) {
            EXPECT_EQ(shown(holder.category_palette().category_color(c.category)), scheme == 1 ? c.dark : c.light)
                << c.category << " in scheme " << scheme;
        }
    }
}

// --theme and --accent-default through the program's own start-up, with the window's pixels.
TEST(Theme, StartUpOptions) {
    struct Case {
        std::vector<std::string> args;
        int color_scheme;
        const char* background;
    };
    // An unknown --theme value such as "blue" leaves scheme 0 and the light background.
    // --accent-default changes no accent when no accent palette is available.
    const Case cases[] = {
        {{}, 0, "#F4F2EC"},
        {{"--theme", "dark"}, 1, "#0E1318"},
        {{"--theme", "light"}, 2, "#F4F2EC"},
        {{"--theme", "blue"}, 0, "#F4F2EC"},
        {{"--theme", "dark", "--accent-default"}, 1, "#0E1318"},
    };
    // Warnings are cleared once before all cases and checked once after them, so any case's
    // warning fails the test.
    take_qt_warnings();
    for (const Case& c : cases) {
        UiGlobalsHolder holder;
        QQmlApplicationEngine engine;
        QQuickWindow* window = start_main_window(engine, holder, read_start_options(c.args));
        ASSERT_NE(window, nullptr);
        EXPECT_EQ(holder.color_scheme_data().color_scheme(), c.color_scheme);
        // No accent palette and no Windows fonts here: the defaults stay.
        const ThemeData& theme = holder.theme_data();
        EXPECT_EQ(shown(theme.accent_dark_scheme()), "#6AA7FF");
        EXPECT_EQ(shown(theme.accent_strong_dark_scheme()), "#82B6FF");
        EXPECT_EQ(shown(theme.accent_light_scheme()), "#2C6BE0");
        EXPECT_EQ(shown(theme.accent_strong_light_scheme()), "#245EC8");
        EXPECT_EQ(theme.icon_font(), "Segoe MDL2 Assets");
        window->show();
        EXPECT_EQ(shown(window->grabWindow().pixelColor(1000, 5)), c.background);  // right of the sidebar
    }
    const QStringList warnings = take_qt_warnings();
    EXPECT_TRUE(warnings.isEmpty()) << warnings.join('\n').toStdString();
}
