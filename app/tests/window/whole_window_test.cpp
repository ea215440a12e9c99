// The whole window as the program starts it, fed with live-looking samples: every page and
// Monitor tab walked with Tab and Shift+Tab, the window keys from every page, what a screen
// reader hears of every page in both colour schemes with and without Nerd out, and no Qt
// warning on the way.
#include <QAccessibleInterface>
#include <QImage>
#include <QCoreApplication>
#include <QQmlApplicationEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include <fmt/format.h>

#include <set>

#include "../../../engine/tests/scratch_folder.h"
#include "accessibility_tree.h"
#include "qt_test_support.h"
#include "synthetic_samples.h"
#include "cards/cards.h"
#include "window/app_life.h"
#include "window/color_scheme_data.h"
#include "window/expert_view_data.h"
#include "window/history_view.h"
#include "window/main_window.h"
#include "window/settings_glue.h"
#include "window/system_info_view.h"
#include "window/traffic_view.h"
#include "window/ui_globals_holder.h"
#include "window/view.h"
#include "window/window_setup.h"

namespace {

struct PageCase {
    int page;
    const char* name;
};

// Every page in the sidebar's order, the Monitor block as its four tabs.
const PageCase all_pages[] = {
    {0, "Processes"}, {12, "Now"},      {1, "History"},         {2, "Disk and network"}, {3, "Rules"},
    {4, "Action log"}, {5, "Windows"}, {6, "Startup"},         {7, "System info"},      {8, "Locked files"},
    {9, "Report"},     {10, "Settings"}, {11, "About"},
};

// The window, the app state and the page glue as the program joins them, over a data folder
// of the test's own; samples come from the test instead of the sampler thread.
struct WholeWindow {
    ScratchFolder folder;
    UiGlobalsHolder holder;
    QQmlApplicationEngine engine;
    QQuickWindow* window = nullptr;
    UiThread ui;
    int step = 0;

    WholeWindow() {
        window = start_main_window(engine, holder, StartOptions{});
        if (!window) return;
        std::unique_ptr<View> view = start_view(holder, {}, folder.file("data"), load_card_library(), nullptr, 7, std::nullopt);
        view->run_later = [this](std::function<void(View&)> f, uint32_t ms) {
            QTimer::singleShot(static_cast<int>(ms), [this, f = std::move(f)] { ui.post_to_ui(f); });
        };
        ui.set_view(std::move(view));
        connect_pages(ui, holder);
        ui.open_posting();
        window->resize(1200, 800);
        window->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(window));
        feed(3);
    }
    ~WholeWindow() {
        ui.close_posting();
        ui.with_view([](View& view) {
            stop_update_workers(view);
            join_hardware_readers(view);
            stop_traffic_trace(view);
        });
        ui.run_leftovers();
        ui.with_view(close_history_recorder);
    }

    MainWindow& main() { return holder.main_window(); }
    void settle(int ms = 20) {
        QCoreApplication::processEvents();
        QTest::qWait(ms);
    }
    void feed(int samples) {
        for (int i = 0; i < samples; ++i) {
            ui.with_view([&](View& view) { apply_sample(view, synthetic_sample(step)); });
            ++step;
            settle(5);
        }
        settle();
    }
    // As the shell changes the page: the page first, then the app is told.
    void show(int page) {
        main().set_current_page(page);
        emit main().page_changed(page);
        settle(60);
        feed(2);
    }
    void set_nerd_out(bool on) {
        if (holder.expert_view_data().nerd_out() != on) emit main().toggle_nerd_out();
        settle(60);
    }
    void set_dark(bool dark) {
        holder.color_scheme_data().set_color_scheme(dark ? 1 : 2);
        settle();
    }
};

// Where an item is drawn, in window coordinates.
QRectF scene_rect(const QQuickItem* item) { return item->mapRectToScene(QRectF(0, 0, item->width(), item->height())); }

// An item as the focus chain lists it: the accessible name of it or its nearest named
// ancestor, and its object name.
QString describe(QQuickItem* item) {
    QString name;
    for (QQuickItem* at = item; at && name.isEmpty(); at = at->parentItem()) {
        if (QAccessibleInterface* element = QAccessible::queryAccessibleInterface(at))
            name = element->text(QAccessible::Name);
    }
    return name + " [" + item->objectName() + "]";
}

// Every item Tab may stop at: shown, enabled, taking focus by Tab, of some size.
void tab_stops(QQuickItem* item, std::vector<QQuickItem*>& stops) {
    if (!item->isVisible() || !item->isEnabled()) return;
    if (item->activeFocusOnTab() && item->width() > 0 && item->height() > 0) stops.push_back(item);
    for (QQuickItem* child : item->childItems()) tab_stops(child, stops);
}

// Presses key until the focus comes back to where it started; the items passed, in order.
std::vector<QQuickItem*> walk_focus(WholeWindow& w, Qt::KeyboardModifiers modifiers) {
    std::vector<QQuickItem*> chain;
    QQuickItem* first = nullptr;
    for (int i = 0; i < 600; ++i) {
        QTest::keyClick(w.window, Qt::Key_Tab, modifiers);
        QQuickItem* now = w.window->activeFocusItem();
        if (!now || now == first) break;
        if (!first) first = now;
        chain.push_back(now);
    }
    return chain;
}

// Whether the focused item shows that it has the focus: its place (with a ring's margin) looks
// different from the same place without the focus.
bool focus_shown(QQuickWindow& window, QQuickItem* item, const QImage& unfocused) {
    QRect shown = unfocused.rect();
    for (QQuickItem* at = item->parentItem(); at; at = at->parentItem())
        if (at->clip()) shown &= scene_rect(at).toAlignedRect();
    const QRect own = scene_rect(item).toAlignedRect();
    if ((own & shown).isEmpty()) return true;  // scrolled out of sight: nothing to see
    const QRect place = own.adjusted(-4, -4, 4, 4) & shown;
    const QImage focused = window.grabWindow();
    for (int y = place.top(); y <= place.bottom(); ++y)
        for (int x = place.left(); x <= place.right(); ++x)
            if (focused.pixel(x, y) != unfocused.pixel(x, y)) return true;
    return false;
}

bool in_chain(const std::set<QQuickItem*>& chain, QQuickItem* item) {
    if (chain.count(item)) return true;
    for (QQuickItem* child : item->childItems())
        if (child->isVisible() && in_chain(chain, child)) return true;
    return false;
}

// The item behind every element a screen reader can press, toggle or pick on the shown page.
void pressable_items(QAccessibleInterface* element, std::vector<std::pair<QQuickItem*, QString>>& items) {
    if (!element || !element->isValid() || element->state().invisible) return;
    const QAccessible::Role role = element->role();
    const bool pressable = role == QAccessible::Button || role == QAccessible::CheckBox ||
                           role == QAccessible::RadioButton || role == QAccessible::PageTab ||
                           role == QAccessible::ComboBox;
    if (auto* item = qobject_cast<QQuickItem*>(element->object());
        pressable && item && item->isVisible() && item->isEnabled())
        items.emplace_back(item, role_word(role) + " " + element->text(QAccessible::Name));
    for (int i = 0; i < element->childCount(); ++i) pressable_items(element->child(i), items);
}

TEST(WholeWindow, TabAndShiftTabWalkEveryPageInReadingOrder) {
    take_qt_warnings();
    WholeWindow w;
    ASSERT_NE(w.window, nullptr);
    QAccessible::setActive(true);
    for (const PageCase& page : all_pages) {
        SCOPED_TRACE(page.name);
        w.show(page.page);
        ASSERT_EQ(w.main().current_page(), page.page);
        // Escape, with nothing to back out of, leaves the focus with the window's key scope.
        QTest::keyClick(w.window, Qt::Key_Escape);
        w.settle();

        const std::vector<QQuickItem*> forward = walk_focus(w, Qt::NoModifier);
        QStringList listed;
        for (QQuickItem* item : forward) listed.append(describe(item));
        SCOPED_TRACE(listed.join("\n").toStdString());
        ASSERT_FALSE(forward.empty());
        const std::set<QQuickItem*> chain(forward.begin(), forward.end());
        // Each control once per round, and the round closes: no trap.
        EXPECT_EQ(chain.size(), forward.size());
        EXPECT_EQ(w.main().current_page(), page.page) << "Tab changed the page";

        // Each control shows the focus while it has it.
        for (QQuickItem* item : forward) {
            QTest::keyClick(w.window, Qt::Key_Escape);
            w.settle(0);
            const QImage unfocused = w.window->grabWindow();
            item->forceActiveFocus(Qt::TabFocusReason);
            w.settle(0);
            const QRectF place = scene_rect(item);
            EXPECT_TRUE(focus_shown(*w.window, item, unfocused))
                << "no focus shown on " << describe(item).toStdString() << " at " << place.x() << "," << place.y()
                << " " << place.width() << "x" << place.height();
        }

        // Every control of the window that Tab may stop at is on the round.
        std::vector<QQuickItem*> stops;
        tab_stops(w.window->contentItem(), stops);
        for (QQuickItem* stop : stops) EXPECT_TRUE(chain.count(stop)) << "skipped: " << describe(stop).toStdString();

        // Every element a screen reader can press has a control the keyboard reaches.
        std::vector<std::pair<QQuickItem*, QString>> pressable;
        pressable_items(QAccessible::queryAccessibleInterface(w.window), pressable);
        for (const auto& [item, label] : pressable)
            EXPECT_TRUE(in_chain(chain, item)) << "no keyboard path to " << label.toStdString();

        // Reading order: the sidebar first, then the page from top to bottom; a control may sit
        // beside the one before it, never wholly above it in the same column.
        bool in_content = false;
        for (size_t i = 1; i < forward.size(); ++i) {
            const QRectF before = scene_rect(forward[i - 1]);
            const QRectF now = scene_rect(forward[i]);
            if (now.left() >= 196) {
                in_content = true;
            } else {
                EXPECT_FALSE(in_content) << "back in the sidebar at " << describe(forward[i]).toStdString();
            }
            // Rows scrolled out of the window are read once scrolled in.
            const QRectF shown(0, 0, w.window->width(), w.window->height());
            const bool beside = now.left() >= before.right() - 1 || now.right() <= before.left() + 1;
            if (!beside && shown.intersects(before) && shown.intersects(now)) {
                EXPECT_GE(now.bottom(), before.top())
                    << describe(forward[i]).toStdString() << " above " << describe(forward[i - 1]).toStdString();
            }
        }

        // Shift+Tab walks the same round back.
        QTest::keyClick(w.window, Qt::Key_Escape);
        w.settle();
        std::vector<QQuickItem*> backward = walk_focus(w, Qt::ShiftModifier);
        std::reverse(backward.begin(), backward.end());
        EXPECT_EQ(std::set<QQuickItem*>(backward.begin(), backward.end()), chain);
        if (backward.size() == forward.size()) {
            // The backward round starts at the last control, the forward one at the first.
            std::rotate(backward.begin(), std::find(backward.begin(), backward.end(), forward.front()), backward.end());
            EXPECT_EQ(backward, forward);
        }
    }
    EXPECT_EQ(take_qt_warnings(), QStringList{});
}

TEST(WholeWindow, CtrlFAndEscapeWorkFromEveryPage) {
    WholeWindow w;
    ASSERT_NE(w.window, nullptr);
    for (const PageCase& page : all_pages) {
        SCOPED_TRACE(page.name);
        for (const Qt::KeyboardModifiers modifiers : {Qt::KeyboardModifiers(Qt::ControlModifier),
                                                       Qt::KeyboardModifiers(Qt::ControlModifier | Qt::ShiftModifier)}) {
            w.show(page.page);
            QTest::keyClick(w.window, Qt::Key_F, modifiers);
            w.settle();
            EXPECT_EQ(w.main().current_page(), 0);
            ASSERT_NE(w.window->activeFocusItem(), nullptr);
            EXPECT_EQ(w.window->activeFocusItem()->objectName(), "searchInput");
        }

        // Escape backs out one step at a time, from whatever page shows: the search text, the
        // selection, then the focus.
        for (const char key : std::string("program 0001")) QTest::keyClick(w.window, key);
        w.settle();
        EXPECT_EQ(w.main().search_text(), "program 0001");
        emit w.main().line_selected("line0001", 0);
        w.settle();
        w.show(page.page);
        EXPECT_TRUE(w.main().has_selection());
        QTest::keyClick(w.window, Qt::Key_Escape, Qt::ShiftModifier);
        w.settle();
        EXPECT_EQ(w.main().search_text(), "");
        EXPECT_TRUE(w.main().has_selection());
        EXPECT_EQ(w.main().current_page(), page.page);
        QTest::keyClick(w.window, Qt::Key_Escape, Qt::ControlModifier);
        w.settle();
        EXPECT_FALSE(w.main().has_selection());
        QTest::keyClick(w.window, Qt::Key_Escape);
        w.settle();
        ASSERT_NE(w.window->activeFocusItem(), nullptr);
        EXPECT_EQ(w.window->activeFocusItem()->objectName(), "keyScope");
        QTest::keyClick(w.window, Qt::Key_Escape);
        w.settle();
        EXPECT_EQ(w.window->activeFocusItem()->objectName(), "keyScope");
        EXPECT_EQ(w.main().current_page(), page.page);
    }
}

// The roles that a screen reader announces by name. Lists and tab strips are named where the
// window names them (the pages, the programs) and announced by their items elsewhere.
bool needs_name(QAccessible::Role role) {
    switch (role) {
        case QAccessible::Button:
        case QAccessible::CheckBox:
        case QAccessible::RadioButton:
        case QAccessible::ComboBox:
        case QAccessible::PageTab:
        case QAccessible::ListItem:
        case QAccessible::EditableText:
        case QAccessible::StaticText:
        case QAccessible::Heading:
        case QAccessible::ColumnHeader:
        case QAccessible::Link:
            return true;
        default:
            return false;
    }
}

TEST(WholeWindow, EveryAnnouncedElementOfEveryPageHasAName) {
    SKIP_UNDER_WINE("with Wine's fonts, a startup entry's name line (StartupEntryBody) reports a binding loop, "
                    "which this test counts as a warning");
    take_qt_warnings();
    WholeWindow w;
    ASSERT_NE(w.window, nullptr);
    for (const bool dark : {false, true}) {
        w.set_dark(dark);
        for (const bool nerd_out : {false, true}) {
            w.set_nerd_out(nerd_out);
            for (const PageCase& page : all_pages) {
                SCOPED_TRACE(fmt::format("{}, {}, Nerd out {}", page.name, dark ? "dark" : "light", nerd_out ? "on" : "off"));
                w.show(page.page);
                const std::vector<AccessibleNode> tree = accessible_tree(*w.window);
                int pressable = 0;
                for (const AccessibleNode& node : tree) {
                    if (node.states.contains("invisible")) continue;
                    if (needs_name(node.role)) {
                        EXPECT_FALSE(node.name.trimmed().isEmpty()) << "a " << role_word(node.role).toStdString()
                                                                    << " without a name [" << node.object_name.toStdString() << "]";
                    }
                    // Beside those, only lists, tab strips, pictures and the scroll views' own parts.
                    EXPECT_TRUE(needs_name(node.role) || node.role == QAccessible::List ||
                                node.role == QAccessible::PageTabList || node.role == QAccessible::Graphic || node.depth == 0 ||
                                node.role == QAccessible::ScrollBar || node.role == QAccessible::Pane)
                        << role_word(node.role).toStdString() << " " << node.name.toStdString();
                    if (!node.actions.isEmpty()) ++pressable;
                }
                // The sidebar's pages at least.
                EXPECT_GE(pressable, 10);
                EXPECT_NE(find_accessible(tree, QAccessible::PageTabList, "Pages"), nullptr);
                if (page.page == 0) {
                    EXPECT_NE(find_accessible(tree, QAccessible::List, "Programs"), nullptr);
                }
                // Nerd out's switch says whether it is on.
                const AccessibleNode* nerd = find_accessible(tree, QAccessible::CheckBox, "Nerd out");
                ASSERT_NE(nerd, nullptr);
                EXPECT_EQ(nerd->states.contains("checked"), nerd_out);
            }
        }
    }
    EXPECT_EQ(take_qt_warnings(), QStringList{});
}

TEST(WholeWindow, LiveSamplesOnEveryPageAndTabLogNoWarning) {
    SKIP_UNDER_WINE("with Wine's fonts, a startup entry's name line (StartupEntryBody) reports a binding loop, "
                    "which this test counts as a warning");
    take_qt_warnings();
    WholeWindow w;
    ASSERT_NE(w.window, nullptr);
    // Samples come faster than once a second: every page sees a stream of them, twice round.
    for (int round = 0; round < 2; ++round) {
        for (const PageCase& page : all_pages) {
            w.show(page.page);
            w.feed(6);
            w.set_nerd_out(round == 1);
        }
    }
    w.set_nerd_out(false);
    const QStringList warnings = take_qt_warnings();
    EXPECT_EQ(warnings, QStringList{});
}

}  // namespace
