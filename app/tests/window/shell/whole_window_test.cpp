// The whole window as the program starts it, fed with live-looking samples: every page and
// Monitor tab walked with Tab and Shift+Tab, the window keys from every page, what a screen
// reader hears of every page in both colour schemes with and without Nerd out, and no Qt
// warning on the way.
// Kept whole, though long: the walks share one window fixture and its samples.
#include <QAccessibleInterface>
#include <QImage>
#include <QPointer>
#include <QCoreApplication>
#include <QQmlApplicationEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QRegularExpression>
#include <QSet>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include <fmt/format.h>

#include <cmath>
#include <functional>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>

#include "../../../engine/tests/scratch_folder.h"
#include "accessibility_tree.h"
#include "actions/carry_out.h"
#include "actions/log.h"
#include "base/times.h"
#include "cards/cards.h"
#include "history/files.h"
#include "page_data.h"
#include "qt_test_support.h"
#include "synthetic_hardware.h"
#include "sample_lines.h"
#include "synthetic_samples.h"
#include "sys/clock.h"
#include "sys/process_list.h"
#include "sys/system.h"
#include "window/shell/navigation.h"
#include "window/acting/action_glue.h"
#include "window/disk_and_network/traffic_glue.h"
#include "window/expert/expert_glue.h"
#include "window/expert/expert_view_data.h"
#include "window/history/history_glue.h"
#include "window/processes/process_list.h"
#include "window/settings/settings_glue.h"
#include "window/settings/settings_page_data.h"
#include "window/shared/color_scheme_data.h"
#include "window/shared/main_window.h"
#include "window/shell/app_life.h"
#include "window/shell/tray_icon.h"
#include "window/shell/ui_globals_holder.h"
#include "window/shared/ui_thread.h"
#include "window/shell/view.h"
#include "window/shell/window_setup.h"
#include "window/system_info/summary_page_data.h"
#include "window/system_info/system_info_glue.h"
#include "window_glue_stop.h"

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

// The window, the app state, the page glue and the close as the program joins them, over a
// data folder of the test's own; samples come from the test instead of the sampler thread.
// with_tray gives it the notification-area icon as the program does (offscreen none); without,
// it counts as having one. (Wine's shell, headless, would hold each change of an icon.)
struct WholeWindow {
    ScratchFolder folder;
    UiGlobalsHolder holder;
    QQmlApplicationEngine engine;
    QQuickWindow* window = nullptr;
    UiThread ui;
    int step = 0;
    bool quit_asked = false;
    std::function<SampleMessage(int step)> sample_source;

    // source: what each tick gives (synthetic_sample when none); prepare: changes to the app
    // state before the window is connected.
    explicit WholeWindow(const std::vector<std::string>& args = {}, bool with_tray = false,
                         std::function<SampleMessage(int step)> source = {},
                         const std::function<void(View&)>& prepare = {})
        : sample_source(source ? std::move(source) : [](int at) { return synthetic_sample(at); }) {
        const StartOptions options = read_start_options(args);
        window = start_main_window(engine, holder, options);
        if (!window) return;
        std::unique_ptr<View> view =
            start_view(holder, args, folder.file("data"), load_card_library(), nullptr, 7, std::nullopt);
        if (with_tray) give_tray(*view, ui, options);
        view->quit = [this] { quit_asked = true; };
        view->system_info.reader_env = synthetic_hardware_env;
        view->run_later = [this](std::function<void(View&)> f, uint32_t ms) {
            QTimer::singleShot(static_cast<int>(ms), [this, f = std::move(f)] { ui.post_to_ui(f); });
        };
        if (prepare) prepare(*view);
        ui.set_view(std::move(view));
        connect_pages(ui, holder);
        ui.open_posting();
        install_close_filter(ui, *window);
        window->resize(1200, 800);
        window->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(window, 120'000));
        feed(3);
    }
    ~WholeWindow() {
        stop_window_glue(ui);
    }

    MainWindow& main() { return holder.main_window(); }
    void settle(int ms = 20) {
        QCoreApplication::processEvents();
        QTest::qWait(ms);
    }
    void feed(int samples) {
        for (int i = 0; i < samples; ++i) {
            ui.with_view([&](View& view) { apply_sample(view, sample_source(step)); });
            ++step;
            settle(5);
        }
        settle();
    }
    // As the shell changes the page: the page first, then the app is told. The page is looked
    // at once what it reads in the background has arrived, however slow the machine.
    void show(int page) {
        main().set_current_page(page);
        emit main().page_changed(page);
        settle(60);
        feed(2);
        const bool arrived = QTest::qWaitFor(
            [&] {
                bool done = false;
                ui.with_view([&](View& view) { done = page_data_arrived(view, static_cast<PageId>(page)); });
                return done;
            },
            120'000);
        EXPECT_TRUE(arrived) << "page " << page << " did not get its data";
        settle(60);
        window->grabWindow();  // lays the page out as its next frame would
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
                    // The search box's input is announced by its text, with "Search" beside it.
                    const bool unnamed_search = node.role == QAccessible::EditableText && node.object_name == "searchInput";
                    if (needs_name(node.role) && !unnamed_search) {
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
                // A button or switch on every row of a list says which row it acts on. The
                // sidebar's "Nerd out" and the Settings page's switch are one setting.
                EXPECT_EQ(repeated_control_names(tree), page.page == 10 ? QStringList{"Nerd out"} : QStringList{});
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

// What a page draws that a reader must tell apart: the inked part of every text and the box of
// every control, in window coordinates and cut to the part not clipped away.
struct Drawn {
    QQuickItem* item;
    QRectF rect;
    bool control;
};

void drawn_items(QQuickItem* item, QRectF shown, std::vector<Drawn>& found) {
    if (!item->isVisible() || item->opacity() <= 0) return;
    const QRectF box = scene_rect(item);
    if (item->clip()) shown &= box;
    if (shown.isEmpty()) return;
    const bool text = item->inherits("QQuickText") && !item->property("text").toString().trimmed().isEmpty();
    const bool control = item->activeFocusOnTab() || item->inherits("QQuickTextInput");
    if (text || control) {
        // A text's own bounding rectangle is where its lines are drawn, wherever its box is.
        const QRectF rect = (text ? item->mapRectToScene(item->boundingRect()) : box) & shown;
        if (!rect.isEmpty()) found.push_back({item, rect, control});
    }
    for (QQuickItem* child : item->childItems()) drawn_items(child, shown, found);
}

bool inside(const QQuickItem* item, const QQuickItem* ancestor) {
    for (const QQuickItem* at = item; at; at = at->parentItem())
        if (at == ancestor) return true;
    return false;
}

// Every pair of drawn texts and controls that cover each other by more than a pixel's rounding;
// a text wholly inside a control is its label, hint or placeholder.
QStringList overlaps(QQuickWindow& window) {
    std::vector<Drawn> found;
    drawn_items(window.contentItem(), QRectF(0, 0, window.width(), window.height()), found);
    QStringList faults;
    for (size_t i = 0; i < found.size(); ++i) {
        for (size_t j = i + 1; j < found.size(); ++j) {
            const Drawn& a = found[i];
            const Drawn& b = found[j];
            if (inside(a.item, b.item) || inside(b.item, a.item)) continue;
            if ((a.control && !b.control && a.rect.adjusted(-1, -1, 1, 1).contains(b.rect)) ||
                (b.control && !a.control && b.rect.adjusted(-1, -1, 1, 1).contains(a.rect)))
                continue;
            const QRectF both = a.rect & b.rect;
            if (both.width() <= 1.5 || both.height() <= 1.5) continue;
            const auto where = [](const QRectF& r) { return fmt::format("{},{} {}x{}", r.x(), r.y(), r.width(), r.height()); };
            faults.append(QString::fromStdString(fmt::format("{} at {} over {} at {}", describe(a.item).toStdString(), where(a.rect),
                                                             describe(b.item).toStdString(), where(b.rect))));
        }
    }
    return faults;
}

// The shown items of that object name.
std::vector<QQuickItem*> shown_items(QQuickItem* from, const char* object_name) {
    std::vector<QQuickItem*> found;
    if (!from->isVisible()) return found;
    if (from->objectName() == QLatin1String(object_name)) found.push_back(from);
    for (QQuickItem* child : from->childItems())
        for (QQuickItem* item : shown_items(child, object_name)) found.push_back(item);
    return found;
}

// Whether the System info page lists the parts, once the hardware has been read.
bool parts_listed(WholeWindow& w) {
    const bool listed =
        QTest::qWaitFor([&] { return w.holder.summary_page_data().part_list_model()->rowCount() > 0; }, 120'000);
    w.settle(60);
    return listed;
}

// The keys of the System info page's part list, the summary first.
std::vector<QString> part_keys(WholeWindow& w) {
    std::vector<QString> keys{QStringLiteral("summary")};
    QAbstractItemModel* parts = w.holder.summary_page_data().part_list_model();
    const int key_role = parts->roleNames().key("key", -1);
    for (int row = 0; row < parts->rowCount(); ++row) {
        const QString key = parts->data(parts->index(row, 0), key_role).toString();
        if (key != keys.front()) keys.push_back(key);
    }
    return keys;
}

TEST(WholeWindow, NoTwoTextsOrControlsOverlapOnAnyPageTabOrPart) {
    WholeWindow w;
    ASSERT_NE(w.window, nullptr);
    // Short enough that the pages scroll with Nerd out on, as on a small screen.
    w.window->resize(1000, 700);
    for (const bool nerd_out : {false, true}) {
        w.set_nerd_out(nerd_out);
        for (const PageCase& page : all_pages) {
            w.show(page.page);
            std::vector<QString> parts{QString()};
            if (page.page == 7) {
                ASSERT_TRUE(parts_listed(w));
                parts = part_keys(w);
                ASSERT_GT(parts.size(), 5u);
            }
            for (const QString& part : parts) {
                SCOPED_TRACE(fmt::format("{} {}, Nerd out {}", page.name, part.toStdString(), nerd_out ? "on" : "off"));
                if (!part.isEmpty()) {
                    w.holder.summary_page_data().set_section(part);
                    emit w.holder.summary_page_data().section_chosen(part);
                    w.feed(2);
                    w.window->grabWindow();  // lays the part out as its next frame would
                }
                // With Nerd out on, the shown page ends where the expert view begins.
                for (QQuickItem* expert : shown_items(w.window->contentItem(), "ExpertViewHost")) {
                    for (QQuickItem* block : expert->parentItem()->childItems()) {
                        if (block != expert && block->isVisible() && block->height() > 0) {
                            EXPECT_LE(block->y() + block->height(), expert->y()) << describe(block).toStdString();
                        }
                    }
                }
                const QStringList faults = overlaps(*w.window);
                EXPECT_TRUE(faults.isEmpty()) << faults.join("\n").toStdString();
                // A legend cuts a name only when its whole row lacks the room.
                for (QQuickItem* chip : shown_items(w.window->contentItem(), "LegendChip")) {
                    for (QQuickItem* text : chip->childItems())
                        EXPECT_FALSE(text->property("truncated").toBool()) << text->property("text").toString().toStdString();
                }
            }
        }
    }
}

#ifndef _WIN32
// A tick as Linux gives it: no line of Windows' own, this test's own process as a line whose
// Nerd out pane shows what the system's reading of it gave, and a program stopped from outside
// (a stop signal) with its program file.
SampleMessage linux_sample(int step, ProcessListBuffer& buffer) {
    SampleMessage message = synthetic_sample(step);
    for (AppGroup& line : message.snapshot.apps)
        if (line.kind == AppKind::Windows) line.kind = AppKind::Background;
    const uint32_t own = current_process_id();
    message.snapshot.apps.push_back(
        sample_line("own", "App tests", AppKind::Background, {sample_process("app_tests", own)}));
    ProcessInfo stopped = sample_process("stopped-tool", 4242, 0, 3u << 20);
    stopped.suspended = true;
    auto facts = std::make_shared<ProcessFacts>();
    facts->image_path = "/usr/bin/stopped-tool";
    stopped.facts = facts;
    message.snapshot.apps.push_back(sample_line("stopped", "Stopped tool", AppKind::Background, {stopped}));
    message.snapshot.apps.back().facts = std::move(facts);
    message.snapshot.process_count += 2;
    message.snapshot.process_detail = read_process_list(buffer, own).detail;
    return message;
}

// Every shown text of the window: labels, notes, fields.
void shown_texts(QQuickItem* item, QStringList& texts) {
    if (!item->isVisible() || item->opacity() <= 0) return;
    if (item->inherits("QQuickText") || item->inherits("QQuickTextEdit") || item->inherits("QQuickTextInput")) {
        const QString text = item->property("text").toString().trimmed();
        if (!text.isEmpty()) texts.append(text);
    }
    for (QQuickItem* child : item->childItems()) shown_texts(child, texts);
}

// On Linux a shown sentence states Linux's facts: one that names Windows is a fault, but for the
// names of the program's Windows features and a sentence that says this system lacks one.
TEST(WholeWindow, OnLinuxEveryPageTabAndPaneStatesNoWindowsFact) {
    const QStringList feature_names = {"Windows", "Start with Windows", "Show Windows' own"};
    const QRegularExpression names_windows(QStringLiteral("\\bWindows\\b"));
    const QRegularExpression says_lacking(QStringLiteral("this system (does not have|has none)"));
    ProcessListBuffer buffer;
    WholeWindow w({}, false, [&buffer](int step) { return linux_sample(step, buffer); }, [](View& view) {
        HardwareReaderEnv env = synthetic_hardware_env();
        env.read_facts = read_windows_facts;  // what this system tells of itself
        view.system_info.reader_env = [env] { return env; };
    });
    ASSERT_NE(w.window, nullptr);
    // Tall, so that lists and panes lay out most of their rows.
    w.window->resize(1400, 2000);
    std::set<std::string> faults;
    QSet<QString> seen;
    const auto look = [&](const std::string& where) {
        w.window->grabWindow();
        QStringList texts;
        shown_texts(w.window->contentItem(), texts);
        for (const QString& text : texts)
            for (const QString& line : text.split(QLatin1Char('\n'))) {
                const QString shown = line.trimmed();
                seen.insert(shown);
                if (shown.contains(names_windows) && !feature_names.contains(shown) && !shown.contains(says_lacking))
                    faults.insert(where + ": " + shown.toStdString());
            }
    };
    for (const bool nerd_out : {false, true}) {
        w.set_nerd_out(nerd_out);
        for (const PageCase& page : all_pages) {
            const std::string where = fmt::format("{}{}", page.name, nerd_out ? ", Nerd out" : "");
            w.show(page.page);
            look(where);
            if (!nerd_out && page.page == 0) {
                // The card of the program stopped from outside, once its file's check is back.
                w.ui.with_view([](View& view) { select_row_key(view.list, RowTarget{"stopped", 0}); });
                EXPECT_TRUE(QTest::qWaitFor([&] {
                    w.feed(1);
                    w.window->grabWindow();
                    QStringList texts;
                    shown_texts(w.window->contentItem(), texts);
                    const bool card = std::any_of(texts.begin(), texts.end(), [](const QString& t) {
                        return t.startsWith("Paused, not by Varnoke.");
                    });
                    return card && !texts.contains("Checking.");
                }, 120'000)) << "the stopped program's card";
                look(where + " card of a stopped program");
                w.ui.with_view([](View& view) { clear_selection(view.list); });
            }
            if (page.page == 7) {
                ASSERT_TRUE(parts_listed(w));
                for (const QString& part : part_keys(w)) {
                    w.holder.summary_page_data().set_section(part);
                    emit w.holder.summary_page_data().section_chosen(part);
                    w.feed(2);
                    look(where + " " + part.toStdString());
                }
            }
            if (page.page == 2) {
                for (const int tab : {0, 1, 2}) {
                    emit w.main().traffic_view_chosen(tab);
                    w.show(page.page);
                    look(fmt::format("{} tab {}", where, tab));
                }
                emit w.main().traffic_view_chosen(0);
            }
            if (nerd_out && page.page != 0) {
                // Every other tab of the page's pane, once what it reads in the background has
                // arrived.
                const int tabs = w.holder.expert_view_data().sub_tabs_model()->rowCount();
                for (int tab = 1; tab < tabs; ++tab) {
                    w.ui.with_view([tab](View& view) { expert_tab(view, tab); });
                    EXPECT_TRUE(QTest::qWaitFor([&] {
                        w.feed(1);
                        const QString empty = w.holder.expert_view_data().empty_text();
                        return !empty.startsWith("Reading");
                    }, 120'000)) << where << " pane tab " << tab << " is still reading";
                    look(fmt::format("{} pane tab {}", where, tab));
                }
                if (tabs > 1) w.ui.with_view([](View& view) { expert_tab(view, 0); });
            }
            if (nerd_out && page.page == 0) {
                // The process pane of a real process, every one of its tabs.
                w.ui.with_view([](View& view) { select_row_key(view.list, RowTarget{"own", 0}); });
                w.feed(3);
                const int tabs = w.holder.expert_view_data().sub_tabs_model()->rowCount();
                EXPECT_GE(tabs, 4);
                for (int tab = 0; tab < tabs; ++tab) {
                    w.ui.with_view([tab](View& view) { expert_tab(view, tab); });
                    // A table read in the background is looked at once it arrived, or at the bound.
                    (void)QTest::qWaitFor([&] {
                        w.feed(1);
                        return !w.holder.expert_view_data().empty_text().startsWith("Reading");
                    }, 120'000);
                    look(fmt::format("{} process pane tab {}", where, tab));
                }
                w.ui.with_view([](View& view) {
                    expert_tab(view, 0);
                    clear_selection(view.list);
                });
            }
        }
    }
    std::string list;
    for (const std::string& fault : faults) list += fault + "\n";
    EXPECT_TRUE(faults.empty()) << list;
    // The stopped program's card said what it is.
    EXPECT_TRUE(std::any_of(seen.begin(), seen.end(), [](const QString& t) { return t.startsWith("Paused, not by Varnoke."); }));
    EXPECT_TRUE(seen.contains("Linux programs carry no such signature."));
    // The process pane showed what the system read of the process: its figures and threads.
    EXPECT_TRUE(seen.contains("Not counted on this system"));
    EXPECT_TRUE(std::any_of(seen.begin(), seen.end(),
                            [](const QString& t) { return t.startsWith("Waiting for something to happen"); }));
}
#endif

// The shown scrolling areas of the pages whose content is taller than their view.
void scrolling_areas(QQuickItem* item, std::vector<QPointer<QQuickItem>>& found) {
    if (!item->isVisible()) return;
    if (item->inherits("QQuickFlickable") &&
        item->property("contentHeight").toDouble() > item->height() + 40 && scene_rect(item).left() >= 196)
        found.emplace_back(item);
    for (QQuickItem* child : item->childItems()) scrolling_areas(child, found);
}

TEST(WholeWindow, EveryPageKeepsItsItemsAndScrollWhileAnotherShows) {
    WholeWindow w;
    ASSERT_NE(w.window, nullptr);
    w.window->resize(1000, 600);
    w.feed(20);  // enough history for the History list to scroll
    int scrolled = 0;
    for (const PageCase& page : all_pages) {
        SCOPED_TRACE(page.name);
        w.show(page.page);
        if (page.page == 7) {
            ASSERT_TRUE(parts_listed(w));
        }
        // Every item of the page as it is now, and each scrolling area moved halfway down.
        std::vector<QPointer<QQuickItem>> areas;
        scrolling_areas(w.window->contentItem(), areas);
        std::vector<double> offsets;
        for (QQuickItem* area : areas) {
            const double offset = std::floor((area->property("contentHeight").toDouble() - area->height()) / 2);
            area->setProperty("contentY", offset);
            offsets.push_back(offset);
        }
        scrolled += static_cast<int>(areas.size());
        std::vector<std::pair<QPointer<QQuickItem>, QString>> items;
        // The page's own named items; rows of lists come and go with their models, and the
        // sidebar marks the chosen entry with an item of its own.
        const std::function<void(QQuickItem*)> all = [&](QQuickItem* item) {
            if (!item->isVisible() || item->inherits("QQuickItemView") || item->objectName() == "NavSidebar") return;
            if (!item->objectName().isEmpty()) items.emplace_back(item, describe(item));
            for (QQuickItem* child : item->childItems()) all(child);
        };
        all(w.window->contentItem());

        // Away and back as the shell switches, with no sample between.
        for (const int next : {page.page == 11 ? 10 : 11, page.page}) {
            w.main().set_current_page(next);
            emit w.main().page_changed(next);
            w.settle(60);
        }
        for (size_t i = 0; i < areas.size(); ++i) {
            ASSERT_FALSE(areas[i].isNull()) << "a scrolling area was made again";
            EXPECT_EQ(areas[i]->property("contentY").toDouble(), offsets[i]) << areas[i]->objectName().toStdString();
        }
        for (const auto& [item, name] : items) EXPECT_FALSE(item.isNull()) << name.toStdString() << " was made again";
    }
    EXPECT_GE(scrolled, 3);  // Wine's fonts leave one page fewer taller than its view
}

// The overlaps once the window has drawn a frame, so that lists have laid out their last rows.
QStringList overlaps_as_drawn(QQuickWindow& window) {
    (void)window.grabWindow();
    return overlaps(window);
}

// The same check in the states a page is seldom looked at in: a card open on a line of an app
// of several processes (on the line and on one of its processes), programs with the longest
// names on every page with that card open, a notice with long texts showing over every page,
// and a search as long as a user may paste.
TEST(WholeWindow, NoTwoTextsOrControlsOverlapWithACardANoticeOrLongTexts) {
    WholeWindow w;
    ASSERT_NE(w.window, nullptr);
    w.window->resize(1000, 700);
    const std::string long_words =
        "a program name long enough to wrap over several lines wherever it is shown in the window, "
        "with words that go on and on past any column";

    // The card on a line of two processes, and on its second process.
    emit w.main().group_toggled(QStringLiteral("line0003"));
    w.settle();
    for (const int pid : {0, 1007}) {
        SCOPED_TRACE(fmt::format("card on process {}", pid));
        emit w.main().line_selected(QStringLiteral("line0003"), pid);
        w.feed(2);
        ASSERT_NE(shown_items(w.window->contentItem(), "DetailCard").size(), 0u);
        const QStringList faults = overlaps_as_drawn(*w.window);
        EXPECT_TRUE(faults.isEmpty()) << faults.join("\n").toStdString();
    }
    emit w.main().clear_selection();

    // Programs whose names and files are as long as Windows allows a file name, with a card open
    // on a line of two processes, on every page and tab.
    const std::string long_file = std::string(251, 'x') + ".exe";
    const auto long_named = [&](int step) {
        SampleMessage message = synthetic_sample(step);
        for (AppGroup& line : message.snapshot.apps) {
            line.name = long_words + " " + line.key;
            if (line.key == "line0003") line.cpu_share = 0.2f;  // drawn as a series of its own on Now
            for (ProcessInfo& process : line.members) {
                process.name = long_file;
                process.detail = long_words;
            }
        }
        return message;
    };
    // Enough samples that the Now chart draws the busy apps as series of their own.
    for (int i = 0; i < 30; ++i) {
        w.ui.with_view([&](View& view) { apply_sample(view, long_named(w.step)); });
        ++w.step;
        w.settle(5);
    }
    emit w.main().line_selected(QStringLiteral("line0003"), 0);
    w.settle();
    for (const PageCase& page : all_pages) {
        SCOPED_TRACE(fmt::format("{} with long names", page.name));
        w.main().set_current_page(page.page);
        emit w.main().page_changed(page.page);
        w.settle(60);
        w.ui.with_view([&](View& view) { apply_sample(view, long_named(w.step)); });
        ++w.step;
        ASSERT_TRUE(QTest::qWaitFor(
            [&] {
                bool done = false;
                w.ui.with_view([&](View& view) { done = page_data_arrived(view, static_cast<PageId>(page.page)); });
                return done;
            },
            120'000));
        w.settle(60);
        if (page.page == 0) {
            ASSERT_NE(shown_items(w.window->contentItem(), "DetailCard").size(), 0u);
        }
        const QStringList faults = overlaps_as_drawn(*w.window);
        EXPECT_TRUE(faults.isEmpty()) << faults.join("\n").toStdString();
    }
    emit w.main().clear_selection();
    w.main().set_current_page(0);
    emit w.main().page_changed(0);
    w.feed(2);

    // A search that matches nothing, as long as a user may paste.
    const QString search = QString::fromStdString(long_words + " " + long_words);
    w.main().set_search_text(search);
    emit w.main().search_changed(search);
    w.feed(1);
    {
        SCOPED_TRACE("long search");
        ASSERT_EQ(shown_items(w.window->contentItem(), "NoMatch").size(), 1u);
        ASSERT_EQ(w.main().process_rows_model()->rowCount(), 0);
        // With no rows the list draws nothing; the entries it keeps for reuse are not drawn either.
        QQuickItem* list = shown_items(w.window->contentItem(), "ProcessList").front();
        list->setVisible(false);
        const QStringList faults = overlaps_as_drawn(*w.window);
        list->setVisible(true);
        EXPECT_TRUE(faults.isEmpty()) << faults.join("\n").toStdString();
        // The note stays over the list, clear of the sidebar.
        EXPECT_GE(scene_rect(shown_items(w.window->contentItem(), "NoMatch").front()).left(), 196);
    }
    w.main().set_search_text(QString());
    emit w.main().search_changed(QString());

    // A notice of two long lines with buttons, on every page and tab, with Nerd out off and on.
    w.ui.with_view([&](View& view) {
        Notice notice;
        notice.title = "Ended " + long_words + ".";
        notice.body = "It " + long_words + ", and then some more words so that the second line wraps as well.";
        notice.tone = tone_failed;
        notice.buttons = {{"Start again", 2, true}, {"Action log", 5, false}};
        notice.persistent = true;
        show_notice(view, std::move(notice));
    });
    for (const bool nerd_out : {false, true}) {
        w.set_nerd_out(nerd_out);
        for (const PageCase& page : all_pages) {
            SCOPED_TRACE(fmt::format("{} with a notice, Nerd out {}", page.name, nerd_out ? "on" : "off"));
            w.show(page.page);
            if (page.page == 7) {
                ASSERT_TRUE(parts_listed(w));
            }
            ASSERT_EQ(shown_items(w.window->contentItem(), "NoticeBar").size(), 1u);
            const QStringList faults = overlaps_as_drawn(*w.window);
            EXPECT_TRUE(faults.isEmpty()) << faults.join("\n").toStdString();
        }
    }
}

}  // namespace

// The start options of the command line take effect at the first shown sample, in their order
// and once; a later launch's request enters its page again without them.
TEST(WholeWindow, StartOptionsApplyOnceAtTheFirstShownSample) {
    // Line i holds the processes 1000 + 2i and 1001 + 2i.
    WholeWindow w({"--expand", " Program 0003 ,", "--select", "program 0004", "--select-pid", "1011", "--strip", "pause",
                   "--again", "--confirm", "--show-hidden", "--pick-window", "Notes", "--page", "rules"});
    ASSERT_NE(w.window, nullptr);
    View& view = *w.ui.view_for_tests();
    EXPECT_EQ(view.current_page, PageId::Rules);
    EXPECT_EQ(w.main().current_page(), static_cast<int>(PageId::Rules));
    // The process id wins over the name; its line of two is opened on that process.
    ASSERT_TRUE(view.list.selected.has_value());
    EXPECT_EQ(*view.list.selected, (RowTarget{"line0005", 1011}));
    EXPECT_TRUE(view.list.expanded_lines.contains("line0003"));
    EXPECT_TRUE(view.list.expanded_lines.contains("line0005"));
    ASSERT_TRUE(view.list.pending.has_value());
    EXPECT_EQ(view.list.pending->kind, ActionKind::Pause);
    EXPECT_TRUE(view.list.pending->armed);
    EXPECT_TRUE(view.windows_page.show_hidden);
    EXPECT_FALSE(view.pending_start.has_value());

    // Applied once: the user's own choice stays through later samples.
    w.ui.with_view([](View& v) { select_row_key(v.list, RowTarget{"line0001", 0}); });
    w.feed(2);
    EXPECT_EQ(*view.list.selected, (RowTarget{"line0001", 0}));

    // A second launch asks for the Action log: the page shows and the selection stays.
    w.ui.with_view([](View& v) { apply_open_request(v, OpenRequest{"log", std::nullopt, std::nullopt}); });
    w.feed(1);
    EXPECT_EQ(w.main().current_page(), static_cast<int>(PageId::ActionLog));
    EXPECT_EQ(*view.list.selected, (RowTarget{"line0001", 0}));
    EXPECT_FALSE(view.pending_start.has_value());
}

// The action log is read before the window opens: the Action log page lists it before the
// first sample.
TEST(WholeWindow, TheActionLogPageShowsTheLoadedLogAtStart) {
    ScratchFolder folder;
    const std::string data = folder.file("data");
    std::filesystem::create_directories(data);
    {
        ActionLog earlier = load_action_log(data + "/actions.log");
        LogEntry entry;
        entry.when = file_time_now();
        entry.text = "Ended Elsewhere.";
        log_append(earlier, entry);
    }
    UiGlobalsHolder holder;
    QQmlApplicationEngine engine;
    const std::vector<std::string> args{"--page", "log"};
    QQuickWindow* window = start_main_window(engine, holder, read_start_options(args));
    ASSERT_NE(window, nullptr);
    UiThread ui;
    ui.set_view(start_view(holder, args, data, load_card_library(), nullptr, 7, std::nullopt));
    connect_pages(ui, holder);
    EXPECT_EQ(holder.main_window().current_page(), static_cast<int>(PageId::ActionLog));
    const std::vector<ActionLogRow>& rows = holder.main_window().action_log_rows().rows();
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[1].text, "Ended Elsewhere.");
    ui.with_view(close_history_recorder);
}

// The window saves its log on the UI thread: it waits for a copy mid-save, but gives up a lock
// held elsewhere within seconds, even while other copies keep writing, and keeps the entry for
// its next try; a copy of the console mode, which cannot try again, waits longer.
TEST(WholeWindow, ItsLogSavesGiveUpALockHeldElsewhereWithinSeconds) {
    using std::chrono::milliseconds;
    ScratchFolder folder;
    const std::string data = folder.file("data");
    std::filesystem::create_directories(data);
    UiGlobalsHolder holder;
    const std::unique_ptr<View> view = start_view(holder, {}, data, load_card_library(), nullptr, 7, std::nullopt);
    const LogLockWait window = view->action_log.lock_wait;
    const LogLockWait console = load_action_log(data + "/actions.log").lock_wait;
    struct Case {
        const char* what;
        milliseconds waited, unchanged;
        bool window_waits, console_waits;
    };
    const Case cases[] = {
        {"a copy mid-save", milliseconds(300), milliseconds(300), true, true},
        {"copies writing in turn", milliseconds(4'000), milliseconds(100), false, true},
        {"a stuck holder", milliseconds(4'000), milliseconds(4'000), false, true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(log_lock_wait_goes_on(window, c.waited, c.unchanged, std::nullopt), c.window_waits) << c.what;
        EXPECT_EQ(log_lock_wait_goes_on(console, c.waited, c.unchanged, std::nullopt), c.console_waits) << c.what;
    }
    close_history_recorder(*view);
}

// The rules are read before the window opens: started on the Rules page, it shows them before
// the first sample instead of saying there are none.
TEST(WholeWindow, TheRulesPageShowsTheLoadedRulesAtStart) {
    ScratchFolder folder;
    const std::string data = folder.file("data");
    std::filesystem::create_directories(data);
    write_bytes(data + "/rules.txt", "id=1\twho=any\tamount=1\tresource=processor\tminutes=5\tact=tell\ton=1\n");
    UiGlobalsHolder holder;
    QQmlApplicationEngine engine;
    const std::vector<std::string> args{"--page", "rules"};
    QQuickWindow* window = start_main_window(engine, holder, read_start_options(args));
    ASSERT_NE(window, nullptr);
    UiThread ui;
    ui.set_view(start_view(holder, args, data, load_card_library(), nullptr, 7, std::nullopt));
    connect_pages(ui, holder);
    EXPECT_EQ(holder.main_window().current_page(), static_cast<int>(PageId::Rules));
    EXPECT_EQ(holder.main_window().rule_rows().rows().size(), 1u);
    ui.with_view(close_history_recorder);
}

// The display scale sizes the program icons and the program's own icon, which the About page
// shows; without an icon the page has no icon cell.
TEST(WholeWindow, TheProgramsOwnIconFollowsTheDisplayScale) {
    WholeWindow w;
    ASSERT_NE(w.window, nullptr);
    std::vector<uint32_t> asked;
    const IconReader reader = [&](const std::string& path, uint32_t size) -> std::optional<IconImage> {
        EXPECT_EQ(path, "C:\\Apps\\Varnoke\\varnoke.exe");
        asked.push_back(size);
        return IconImage{std::vector<uint8_t>(size_t{4} * size * size, 200), size, size};
    };
    w.ui.with_view([&](View& view) {
        view.prefs.program_path = "C:\\Apps\\Varnoke\\varnoke.exe";
        size_images_by_scale(view, 1.5, reader);
        EXPECT_EQ(view.icon_size, 30u);
    });
    EXPECT_EQ(asked, (std::vector<uint32_t>{33, 72}));
    EXPECT_TRUE(w.main().has_app_icon());
    EXPECT_FALSE(w.main().app_icon_small().isEmpty());
    EXPECT_FALSE(w.main().app_icon_large().isEmpty());
    w.show(11);
    const auto icon_cell = [&] {
        std::vector<QQuickItem*> found;
        const std::function<void(QQuickItem*)> walk = [&](QQuickItem* item) {
            if (!item->isVisible()) return;
            if (item->objectName() == QLatin1String("AboutIconCell")) found.push_back(item);
            for (QQuickItem* child : item->childItems()) walk(child);
        };
        walk(w.window->contentItem());
        return found;
    };
    EXPECT_EQ(icon_cell().size(), 1u);

    // No icon to read: no image and no flag.
    w.ui.with_view([](View& view) {
        size_images_by_scale(view, 1.0, [](const std::string&, uint32_t) { return std::optional<IconImage>(); });
    });
    w.settle(60);
    EXPECT_FALSE(w.main().has_app_icon());
    EXPECT_TRUE(icon_cell().empty());
}

// The Settings page tells how much history the folder holds, measured at start before any
// sample, then as the recorder's upkeep measured it.
TEST(WholeWindow, TheSettingsPageTellsTheHistoryKept) {
    ScratchFolder folder;
    const std::string data = folder.file("data");
    std::filesystem::create_directories(data + "/history");
    const uint64_t now = static_cast<uint64_t>(file_time_to_unix_seconds(file_time_now()));
    {
        std::ofstream kept(fs_path(data + "/history/" + history_file_name(HistoryKind::Five, now - 600)), std::ios::binary);
        kept << std::string(600 * 1024, 'x');
    }
    UiGlobalsHolder holder;
    QQmlApplicationEngine engine;
    QQuickWindow* window = start_main_window(engine, holder, StartOptions{});
    ASSERT_NE(window, nullptr);
    UiThread ui;
    ui.set_view(start_view(holder, {}, data, load_card_library(), nullptr, 7, std::nullopt));
    connect_pages(ui, holder);
    ui.with_view([](View& view) { switch_page(view, PageId::Settings); });
    EXPECT_TRUE(holder.settings_page_data().history_size_text().startsWith(QStringLiteral("0.6 MB kept now;")))
        << holder.settings_page_data().history_size_text().toStdString();
    // A later upkeep's measure shows the next time the page is entered.
    ui.with_view([](View& view) {
        std::lock_guard hold(view.history_recorder->lock);
        view.history_recorder->recorder.stats.folder_size = 1200 * 1024;
    });
    ui.with_view([](View& view) {
        switch_page(view, PageId::Monitor);
        switch_page(view, PageId::Settings);
    });
    EXPECT_TRUE(holder.settings_page_data().history_size_text().startsWith(QStringLiteral("1.2 MB kept now;")))
        << holder.settings_page_data().history_size_text().toStdString();
    ui.with_view(close_history_recorder);
}

// A shown item of the window by its object name.
QQuickItem* shown_item(QQuickItem* from, const QString& name) {
    for (QQuickItem* child : from->childItems()) {
        if (!child->isVisible()) continue;
        if (child->objectName() == name) return child;
        if (QQuickItem* found = shown_item(child, name)) return found;
    }
    return nullptr;
}

// Offscreen there is no notification area: both "Keep recording when closed" switches show off
// and cannot be turned on, with the reason beside them, while the stored choice stays on; a
// close ends the program.
TEST(WholeWindow, WithoutANotificationAreaTheSwitchesSayThatClosingEnds) {
    SKIP_UNDER_WINE("Wine's desktop has a notification area");
    take_qt_warnings();
    WholeWindow w({}, true);
    ASSERT_NE(w.window, nullptr);
    w.ui.with_view([](View& view) { ASSERT_FALSE(view.notification_area); });
    const QString reason = QStringLiteral("Closing ends Varnoke: there is no notification area to keep it in.");
    const QString label = QStringLiteral("Keep recording when closed");
    const auto expect_off_with_reason = [&](const char* switch_name) {
        QQuickItem* toggle = shown_item(w.window->contentItem(), QString::fromLatin1(switch_name));
        ASSERT_NE(toggle, nullptr) << switch_name;
        EXPECT_FALSE(toggle->property("checked").toBool()) << switch_name;
        EXPECT_FALSE(toggle->isEnabled()) << switch_name;
        const std::vector<AccessibleNode> nodes = accessible_tree(*w.window);
        const AccessibleNode* node = find_accessible(nodes, QAccessible::CheckBox, label);
        ASSERT_NE(node, nullptr) << switch_name;
        EXPECT_FALSE(node->states.contains(QStringLiteral("checked"))) << switch_name;
        EXPECT_NE(find_accessible(nodes, QAccessible::StaticText, reason), nullptr) << switch_name;
        EXPECT_EQ(find_accessible(nodes, QAccessible::StaticText,
                                  QStringLiteral("Closing leaves Varnoke in the notification area.")),
                  nullptr)
            << switch_name;
        // Pressed anyway (a click, a key or a screen reader), it stays off and asks nothing.
        QSignalSpy from_settings(&w.holder.settings_page_data(), &SettingsPageData::keep_running_changed);
        QSignalSpy from_history(&w.main(), &MainWindow::keep_running_toggled);
        QMetaObject::invokeMethod(toggle, "activate");
        do_accessible_default_action(*w.window, QAccessible::CheckBox, label);
        w.settle();
        EXPECT_FALSE(toggle->property("checked").toBool()) << switch_name;
        EXPECT_EQ(from_settings.count() + from_history.count(), 0) << switch_name;
        w.ui.with_view([&](View& view) { EXPECT_TRUE(view.prefs.settings.keep_running) << switch_name; });
        std::ifstream file(fs_path(w.folder.file("data/settings.txt")));
        const std::string stored((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
        EXPECT_EQ(stored.find("keep_running=0"), std::string::npos) << switch_name;
    };
    w.show(10);
    EXPECT_EQ(w.holder.settings_page_data().keep_running_note(), reason);
    expect_off_with_reason("KeepRunningSwitch");
    w.show(1);
    EXPECT_EQ(w.main().keep_running_note(), reason);
    expect_off_with_reason("KeepRecordingSwitch");
    QQuickItem* note = shown_item(w.window->contentItem(), QStringLiteral("KeepRunningNote"));
    ASSERT_NE(note, nullptr);
    EXPECT_EQ(note->property("text").toString(), reason);

    w.window->close();
    QCoreApplication::processEvents();
    EXPECT_TRUE(w.quit_asked);
    EXPECT_FALSE(w.window->isVisible());
    w.ui.with_view([](View& view) { EXPECT_FALSE(view.window_hidden); });
    EXPECT_EQ(take_qt_warnings(), QStringList{});
}

// A download that runs past its time is given up at the next sample, and the badge and the
// note go from every page, not only from Settings.
TEST(WholeWindow, TheUpdateBadgeFollowsAStepGivenUp) {
    WholeWindow w;
    ASSERT_NE(w.window, nullptr);
    w.ui.with_view([](View& view) {
        UpdateFields& f = view.prefs.updates;
        f.state.kind = UpdateStateKind::DownloadingToRestart;
        f.state.version = "1.2.0";
        f.step_running = true;
        f.step_started = 1;
        f.step_deadline = 3'600;
        refresh_update_section(view);
    });
    EXPECT_EQ(w.main().update_badge(), "Update");
    EXPECT_EQ(w.main().update_note(), "Update ready");
    w.show(3);
    EXPECT_EQ(w.main().update_badge(), "");
    EXPECT_EQ(w.main().update_note(), "");
}
