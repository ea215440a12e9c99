// The theme: both schemes' colours, the scheme following the window until the app chooses,
// the accent and icon-font writes, and the category colours.

#include <QGuiApplication>
#include <QMetaProperty>
#include <QPalette>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QSignalSpy>
#include <gtest/gtest.h>

#include "console/start_options.h"
#include "qt_test_support.h"
#include "window/category_palette.h"
#include "window/color_scheme_data.h"
#include "window/theme_data.h"
#include "window/ui_globals_holder.h"

namespace {

// Spells the colour as uppercase #AARRGGBB, so alpha is checked too: opaque QColor(0x6A, 0xA7,
// 0xFF) gives "#FF6AA7FF", while the light scheme's foreground shows alpha E6.
QString hex(const QColor& color) { return color.name(QColor::HexArgb).toUpper(); }

}  // namespace

TEST(Theme, FiftyFourValuesInTheirOrder) {
    UiGlobalsHolder holder;
    // Starting at propertyOffset skips QObject's own properties such as objectName, so only
    // ThemeData's declared properties are listed, in declaration order.
    const QMetaObject& meta = *holder.theme_data().metaObject();
    QStringList names;
    for (int i = meta.propertyOffset(); i < meta.propertyCount(); ++i) names.append(QString::fromLatin1(meta.property(i).name()));
    EXPECT_EQ(names.join(' ').toStdString(),
        "accent accent_dark_scheme accent_strong_dark_scheme accent_light_scheme "
        "accent_strong_light_scheme accent_strong shade_a danger window_background shade_b control_off "
        "shade_c chart_background border chart_shade_strong chart_shade_soft dark orange display_font "
        "panel_background text_font contrast success teal hover_background icon_font ink_dark ink_light "
        "purple grey pink text_on_accent shade_d sidebar_background sidebar_fill_strong sidebar_fill_soft "
        "sidebar_text_strong sidebar_text sidebar_shade shade_e shade_f highlight_background series_1 "
        "series_2 series_3 series_4 series_5 text text_secondary text_muted tint_blue shade_g amber "
        "warning");
}

TEST(Theme, ColoursOfBothSchemes) {
    UiGlobalsHolder holder;
    ColorSchemeData& scheme = holder.color_scheme_data();
    const ThemeData& theme = holder.theme_data();
    struct Case {
        const char* name;
        const char* dark;
        const char* light;
    };
    const Case cases[] = {
        {"accent", "#FF6AA7FF", "#FF2C6BE0"},          {"accent_strong", "#FF82B6FF", "#FF245EC8"},
        {"text", "#FFECEFF3", "#FF18212C"},            {"window_background", "#FF0E1318", "#FFF4F2EC"},
        {"chart_background", "#FF0E1318", "#FFF4F2EC"}, {"warning", "#FFE0B050", "#FF8F5D00"},
        {"amber", "#FFC98500", "#FFEDA100"},           {"ink_dark", "#FF18212C", "#FF18212C"},
        {"sidebar_background", "#FF162130", "#FF2E4760"}, {"shade_g", "#FF222C37", "#FFE7E3D9"},
    };
    // Scheme 1 is the dark scheme and 2 the light one, as the dark() check and the colour cases
    // show.
    scheme.set_color_scheme(1);
    EXPECT_TRUE(theme.dark());
    for (const Case& c : cases) EXPECT_EQ(hex(theme.property(c.name).value<QColor>()).toStdString(), c.dark) << c.name;
    EXPECT_EQ(hex(scheme.foreground()).toStdString(), "#FFFFFFFF");

    // A fresh holder supplies the light colours and leaves theme bound to the dark holder; the
    // font checks below still read the dark holder, and the fonts are the same in both schemes.
    UiGlobalsHolder light_holder;
    light_holder.color_scheme_data().set_color_scheme(2);
    for (const Case& c : cases) {
        EXPECT_EQ(hex(light_holder.theme_data().property(c.name).value<QColor>()).toStdString(), c.light) << c.name;
    }
    // Black at alpha 0xE6, that is 230 of 255, rather than opaque.
    EXPECT_EQ(hex(light_holder.color_scheme_data().foreground()).toStdString(), "#E6000000");
    EXPECT_EQ(theme.text_font(), "Segoe UI");
    EXPECT_EQ(theme.display_font(), "Segoe UI Variable Display");
    EXPECT_EQ(theme.icon_font(), "Segoe MDL2 Assets");
}

TEST(Theme, SchemeFollowsTheWindowUntilTheAppChooses) {
    // The application palette is process-wide, so it is saved here and restored at the end to keep
    // it from reaching later tests.
    const QPalette original = QGuiApplication::palette();
    UiGlobalsHolder holder;
    ColorSchemeData& scheme = holder.color_scheme_data();
    ThemeData& theme = holder.theme_data();
    EXPECT_EQ(scheme.color_scheme(), 2);  // the offscreen platform's palette is light

    // The spy starts before the palette change, so the single count below stands for one
    // textChanged on the switch to dark.
    QSignalSpy text_changes(&theme, &ThemeData::textChanged);
    QPalette dark;
    dark.setColor(QPalette::Window, QColor(20, 20, 20));
    dark.setColor(QPalette::WindowText, QColor(240, 240, 240));
    // A dark window with light window text moves a following scheme to 1 and the theme's text to
    // its dark colour.
    QGuiApplication::setPalette(dark);
    EXPECT_EQ(scheme.color_scheme(), 1);
    EXPECT_TRUE(scheme.dark());
    EXPECT_EQ(hex(theme.text()).toStdString(), "#FFECEFF3");
    EXPECT_EQ(text_changes.count(), 1);

    scheme.set_color_scheme(7);  // not a scheme: still following
    EXPECT_EQ(scheme.color_scheme(), 1);
    // Choosing 2 ends the following; restoring the original palette first makes the next dark
    // palette a real change, which would have moved an unchosen scheme to 1.
    scheme.set_color_scheme(2);
    QGuiApplication::setPalette(original);
    QGuiApplication::setPalette(dark);
    EXPECT_EQ(scheme.color_scheme(), 2);  // chosen: the window no longer moves it
    QGuiApplication::setPalette(original);
}

TEST(Theme, AccentWritesReachTheirScheme) {
    UiGlobalsHolder holder;
    ThemeData& theme = holder.theme_data();
    // Three writes are expected to give two notifications, the third write repeating the second's
    // value.
    QSignalSpy accent_changes(&theme, &ThemeData::accentChanged);
    theme.set_accent_dark_scheme(QColor(1, 2, 3));
    theme.set_accent_light_scheme(QColor(4, 5, 6));
    theme.set_accent_light_scheme(QColor(4, 5, 6));
    EXPECT_EQ(accent_changes.count(), 2);
    holder.color_scheme_data().set_color_scheme(1);
    // accent() returns the accent stored for whichever scheme is current at the time of the read.
    EXPECT_EQ(theme.accent(), QColor(1, 2, 3));
    holder.color_scheme_data().set_color_scheme(2);
    EXPECT_EQ(theme.accent(), QColor(4, 5, 6));
}

TEST(Theme, StartThemeFromTheOptions) {
    struct Case {
        const char* theme;
        int scheme;
    };
    // A theme name other than dark or light, such as blue, ends in the light scheme.
    const Case cases[] = {{"dark", 1}, {"light", 2}, {"blue", 2}};
    for (const Case& c : cases) {
        // A new holder per case keeps one case's scheme from carrying into the next.
        UiGlobalsHolder holder;
        apply_start_theme(holder, read_start_options({"--theme", c.theme, "--accent-default"}));
        EXPECT_EQ(holder.color_scheme_data().color_scheme(), c.scheme) << c.theme;
        // With --accent-default the dark accent stays at 6AA7FF in every case.
        EXPECT_EQ(holder.theme_data().accent_dark_scheme(), QColor(0x6A, 0xA7, 0xFF)) << c.theme;
        EXPECT_EQ(holder.theme_data().icon_font(), "Segoe MDL2 Assets");  // no Windows fonts here
    }
}

TEST(Theme, CategoryColours) {
    UiGlobalsHolder holder;
    const CategoryPalette& palette = holder.category_palette();
    struct Case {
        double category;
        const char* dark;
        const char* light;
    };
    // Whole numbers 1 to 5 pick series_1 to series_5 and anything else falls back to shade_g;
    // values within a tiny distance of a whole number, such as 1.0000004 and 2.9999996, count as 1
    // and 3, while 1.1, 0, 6, -1 and 1e12 get the fallback.
    const Case cases[] = {
        {1, "#FF3987E5", "#FF2A78D6"}, {2, "#FFD95926", "#FFEB6834"},        {3, "#FF199E70", "#FF1BAF7A"},
        {4, "#FFC98500", "#FFEDA100"}, {5, "#FF3D4957", "#FFC4BFB3"},        {0, "#FF222C37", "#FFE7E3D9"},
        {6, "#FF222C37", "#FFE7E3D9"}, {-1, "#FF222C37", "#FFE7E3D9"},       {1.0000004, "#FF3987E5", "#FF2A78D6"},
        {1.1, "#FF222C37", "#FFE7E3D9"}, {2.9999996, "#FF199E70", "#FF1BAF7A"}, {1e12, "#FF222C37", "#FFE7E3D9"},
    };
    holder.color_scheme_data().set_color_scheme(1);
    for (const Case& c : cases) EXPECT_EQ(hex(palette.category_color(c.category)).toStdString(), c.dark) << c.category;
    // This holder's scheme is never set, so it takes the offscreen platform's light palette and
    // yields the light colours.
    UiGlobalsHolder light;
    for (const Case& c : cases) {
        EXPECT_EQ(hex(light.category_palette().category_color(c.category)).toStdString(), c.light) << c.category;
    }
}

TEST(Theme, QmlBindingsFollowTheScheme) {
    // Drains warnings left by earlier tests so the check at the end sees only this test's.
    take_qt_warnings();
    UiGlobalsHolder holder;
    QQmlEngine engine;
    // Registers the holder's globals with the engine so the QML below can import them from
    // Varnoke.
    holder.attach_engine(engine);
    QQmlComponent component(&engine);
    component.setData(R"(
        import QtQuick
        import Varnoke
        QtObject {
            property color text: ThemeData.text
            property color series: ColorSchemeData.color_scheme, CategoryPalette.category_color(2)
        })",
                      QUrl(QStringLiteral("qrc:/theme_test.qml")));
    // The caller owns what create() returns, so unique_ptr deletes it.
    std::unique_ptr<QObject> object(component.create());
    ASSERT_NE(object, nullptr) << component.errorString().toStdString();
    // The holder starts light, so text and category 2 show their light colours.
    EXPECT_EQ(hex(object->property("text").value<QColor>()).toStdString(), "#FF18212C");
    EXPECT_EQ(hex(object->property("series").value<QColor>()).toStdString(), "#FFEB6834");
    // The series binding reads color_scheme in a comma expression, so it re-evaluates when the
    // scheme changes, as the checks below require.
    holder.color_scheme_data().set_color_scheme(1);
    EXPECT_EQ(hex(object->property("text").value<QColor>()).toStdString(), "#FFECEFF3");
    EXPECT_EQ(hex(object->property("series").value<QColor>()).toStdString(), "#FFD95926");
    // Deleting the object before taking warnings also catches any raised while its bindings are
    // torn down.
    object.reset();
    const QStringList warnings = take_qt_warnings();
    EXPECT_TRUE(warnings.isEmpty()) << warnings.join('\n').toStdString();
}
