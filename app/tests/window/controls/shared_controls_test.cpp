// The shared controls in a real offscreen window, read element by element: their colours in
// both schemes with and without the pointer over them, their geometry and conditional parts,
// their focus rings, what a screen reader hears of them, and what they report when used.
// Kept whole, though long: every control is read element by element through one fixture.
#include <QAccessible>
#include <QAccessibleInterface>
#include <QCoreApplication>
#include <QFont>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

#include <cmath>

#include "component_host.h"
#include "qt_test_support.h"
#include "window/shared/color_scheme_data.h"
#include "window/shared/theme_data.h"
#include "window/shell/ui_globals_holder.h"

namespace {

// Values handed to set_color_scheme; the dark and light columns of the tables below follow them.
constexpr int dark = 1;
constexpr int light = 2;

// The sidebar with the window's three groups of pages.
const char* const sidebar_qml = R"(NavSidebar {
    height: 700
    title: "Varnoke"
    items_top: [{icon: "\ue9d9", label: "Monitor", page: 0}, {icon: "\ue950", label: "System info", page: 7}]
    items_middle: [
        {icon: "\ue737", label: "Windows", page: 5}, {icon: "\ue7e8", label: "Startup", page: 6},
        {icon: "\ue7c1", label: "Rules", page: 3}, {icon: "\ue72e", label: "Locked files", page: 8},
        {icon: "\ue8fd", label: "Action log", page: 4}, {icon: "\ue9f9", label: "Report", page: 9}]
    items_bottom: [{icon: "\ue713", label: "Settings", page: 10}, {icon: "\ue946", label: "About", page: 11}]
)";

// Extra properties go in before the closing brace and must end in a newline or semicolon; for
// example, sidebar("nerd_out_on: true\n").
QString sidebar(const char* more = "") { return QString(sidebar_qml) + more + "}"; }

// The sidebar without its top group.
QString sidebar_without_top() {
    QString qml = sidebar();
    const qsizetype from = qml.indexOf("items_top:");
    return qml.replace(from, qml.indexOf('\n', from) - from, "items_top: []");
}

// Controls placed away from the window's edge, each made anew for a case.
struct Controls : ComponentHost {
    // The control from the last show(), against which part() searches and place() measures.
    QQuickItem* root = nullptr;

    // The pointer is first parked at (1590, 890), away from where the control will sit, so no case
    // starts hovered. The control is then made and moved to (40, 40), and settled only if it was
    // made.
    QQuickItem* show(const QString& qml) {
        made.clear();
        QTest::mouseMove(window, QPoint(1590, 890));
        root = make(qml);
        if (root) {
            root->setPosition(QPointF(40, 40));
            settle();
        }
        return root;
    }
    void scheme(int value) {
        holder.color_scheme_data().set_color_scheme(value);
        settle();
    }
    // The shown part of the control with that object name (the control itself for null).
    QQuickItem* part(const char* name, int nth = 0) {
        if (!name) return root;
        const std::vector<QQuickItem*> found = find_all(root, name);
        return nth < static_cast<int>(found.size()) ? found[static_cast<size_t>(nth)] : nullptr;
    }
    // Moves to the item's centre in scene coordinates and settles so hover bindings have applied
    // before anything is read.
    void hover(QQuickItem* over) {
        QTest::mouseMove(window, over->mapToScene(QPointF(over->width() / 2, over->height() / 2)).toPoint());
        settle();
    }
    // Clicks the item's centre and settles, so anything the click starts is finished when the test
    // reads it.
    void click(QQuickItem* at) {
        QTest::mouseClick(window, Qt::LeftButton, {}, at->mapToScene(QPointF(at->width() / 2, at->height() / 2)).toPoint());
        settle();
    }
    // Where a part lies inside the control.
    QRectF place(QQuickItem* item) { return item->mapRectToItem(root, QRectF(0, 0, item->width(), item->height())); }
};

// A property as text: colours as #rrggbb (with alpha first when not opaque), fonts by a field
// ("font.weight"), grouped values by their part ("border.color"), numbers as numbers.
QString read(QObject* object, const QString& path) {
    const QStringList steps = path.split('.');
    QVariant value = object->property(steps[0].toUtf8());
    // A grouped value that is a null object falls through to the font check and then to plain text
    // conversion.
    if (steps.size() > 1 && value.canConvert<QObject*>() && value.value<QObject*>())
        value = value.value<QObject*>()->property(steps[1].toUtf8());
    else if (steps.size() > 1 && value.metaType().id() == QMetaType::QFont) {
        const QFont font = value.value<QFont>();
        if (steps[1] == "weight") return QString::number(font.weight());
        if (steps[1] == "pixelSize") return QString::number(font.pixelSize());
        if (steps[1] == "family") return font.family();
        // Rounded to one decimal so small font-engine differences do not matter; for example, 0.94
        // reads "0.9".
        if (steps[1] == "letterSpacing") return QString::number(std::round(font.letterSpacing() * 10) / 10);
    }
    if (value.metaType().id() == QMetaType::QColor) {
        const QColor color = value.value<QColor>();
        // Opaque colours read as #rrggbb, others as #aarrggbb, so fully transparent black reads
        // "#00000000".
        return color.alpha() == 255 ? color.name() : color.name(QColor::HexArgb);
    }
    // Everything else goes through toString, so a width of 1 reads "1" and a radius of 5.6 reads
    // "5.6".
    return value.toString();
}

TEST(SharedControls, ColoursInBothSchemesIdleAndHovered) {
    struct Case {
        const char* qml;
        const char* part;   // object name, null for the control itself
        const char* hover;  // object name of the part the pointer is over, null for none
        const char* property;
        const char* dark;
        const char* light;
    };
    const char* plain = "TextButton { label: \"Later\" }";
    const char* primary = "TextButton { label: \"Install\"; primary: true }";
    const char* chip = "ChipButton { text: \"End\"; selected: true }";
    const char* tabs = "TabStrip { tabs: [\"Disk\", \"Network\"] }";
    const char* entry = "NavEntry { width: 176; icon: \"\\ue713\"; label: \"Settings\" }";
    const char* chosen = "NavEntry { width: 176; icon: \"\\ue713\"; label: \"Settings\"; selected: true }";
    const char* pill = "UpdatePill { text: \"Update\" }";
    const char* header = "SortableColumnHeader { name: \"Memory\"; align_end: true; width: 96 }";
    const char* sorted = "SortableColumnHeader { name: \"Memory\"; align_end: true; active: true; width: 96 }";
    const char* search = "SearchField {}";
    const char* typed = "SearchField { search_text: \"note\" }";
    const std::string off = sidebar().toStdString();
    const std::string on = sidebar("nerd_out_on: true\n").toStdString();
    const char* transparent = "#00000000";
    const char* page_header = "PageHeader { width: 500; title: \"Startup\"; description: \"What starts by itself.\"; second_line: \"Run as administrator to change Windows' own.\" }";
    // Each row names the control, the part to read (null for the control), the part the pointer
    // rests on (null for none), the property path, and the expected text in the dark and light
    // schemes.
    const Case cases[] = {
        // The push button: outlined, no fill until hovered; the primary one in the accent colour.
        {plain, nullptr, nullptr, "color", transparent, transparent},
        {plain, nullptr, "TextButton", "color", "#1e2935", "#e2e8ef"},
        {plain, nullptr, nullptr, "border.color", "#2a3541", "#d8d2c5"},
        {plain, nullptr, nullptr, "border.width", "1", "1"},
        {plain, nullptr, nullptr, "radius", "4", "4"},
        {plain, "buttonLabel", nullptr, "color", "#eceff3", "#18212c"},
        {plain, "buttonLabel", nullptr, "font.weight", "400", "400"},
        {plain, "buttonLabel", nullptr, "font.pixelSize", "12", "12"},
        {primary, nullptr, nullptr, "border.color", "#6aa7ff", "#2c6be0"},
        {primary, "buttonLabel", nullptr, "color", "#6aa7ff", "#2c6be0"},
        {primary, "buttonLabel", nullptr, "font.weight", "600", "600"},
        {chip, nullptr, "ChipButton", "color", "#1e2935", "#e2e8ef"},
        {chip, nullptr, "ChipButton", "border.color", "#6aa7ff", "#2c6be0"},
        // The tab strip: the current tab filled and underlined, another one filled on hover.
        {tabs, nullptr, nullptr, "border.color", "#222c37", "#e2ddd2"},
        {tabs, nullptr, nullptr, "color", transparent, transparent},
        {tabs, "Tab", nullptr, "color", "#1e2935", "#e2e8ef"},
        {tabs, "tabUnderline", nullptr, "color", "#6aa7ff", "#2c6be0"},
        {tabs, "tabLabel", nullptr, "font.weight", "600", "600"},
        {tabs, "tabLabel", nullptr, "color", "#eceff3", "#18212c"},
        // (the second tab, idle then hovered)
        {"TabStrip { tabs: [\"Network\"]; current_index: -1 }", "tabLabel", nullptr, "color", "#aab4c0", "#465260"},
        {"TabStrip { tabs: [\"Network\"]; current_index: -1 }", "tabLabel", "Tab", "color", "#eceff3", "#18212c"},
        {"TabStrip { tabs: [\"Network\"]; current_index: -1 }", "Tab", "Tab", "color", "#1a222b", "#ebe7de"},
        {"TabStrip { tabs: [\"Network\"]; current_index: -1 }", "tabLabel", nullptr, "font.weight", "400", "400"},
        // A sidebar entry: soft fill and a bright label on hover, the icon stays.
        {entry, nullptr, nullptr, "color", transparent, transparent},
        {entry, nullptr, "NavEntry", "color", "#1e2b3b", "#37526d"},
        {entry, "navLabel", nullptr, "color", "#a9b6c4", "#c3ccd6"},
        {entry, "navLabel", "NavEntry", "color", "#fffdf7", "#fffdf7"},
        {entry, "navIcon", "NavEntry", "color", "#a9b6c4", "#c3ccd6"},
        {chosen, nullptr, "NavEntry", "color", "#253549", "#45607c"},
        {chosen, "navIcon", nullptr, "color", "#fffdf7", "#fffdf7"},
        {chosen, "navLabel", nullptr, "font.weight", "600", "600"},
        {chosen, "navSelectionBar", nullptr, "color", "#fffdf7", "#fffdf7"},
        // The update pill: light, the sidebar text colour on hover; its text in the sidebar's.
        {pill, "updatePillFrame", nullptr, "color", "#fffdf7", "#fffdf7"},
        {pill, "updatePillFrame", "updatePillFrame", "color", "#a9b6c4", "#c3ccd6"},
        // The "Nerd out" row and its own switch.
        {off.c_str(), "nerdOut", "nerdOut", "color", "#1e2b3b", "#37526d"},
        {off.c_str(), "nerdOutLabel", "nerdOut", "color", "#fffdf7", "#fffdf7"},
        {off.c_str(), "nerdOutLabel", nullptr, "color", "#a9b6c4", "#c3ccd6"},
        {off.c_str(), "nerdOutGlyph", nullptr, "color", "#a9b6c4", "#c3ccd6"},
        {off.c_str(), "nerdOutTrack", nullptr, "color", "#0f1823", "#233a51"},
        {off.c_str(), "nerdOutTrack", nullptr, "border.width", "1", "1"},
        {off.c_str(), "nerdOutTrack", nullptr, "border.color", "#a9b6c4", "#c3ccd6"},
        {off.c_str(), "nerdOutKnob", nullptr, "color", "#a9b6c4", "#c3ccd6"},
        {on.c_str(), "nerdOutTrack", nullptr, "color", "#6aa7ff", "#2c6be0"},
        {on.c_str(), "nerdOutTrack", nullptr, "border.width", "0", "0"},
        {on.c_str(), "nerdOutKnob", nullptr, "color", "#0c1420", "#ffffff"},
        {on.c_str(), "nerdOutGlyph", nullptr, "color", "#fffdf7", "#fffdf7"},
        {on.c_str(), "nerdOutLabel", nullptr, "font.weight", "600", "600"},
        {off.c_str(), nullptr, nullptr, "color", "#162130", "#2e4760"},
        {off.c_str(), "appName", nullptr, "font.pixelSize", "17", "17"},
        {off.c_str(), "navCaption", nullptr, "font.weight", "700", "700"},
        {off.c_str(), "navCaption", nullptr, "font.letterSpacing", "0.9", "0.9"},
        // The search field.
        {search, nullptr, nullptr, "border.color", "#222c37", "#e2ddd2"},
        {search, nullptr, nullptr, "color", "#0e1318", "#f4f2ec"},
        {search, "searchGlyph", nullptr, "color", "#8b95a1", "#5e6772"},
        {search, "searchGlyph", nullptr, "font.family", "Segoe MDL2 Assets", "Segoe MDL2 Assets"},
        {search, "searchPlaceholder", nullptr, "color", "#8b95a1", "#5e6772"},
        {search, "searchHint", nullptr, "color", "#8b95a1", "#5e6772"},
        {search, "searchInput", nullptr, "selectionColor", "#2b4766", "#c9d8ea"},
        {search, "searchInput", nullptr, "selectedTextColor", "#000000", "#ffffff"},
        {typed, "searchClearHover", nullptr, "color", transparent, transparent},
        {typed, "searchClearHover", "searchClear", "color", "#1a222b", "#ebe7de"},
        // A column header: muted until hovered or active.
        {header, "columnName", nullptr, "color", "#8b95a1", "#5e6772"},
        {header, "columnName", "SortableColumnHeader", "color", "#aab4c0", "#465260"},
        {header, "columnName", nullptr, "font.weight", "400", "400"},
        {sorted, "columnName", nullptr, "color", "#aab4c0", "#465260"},
        {sorted, "columnName", nullptr, "font.weight", "600", "600"},
        {sorted, "SortArrow", nullptr, "color", "#aab4c0", "#465260"},
        {sorted, "SortArrow", nullptr, "font.pixelSize", "8", "8"},
        // The close button, the program icon's tile and the list's section heading.
        {"CloseButton {}", nullptr, nullptr, "color", transparent, transparent},
        {"CloseButton {}", nullptr, "CloseButton", "color", "#1a222b", "#ebe7de"},
        {"RowIcon { initial: \"N\" }", "rowIconTile", nullptr, "color", "#222c37", "#e6e1d6"},
        {"RowIcon { initial: \"N\" }", "rowIconTile", nullptr, "radius", "5.6", "5.6"},
        {"ProcessSectionHeader { text: \"Apps · 3\" }", "sectionTitle", nullptr, "color", "#aab4c0", "#465260"},
        {"ProcessSectionHeader { text: \"Apps · 3\" }", "sectionTitle", nullptr, "font.weight", "700", "700"},
        // The hint line above a Monitor tab.
        {"HintLine { text: \"The tiles choose what the graph shows.\" }", nullptr, nullptr, "color", "#8b95a1", "#5e6772"},
        {"HintLine { text: \"The tiles choose what the graph shows.\" }", nullptr, nullptr, "font.pixelSize", "12", "12"},
        // A page's heading block.
        {page_header, "pageTitle", nullptr, "color", "#eceff3", "#18212c"},
        {page_header, "pageTitle", nullptr, "font.pixelSize", "28", "28"},
        {page_header, "pageTitle", nullptr, "font.weight", "600", "600"},
        {page_header, "pageDescription", nullptr, "color", "#aab4c0", "#465260"},
        {page_header, "pageDescription", nullptr, "font.pixelSize", "14", "14"},
        {page_header, "pageSecondLine", nullptr, "color", "#8b95a1", "#5e6772"},
        {page_header, "pageSecondLine", nullptr, "font.pixelSize", "12", "12"},
    };
    // One host for every case; show() rebuilds the control each time.
    Controls c;
    for (const Case& k : cases) {
        // The scheme is set before show(), so each control is built under the scheme it is read
        // in.
        for (const int scheme : {dark, light}) {
            c.scheme(scheme);
            ASSERT_NE(c.show(k.qml), nullptr) << k.qml;
            if (k.hover) {
                // A hover name equal to the control's own objectName means the control itself, for
                // example "TextButton" for a push button; any other name is looked up as a part.
                QQuickItem* over = std::string(k.hover) == c.root->objectName().toStdString() ? c.root : c.part(k.hover);
                ASSERT_NE(over, nullptr) << k.hover;
                c.hover(over);
            }
            QQuickItem* item = c.part(k.part);
            ASSERT_NE(item, nullptr) << k.qml << " " << (k.part ? k.part : "");
            // The message names the QML, the part, whether it was hovered, the property and the
            // scheme, so a failing row among the many can be found.
            EXPECT_EQ(read(item, k.property), scheme == dark ? k.dark : k.light)
                << k.qml << " " << (k.part ? k.part : "") << (k.hover ? " hovered " : " ") << k.property
                << (scheme == dark ? " dark" : " light");
        }
    }
}

TEST(SharedControls, GeometryAndConditionalParts) {
    struct Case {
        const char* qml;
        const char* part;
        int nth;      // which of the parts of that name
        bool exists;  // the rest is read only when it does
        double x, y, width, height;  // inside the control; a negative value is not checked
    };
    // Sidebar variants for the table: plain, with no top group, with the logo, and with an update
    // pill.
    const std::string bars = sidebar().toStdString();
    const std::string no_top = sidebar_without_top().toStdString();
    const std::string logo = sidebar("show_logo: true\n").toStdString();
    const std::string update = sidebar("update_text: \"Update\"\n").toStdString();
    const char* search = "SearchField { width: 280 }";
    const char* typed = "SearchField { width: 280; search_text: \"note\" }";
    // A negative value is left unchecked. In the sidebar, entries are 36 high, 2 apart: 64, 102,
    // then the 40 px caption row at 140 and the next entry at 182. Entry 7 at 182 + 5 × 38 = 372,
    // and the last at 652 ends at 688 = 700 - 12. The knob sits 3 inside its 28 × 16 track. The
    // clear button ends at 276 = 280 - 4, and its 22 px hover circle is centred: (24 - 22) / 2 = 1
    // and (32 - 22) / 2 = 5.
    const Case cases[] = {
        {"TextButton { label: \"Later\"; width: 100 }", "buttonLabel", 0, true, 13, 0, 74, 30},
        {"TextButton { label: \"Later\"; width: 100 }", nullptr, 0, true, -1, -1, 100, 30},
        {"ChipButton { text: \"End\" }", nullptr, 0, true, -1, -1, -1, 30},
        // The tab strip: tabs 26 high, 2 in from the frame; the underline only under the current one.
        {"TabStrip { tabs: [\"Disk\", \"Network\"] }", nullptr, 0, true, -1, -1, -1, 30},
        {"TabStrip { tabs: [\"Disk\", \"Network\"] }", "Tab", 0, true, 2, 2, -1, 26},
        {"TabStrip { tabs: [\"Disk\", \"Network\"] }", "tabUnderline", 0, true, 2, 26, -1, 2},
        {"TabStrip { tabs: [\"Disk\", \"Network\"] }", "tabUnderline", 1, false, 0, 0, 0, 0},
        {"TabStrip { tabs: [\"Disk\", \"Network\"]; current_index: -1 }", "tabUnderline", 0, false, 0, 0, 0, 0},
        {"TabStrip { tabs: [] }", nullptr, 0, true, -1, -1, 4, 4},
        // The sidebar in a window 700 high.
        {bars.c_str(), "navHeader", 0, true, 12, 20, 176, 42},
        {bars.c_str(), "NavEntry", 0, true, 12, 64, 176, 36},
        {bars.c_str(), "NavEntry", 1, true, 12, 102, 176, 36},
        {bars.c_str(), "navCaptionRow", 0, true, 12, 140, 176, 40},
        {bars.c_str(), "navCaption", 0, true, 54, 140, -1, 34},
        {bars.c_str(), "NavEntry", 2, true, 12, 182, 176, 36},
        {bars.c_str(), "NavEntry", 7, true, 12, 372, 176, 36},
        {bars.c_str(), "nerdOut", 0, true, 12, 576, 176, 36},
        {bars.c_str(), "nerdOutTrack", 0, true, 150, 586, 28, 16},
        {bars.c_str(), "nerdOutKnob", 0, true, 153, 589, 10, 10},
        {bars.c_str(), "NavEntry", 8, true, 12, 614, 176, 36},
        {bars.c_str(), "NavEntry", 9, true, 12, 652, 176, 36},
        {bars.c_str(), "navSelectionBar", 0, true, 12, 64, 2, 36},
        {bars.c_str(), "navIcon", 0, true, 26, 64, 16, 36},
        {bars.c_str(), "navLabel", 0, true, 54, 64, 124, 36},
        {bars.c_str(), "navTitleGroup", 0, true, 24, 20, -1, 22},
        {bars.c_str(), "navLogo", 0, false, 0, 0, 0, 0},
        {bars.c_str(), "UpdatePill", 0, false, 0, 0, 0, 0},
        {logo.c_str(), "navLogo", 0, true, 24, 20, 22, 22},
        {logo.c_str(), "navTitleGroup", 0, true, 56, 20, -1, 22},
        {update.c_str(), "updatePillFrame", 0, true, -1, 21, -1, 20},
        {no_top.c_str(), "navCaptionRow", 0, true, 12, 64, 176, 40},
        // The search field: the hint while empty, the clear button while not.
        {search, "searchGlyph", 0, true, 11, 0, -1, 32},
        {search, "searchHint", 0, true, -1, 0, -1, 32},
        {search, "searchPlaceholder", 0, true, -1, 0, -1, 32},
        {search, "searchClear", 0, false, 0, 0, 0, 0},
        {typed, "searchClear", 0, true, 252, 0, 24, 32},
        {typed, "searchClearHover", 0, true, 253, 5, 22, 22},
        {typed, "searchHint", 0, false, 0, 0, 0, 0},
        {typed, "searchPlaceholder", 0, false, 0, 0, 0, 0},
        // Column headers: the chevron only on the sort column.
        {"SortableColumnHeader { name: \"Memory\"; width: 96 }", "SortArrow", 0, false, 0, 0, 0, 0},
        {"SortableColumnHeader { name: \"Memory\"; width: 96; active: true }", "SortArrow", 0, true, -1, 0, -1, 32},
        {"SortableColumnHeader { name: \"Memory\"; width: 96 }", nullptr, 0, true, -1, -1, 96, 32},
        // The section heading's bottom 7 px above its own; the icon's two forms.
        {"ProcessSectionHeader { width: 600; text: \"Apps · 3\" }", nullptr, 0, true, -1, -1, 600, 38},
        {"RowIcon { initial: \"N\" }", "rowIconTile", 0, true, 0, 0, 20, 20},
        {"RowIcon { initial: \"N\" }", "rowIconImage", 0, false, 0, 0, 0, 0},
        {"RowIcon { has_icon: true }", "rowIconImage", 0, true, 0, 0, 20, 20},
        {"RowIcon { has_icon: true }", "rowIconTile", 0, false, 0, 0, 0, 0},
        {"CloseButton {}", nullptr, 0, true, -1, -1, 26, 26},
        // The heading block's lines come and go with their texts.
        {"PageHeader { width: 500; title: \"Rules\" }", "pageDescription", 0, false, 0, 0, 0, 0},
        {"PageHeader { width: 500; title: \"Rules\" }", "pageSecondLine", 0, false, 0, 0, 0, 0},
        {"PageHeader { width: 500; title: \"Rules\"; second_line: \"N\" }", "pageSecondLine", 0, true, 0, -1, 500, -1},
        {"PageHeader { width: 500; title: \"Rules\"; description: \"D\" }", "pageDescription", 0, true, 0, -1, 500, -1},
    };
    Controls c;
    for (const Case& k : cases) {
        ASSERT_NE(c.show(k.qml), nullptr) << k.qml;
        QQuickItem* item = c.part(k.part, k.nth);
        const std::string what = std::string(k.qml).substr(0, 40) + " " + (k.part ? k.part : "") + " " + std::to_string(k.nth);
        // Both presence and absence are checked; an absent part that was expected must come back
        // as nullptr.
        EXPECT_EQ(item != nullptr, k.exists) << what;
        // Geometry is read only for a part that exists and is expected to.
        if (!item || !k.exists) continue;
        const QRectF at = c.place(item);
        const double want[] = {k.x, k.y, k.width, k.height};
        const double got[] = {at.x(), at.y(), at.width(), at.height()};
        // Exact double comparisons, since the expected places are whole or exactly representable
        // numbers.
        for (int i = 0; i < 4; ++i) {
            if (want[i] >= 0) {
                EXPECT_DOUBLE_EQ(got[i], want[i]) << what << " [x y w h] " << i;
            }
        }
    }
}

// Sizes that follow the measured texts.
TEST(SharedControls, WidthsFollowTheirTexts) {
    Controls c;
    // Rounded up, as the controls are expected to size from whole pixels of text.
    auto text_width = [](QQuickItem* text) { return std::ceil(text->implicitWidth()); };
    for (const char* qml : {"TextButton { label: \"Skip this version\" }", "TextButton { label: \"\" }",
                            "ChipButton { text: \"For 5 minutes\" }"}) {
        ASSERT_NE(c.show(qml), nullptr);
        // Label plus 26 holds even for an empty label, which gives a 26 px button.
        EXPECT_EQ(c.root->width(), text_width(c.part("buttonLabel")) + 26) << qml;
    }
    // Tabs: label + 24 each, 2 apart, 2 inside the frame; the current tab's bold label counts.
    ASSERT_NE(c.show("TabStrip { tabs: [\"1 hour\", \"24 hours\", \"7 days\"]; current_index: 1 }"), nullptr);
    // The middle tab is current so its bold label is the one measured, checking that the bolder
    // text widens its tab.
    const std::vector<QQuickItem*> tabs = find_all(c.root, "Tab");
    ASSERT_EQ(tabs.size(), 3u);
    double sum = 0;
    for (QQuickItem* tab : tabs) {
        EXPECT_EQ(tab->width(), text_width(find_child(tab, "tabLabel")) + 24);
        sum += tab->width();
    }
    // Three tabs have two 2 px gaps plus 2 px inside each side of the frame; for example, tabs 60,
    // 70 and 55 wide give 185 + 4 + 4 = 193.
    EXPECT_EQ(c.root->width(), sum + 2 * 2 + 4);
    for (size_t i = 1; i < tabs.size(); ++i) EXPECT_EQ(tabs[i]->x(), tabs[i - 1]->x() + tabs[i - 1]->width() + 2);
    // A wider strip shares the surplus equally.
    const double narrow = tabs[0]->width();
    // 30 px more over three tabs is 10 each.
    c.root->setWidth(c.root->width() + 30);
    c.settle();
    EXPECT_EQ(tabs[0]->width(), narrow + 10);
    // The last tab still ends 2 px inside the frame after the surplus is shared.
    EXPECT_EQ(tabs[2]->x() + tabs[2]->width(), c.root->width() - 2);

    // The pill: its text + 14; it stands 6 right of the title.
    ASSERT_NE(c.show(sidebar("update_text: \"Update\"\n")), nullptr);
    QQuickItem* pill = c.part("UpdatePill");
    QQuickItem* title = c.part("appName");
    ASSERT_TRUE(pill && title);
    // The pill stands 6 px right of the title's right edge, both measured in the sidebar's
    // coordinates.
    EXPECT_EQ(c.place(pill).x(), c.place(title).x() + title->width() + 6);
    // The title is as wide as its text rounded up, so the pill's place follows the name's length.
    EXPECT_EQ(title->width(), text_width(title));

    // The description 4 under the title; a long one wraps, nothing of it cut.
    ASSERT_NE(c.show("PageHeader { width: 300; title: \"Action log\"; description: \"" + QString("Everything Varnoke did. ").repeated(6) + "\" }"), nullptr);
    QQuickItem* page_title = c.part("pageTitle");
    QQuickItem* description = c.part("pageDescription");
    ASSERT_TRUE(page_title && description);
    // The description starts 4 px under the title.
    EXPECT_EQ(c.place(description).y(), page_title->height() + 4);
    // It wraps onto several lines instead of being cut.
    EXPECT_FALSE(description->property("truncated").toBool());
    EXPECT_GT(description->property("lineCount").toInt(), 1);
    // The header's height ends at the description's bottom, so wrapped lines are counted.
    EXPECT_EQ(c.root->height(), c.place(description).y() + description->height());

    // The section heading is upper-cased, accents included, its bottom at 31.
    ASSERT_NE(c.show("ProcessSectionHeader { text: \"Éditeurs · 2\" }"), nullptr);
    QQuickItem* heading = c.part("sectionTitle");
    // Upper-casing covers accented letters: É stays É and the rest are raised.
    EXPECT_EQ(heading->property("text").toString(), QString("ÉDITEURS · 2"));
    EXPECT_EQ(heading->x(), 28);
    // Its bottom at 31 in a 38 px heading leaves 7 below it.
    EXPECT_EQ(heading->y() + heading->height(), 31);
}

// Each control's ring comes by Tab with the control's own corners, and Space or Return act
// as a click does.
namespace {

// The contrast ratio of two colours by their relative luminance, 1 to 21.
double contrast_ratio(const QColor& a, const QColor& b) {
    // Relative luminance of sRGB colours: each channel is linearised, then weighted. Pure white
    // against black gives (1 + 0.05) / (0 + 0.05) = 21, and equal colours give 1.
    const auto luminance = [](const QColor& c) {
        const auto linear = [](double v) { return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
        return 0.2126 * linear(c.redF()) + 0.7152 * linear(c.greenF()) + 0.0722 * linear(c.blueF());
    };
    const double la = luminance(a), lb = luminance(b);
    // The lighter luminance always goes on top, so the order of a and b does not matter.
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

}  // namespace

TEST(SharedControls, FocusRingsAndKeys) {
    // Each case names the control, the part holding the ring area (null for the control), the
    // signal a click sends, the ring's radius, and what stands behind it.
    struct Case {
        const char* qml;
        const char* part;  // the part holding the focus ring area
        const char* signal;
        double radius;
        bool on_sidebar;  // its ring stands on the sidebar's dark background in both schemes
    };
    const std::string bars = sidebar().toStdString();
    const std::string update = sidebar("update_text: \"Update\"\n").toStdString();
    const Case cases[] = {
        {"TextButton { label: \"Later\" }", nullptr, SIGNAL(clicked()), 4, false},
        {"ChipButton { text: \"End\" }", nullptr, SIGNAL(clicked()), 4, false},
        {"TabStrip { tabs: [\"Disk\", \"Network\"] }", "Tab", SIGNAL(tab_chosen(int)), 2, false},
        {"NavEntry { width: 176; label: \"Rules\" }", nullptr, SIGNAL(clicked()), 4, true},
        {bars.c_str(), "nerdOut", SIGNAL(nerd_out_toggle_requested()), 4, true},
        {update.c_str(), "updatePillFrame", SIGNAL(update_clicked()), 4, true},
        {"SortableColumnHeader { name: \"Disk\"; width: 96 }", nullptr, SIGNAL(clicked()), 4, false},
        {"CloseButton {}", nullptr, SIGNAL(clicked()), 4, false},
    };
    Controls c;
    for (const Case& k : cases) {
        ASSERT_NE(c.show(k.qml), nullptr) << k.qml;
        // The spy is on the control even when the ring sits in a part, because the control is what
        // reports the use.
        QSignalSpy spy(c.root, k.signal);
        QQuickItem* holder = c.part(k.part);
        ASSERT_NE(holder, nullptr) << k.qml;
        QQuickItem* area = find_child(holder, "FocusRingArea");
        ASSERT_NE(area, nullptr) << k.qml;
        // A click acts and shows no ring.
        c.click(holder);
        EXPECT_EQ(spy.count(), 1) << k.qml;
        EXPECT_EQ(find_child(area, "focusRing"), nullptr) << k.qml;
        // TabFocusReason stands in for reaching the control by Tab.
        area->forceActiveFocus(Qt::TabFocusReason);
        c.settle();
        QQuickItem* ring = find_child(area, "focusRing");
        ASSERT_NE(ring, nullptr) << k.qml;
        EXPECT_EQ(ring->property("radius").toDouble(), k.radius) << k.qml;
        // The ring covers exactly the part that holds it.
        EXPECT_EQ(ring->width(), holder->width()) << k.qml;
        EXPECT_EQ(ring->height(), holder->height()) << k.qml;
        // A ring a keyboard user can see: at least 3:1 against what it stands on.
        for (const int scheme : {dark, light}) {
            c.scheme(scheme);
            // Rings on the sidebar are measured against the sidebar's background; all others
            // against the window's.
            const QColor behind = k.on_sidebar ? c.holder.theme_data().sidebar_background()
                                               : c.holder.theme_data().window_background();
            // read() gives #rrggbb or #aarrggbb, and QColor parses both, so a translucent ring
            // border is still compared.
            EXPECT_GE(contrast_ratio(QColor(read(ring, "border.color")), behind), 3.0) << k.qml << " " << scheme;
        }
        // Space and Return act while Down does not, so the click plus two keys give 3.
        for (const Qt::Key key : {Qt::Key_Space, Qt::Key_Return, Qt::Key_Down}) QTest::keyClick(c.window, key);
        EXPECT_EQ(spy.count(), 3) << k.qml;
        // Focus goes back to the window so the next control does not start with a key-driven ring
        // state.
        c.window->contentItem()->forceActiveFocus();
    }
}

TEST(SharedControls, WhatAScreenReaderHears) {
    struct Case {
        const char* qml;
        const char* part;
        QAccessible::Role role;
        const char* name;
        int selected;  // -1 not checked, else the selected (tabs) or checked (switches) state
    };
    // With current_page 7, the Monitor entry (page 0) is not the selected one, so its selected
    // state is expected to read 0.
    const std::string bars = sidebar("current_page: 7\n update_text: \"Update\"\n update_description: \"Update on next start\"\n").toStdString();
    const Case cases[] = {
        {"TextButton { label: \"Later\" }", nullptr, QAccessible::Button, "Later", -1},
        {"ChipButton { text: \"End\" }", nullptr, QAccessible::Button, "End", -1},
        {"TabStrip { tabs: [\"Disk\", \"Network\"] }", nullptr, QAccessible::PageTabList, "", -1},
        {"TabStrip { tabs: [\"Disk\", \"Network\"] }", "Tab", QAccessible::PageTab, "Disk", 1},
        {bars.c_str(), nullptr, QAccessible::PageTabList, "Pages", -1},
        {bars.c_str(), "NavEntry", QAccessible::PageTab, "Monitor", 0},
        {bars.c_str(), "appName", QAccessible::StaticText, "Varnoke", -1},
        {bars.c_str(), "nerdOut", QAccessible::CheckBox, "Nerd out", 0},
        {bars.c_str(), "updatePillFrame", QAccessible::Button, "Update on next start", -1},
        {"SearchField {}", "searchInput", QAccessible::EditableText, "", -1},
        {"SearchField {}", "searchPlaceholder", QAccessible::StaticText, "Search", -1},
        {"SearchField {}", "searchHint", QAccessible::StaticText, "Ctrl+F", -1},
        {"SearchField {}", "searchGlyph", QAccessible::StaticText, "\ue721", -1},
        {"SortableColumnHeader { name: \"Memory\" }", nullptr, QAccessible::Button, "Sort by Memory", -1},
        {"ProcessSectionHeader { text: \"Apps · 3\" }", "sectionTitle", QAccessible::StaticText, "APPS · 3", -1},
        {"CloseButton {}", nullptr, QAccessible::Button, "Close", -1},
    };
    Controls c;
    for (const Case& k : cases) {
        ASSERT_NE(c.show(k.qml), nullptr) << k.qml;
        QQuickItem* item = c.part(k.part);
        ASSERT_NE(item, nullptr) << k.qml;
        QAccessibleInterface* face = QAccessible::queryAccessibleInterface(item);
        ASSERT_NE(face, nullptr) << k.qml;
        EXPECT_EQ(face->role(), k.role) << k.qml << " " << (k.part ? k.part : "");
        EXPECT_EQ(face->text(QAccessible::Name), QString::fromUtf8(k.name)) << k.qml << " " << (k.part ? k.part : "");
        // Only cases with a value of 0 or 1 check state; -1 skips it.
        if (k.selected >= 0) {
            const QAccessible::State state = face->state();
            // Switches report through checked, and tabs and entries through selected.
            EXPECT_EQ(k.role == QAccessible::CheckBox ? bool(state.checked) : bool(state.selected), k.selected == 1) << k.qml;
        }
        // Every control a user can press must offer the press action to assistive tools, not just
        // a role and name.
        if (k.role == QAccessible::Button || k.role == QAccessible::PageTab || k.role == QAccessible::CheckBox) {
            ASSERT_NE(face->actionInterface(), nullptr) << k.qml;
            EXPECT_TRUE(face->actionInterface()->actionNames().contains(QAccessibleActionInterface::pressAction())) << k.qml;
        }
    }
}

// A tab is current before its host hears of it; the host's binding outlives the choice.
TEST(SharedControls, TabStripSetsTheIndexBeforeReporting) {
    Controls c;
    // The handler records both the reported index and the strip's current_index at that moment, so
    // matching pairs show the index was set before the signal went out.
    ASSERT_NE(c.show(R"(Item {
        id: host
        property int chosen: 0
        property var seen: []
        width: 400; height: 40
        TabStrip {
            objectName: "strip"
            tabs: ["7 days", "14 days", "30 days"]
            Binding on current_index { value: host.chosen }
            onTab_chosen: (index) => host.seen = host.seen.concat([index, current_index])
        }
    })"),
              nullptr);
    QQuickItem* strip = c.part("strip");
    const std::vector<QQuickItem*> tabs = find_all(strip, "Tab");
    ASSERT_EQ(tabs.size(), 3u);
    c.click(tabs[2]);
    // Clicking the current tab again still reports, adding a second 2, 2 pair.
    c.click(tabs[2]);  // the current tab reports again
    EXPECT_EQ(c.root->property("seen").toList(), (QVariantList{2, 2, 2, 2}));
    EXPECT_EQ(strip->property("current_index").toInt(), 2);
    // The app moves the choice after a click: the strip follows.
    c.root->setProperty("chosen", 1);
    c.settle();
    EXPECT_EQ(strip->property("current_index").toInt(), 1);
    // The underline moves with the current tab.
    EXPECT_NE(find_child(tabs[1], "tabUnderline"), nullptr);
    EXPECT_EQ(find_child(tabs[2], "tabUnderline"), nullptr);
}

// The sidebar only reports: the host's current page and Nerd out state move its looks.
TEST(SharedControls, SidebarReportsAndFollowsItsHost) {
    Controls c;
    ASSERT_NE(c.show(sidebar()), nullptr);
    QSignalSpy chosen(c.root, SIGNAL(page_chosen(int)));
    QSignalSpy nerd(c.root, SIGNAL(nerd_out_toggle_requested()));
    auto selected = [&] {
        QStringList out;
        for (QQuickItem* entry : find_all(c.root, "NavEntry"))
            if (entry->property("selected").toBool()) out << entry->property("label").toString();
        return out;
    };
    EXPECT_EQ(selected(), QStringList{"Monitor"});
    // Entry 2 is the Windows entry for page 5. The click reports 5 but the selection does not move
    // until the host sets current_page.
    c.click(c.part("NavEntry", 2));
    ASSERT_EQ(chosen.count(), 1);
    EXPECT_EQ(chosen.front().front().toInt(), 5);
    EXPECT_EQ(selected(), QStringList{"Monitor"});
    c.root->setProperty("current_page", 5);
    c.settle();
    EXPECT_EQ(selected(), QStringList{"Windows"});
    // A page that no entry has leaves none selected.
    c.root->setProperty("current_page", 13);
    c.settle();
    EXPECT_EQ(selected(), QStringList{});

    QQuickItem* knob = c.part("nerdOutKnob");
    // The click only reports; the knob stays off until the host sets nerd_out_on.
    c.click(c.part("nerdOut"));
    EXPECT_EQ(nerd.count(), 1);
    EXPECT_EQ(knob->x(), 3);
    c.root->setProperty("nerd_out_on", true);
    c.settle();
    // Off at 3 and on at 15: the 28 px track less the 10 px knob less 3 = 15.
    EXPECT_EQ(knob->x(), 15);

    // The bottom block stays against the bottom edge of a taller window.
    c.root->setHeight(900);
    c.settle();
    const std::vector<QQuickItem*> entries = find_all(c.root, "NavEntry");
    // The last entry ends 12 px above the bottom, so the bottom group follows the height rather
    // than staying where a 700 px window put it.
    EXPECT_EQ(c.place(entries.back()).bottom(), 900 - 12);
}

// The search field reports every edit and its clear button; the host writes the text back.
TEST(SharedControls, SearchFieldReportsEditsAndClears) {
    Controls c;
    ASSERT_NE(c.show(R"(SearchField {
        property var heard: []
        onSearch_changed: (text) => heard = heard.concat([text])
    })"),
              nullptr);
    QQuickItem* input = c.part("searchInput");
    // A click in the input gives it focus, and the frame's border turns accent-coloured.
    c.click(input);
    EXPECT_TRUE(input->hasActiveFocus());
    EXPECT_EQ(c.root->property("border").value<QObject*>()->property("color").value<QColor>(),
              c.holder.theme_data().accent());
    // The placeholder stays until the first character; the hint shows while empty, focused or not.
    EXPECT_NE(c.part("searchPlaceholder"), nullptr);
    EXPECT_NE(c.part("searchHint"), nullptr);
    // Every keystroke is reported with the whole text so far, not just the new character.
    for (const char key : {'a', 'b', 'c'}) QTest::keyClick(c.window, key);
    c.settle();
    EXPECT_EQ(c.root->property("heard").toStringList(), (QStringList{"a", "ab", "abc"}));
    // Return adds no report, and the hint goes once text is present.
    QTest::keyClick(c.window, Qt::Key_Return);
    EXPECT_EQ(c.root->property("heard").toStringList().size(), 3);
    EXPECT_EQ(c.part("searchHint"), nullptr);

    // Focus is moved away first, so the clear button can be seen handing focus back to the input.
    c.window->contentItem()->forceActiveFocus();
    c.settle();
    c.click(c.part("searchClear"));
    // Clearing reports the empty text, empties the input, and brings back the hint in place of the
    // clear button.
    EXPECT_EQ(c.root->property("heard").toStringList(), (QStringList{"a", "ab", "abc", ""}));
    EXPECT_EQ(input->property("text").toString(), "");
    EXPECT_TRUE(input->hasActiveFocus());
    EXPECT_NE(c.part("searchHint"), nullptr);
    EXPECT_EQ(c.part("searchClear"), nullptr);

    // A screen reader setting the text is reported as an edit; the host writing it back is not.
    QAccessibleInterface* face = QAccessible::queryAccessibleInterface(input);
    ASSERT_NE(face, nullptr);
    // A text set through the accessibility interface is reported like a typed edit.
    face->setText(QAccessible::Value, "note");
    c.settle();
    EXPECT_EQ(c.root->property("heard").toStringList().back(), "note");
    c.root->setProperty("search_text", "note");
    c.root->setProperty("search_text", "word");
    c.settle();
    // The host's two writes add no reports, leaving the four typed or cleared texts plus "note",
    // yet the input shows the last written text.
    EXPECT_EQ(c.root->property("heard").toStringList().size(), 5);
    EXPECT_EQ(input->property("text").toString(), "word");
}

// The chevron stands on the name's inner side, 5 apart, and the run is flush with its edge.
TEST(SharedControls, ColumnHeaderChevronOnTheInnerSide) {
    struct Case {
        bool align_end;
        bool descending;
        const char* glyph;
    };
    Controls c;
    // The glyph follows descending only: both ascending cases expect the same chevron.
    for (const Case& k : {Case{true, true, "\ue70d"}, Case{true, false, "\ue70e"}, Case{false, false, "\ue70e"}}) {
        ASSERT_NE(c.show(QString("SortableColumnHeader { name: \"Memory\"; width: 200; active: true; align_end: %1; descending: %2 }")
                             .arg(k.align_end ? "true" : "false")
                             .arg(k.descending ? "true" : "false")),
                  nullptr);
        QQuickItem* name = c.part("columnName");
        QQuickItem* arrow = c.part("SortArrow");
        ASSERT_TRUE(name && arrow);
        EXPECT_EQ(arrow->property("text").toString(), QString::fromUtf8(k.glyph));
        const QRectF n = c.place(name);
        const QRectF a = c.place(arrow);
        // End-aligned, the chevron sits 5 px left of the name, and the name ends at the header's
        // right edge, 200. Start-aligned, the name starts at 0 with the chevron 5 px to its right.
        if (k.align_end) {
            EXPECT_EQ(a.right() + 5, n.left());
            EXPECT_EQ(n.right(), 200);
        } else {
            EXPECT_EQ(n.left(), 0);
            EXPECT_EQ(n.right() + 5, a.left());
        }
        // The header asks for the name rounded up, the 5 px gap and the chevron, whichever side
        // the chevron is on.
        EXPECT_EQ(c.root->implicitWidth(), std::ceil(name->implicitWidth()) + 5 + a.width());
    }
}

}  // namespace
