// The Disk and network page in a real offscreen window fed with synthetic samples, its trace,
// look-up, count and restart behind fakes; and its three components' geometry on their own.
// Kept whole, though long: one page driven through one fixture.
#include <QCoreApplication>
#include <QQmlApplicationEngine>
#include <QQmlComponent>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

#include <algorithm>

#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>

#include "accessibility_tree.h"
#include "component_host.h"
#include "activity/trace_session.h"
#include "cards/cards.h"
#include "history/loader.h"
#include "history/recorder.h"
#include "qt_test_support.h"
#include "sample_lines.h"
#include "sys/clock.h"
#include "window/shared/history_recording.h"
#include "window/shell/navigation.h"
#include "window/disk_and_network/traffic_glue.h"
#include "window/history/history_glue.h"
#include "window/processes/process_list_glue.h"
#include "window/shared/color_scheme_data.h"
#include "window/shared/main_window.h"
#include "window/shared/theme_data.h"
#include "window/shell/app_life.h"
#include "window/shell/ui_globals_holder.h"
#include "window/shared/ui_thread.h"
#include "window/shell/view.h"

namespace {

// Builds the one sample every window test feeds: three lines, where the editor (pid 100) reads
// 3,000,000 bytes a second, the player (pid 200) reads 1,000,000 and the background idle helper
// (pid 300) has no rate set. The fake connection, the Windows count and the tests' trace writes
// all use pid 200 or player.exe, so they land on the Music Player line.
Snapshot traffic_sample() {
    std::vector<ProcessInfo> editor = {sample_process("editor.exe", 100)};
    std::vector<ProcessInfo> player = {sample_process("player.exe", 200)};
    editor[0].io_bytes_per_sec = 3'000'000;
    player[0].io_bytes_per_sec = 1'000'000;
    Snapshot snapshot = sample_snapshot({sample_line("editor", "Text Editor", AppKind::Apps, std::move(editor)),
                                         sample_line("player", "Music Player", AppKind::Apps, std::move(player)),
                                         sample_line("idle", "Idle Helper", AppKind::Background,
                                                     {sample_process("idle.exe", 300)})});
    // The disk total is the two rates summed: 3,000,000 + 1,000,000. Without `net_valid` the
    // network figures below would not count as a reading.
    snapshot.io_per_sec = 4'000'000;
    snapshot.write_per_sec = 1'000'000;
    snapshot.net_valid = true;
    snapshot.net_recv_per_sec = 200'000;
    snapshot.net_sent_per_sec = 20'000;
    return snapshot;
}

// What the page reached: sessions started and stopped, look-ups held until released, restarts.
struct Fakes {
    // Each start_session call adds one to `starts`, and each session's stop callback adds one to
    // `stops`. The restart tests compare these counts after every page switch and every hide.
    int starts = 0;
    int stops = 0;
    // The look-up fake loops until this flag is set by the test, which never runs inside that
    // loop, so the flag and `looked_up` are atomics shared across threads.
    std::atomic<bool> release_lookup{false};
    std::atomic<bool> looked_up{false};
    // Holds every argument list the page passed to restart_as_admin, in call order.
    std::vector<std::vector<std::string>> restarts;
    // This is what each restart returns. Declined leaves the window running; a test switches it to
    // Started to make the page call `quit`.
    AdminRestartResult restart_answer = AdminRestartResult::Declined;
    int quits = 0;
    // Each start_session replaces this, so it only ever points at the newest session. Tests write
    // fake file and network counts into it under its lock.
    SharedTraceState trace;  // the last session's counts
};

// Every callback captures `fakes` by reference, so the Fakes must outlive the returned sources.
// TrafficWindow declares `fakes` first for that reason, which makes it the last member destroyed.
TrafficSources fake_sources(Fakes& fakes) {
    TrafficSources sources;
    // Starting a session counts the start, gives it a stop that counts stops and reports 0, and
    // hands it a fresh shared state built from the options' pids.
    sources.start_session = [&fakes](const std::string& name, const TraceOptions& options) -> TraceStart {
        ++fakes.starts;
        TraceCalls calls;
        calls.stop = [&fakes](const std::string&) {
            ++fakes.stops;
            return 0u;
        };
        // Because a new state replaces the old one on every start, counts written before a stop do
        // not survive into the next session.
        fakes.trace = new_shared_trace_state(options.pids);
        return TraceSession(name, fakes.trace, calls);
    };
    sources.read_connections = [] {
        ConnectionRow row;
        row.pid = 200;
        row.state = ConnState::Open;
        row.remote = SocketAddress{IpAddress::v4(8, 8, 4, 4), 443};
        return std::optional<ConnectionTable>(ConnectionTable{row});
    };
    // Reports one program path with two byte counts for the month. The Past 30 days tab's rows
    // come from here.
    sources.read_data_usage = [] {
        WindowsCountAnswer answer;
        answer.this_month = std::vector<AppNetUsage>{{"C:\\Tools\\player.exe", 5'000'000, 1'000'000}};
        return answer;
    };
    // Every address gets the same answer, "dns.example", but only after the test sets
    // `release_lookup`. The loop checks the flag every 5 ms.
    sources.reverse_lookup = [&fakes](const IpAddress&) -> std::optional<std::string> {
        // Held until the test lets it go; two minutes at most, so a failed test still ends.
        const auto give_up = std::chrono::steady_clock::now() + std::chrono::minutes(2);
        while (!fakes.release_lookup && std::chrono::steady_clock::now() < give_up)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        fakes.looked_up = true;
        return "dns.example";
    };
    // Records the arguments it was given and answers with whatever `restart_answer` holds at the
    // time of the call.
    sources.restart_as_admin = [&fakes](const std::vector<std::string>& arguments) {
        fakes.restarts.push_back(arguments);
        return fakes.restart_answer;
    };
    // No drives and a fixed link text make the page's output the same on every machine. The link
    // text comes back as the network tile's note.
    sources.drive_map = [] { return std::vector<DriveDevice>{}; };
    sources.link_text = [] { return std::string("Wi-Fi, 300 Mbit/s"); };
    return sources;
}

// Runs the real main window offscreen, with a View wired to the fakes, and opens it on the Disk
// and network page. Helpers find QML items by object name, click them at their centres and read
// the rows model.
struct TrafficWindow {
    Fakes fakes;
    UiGlobalsHolder holder;
    QQmlApplicationEngine engine;
    QQuickWindow* window = nullptr;
    UiThread ui;

    // `cards`: the built-in library, with the player's line a program that has a card.
    explicit TrafficWindow(bool elevated, bool demo, std::optional<std::string> traffic_app = {}, bool cards = false)
        : with_card(cards) {
        // The window must be loaded before the View is built, because the View points at the same
        // globals holder.
        window = load_main_window(engine, holder);
        auto view = std::make_unique<View>();
        view->globals = &holder;
        view->elevated = elevated;
        // The restart test expects this list back without "--no-admin" and with the page value
        // "now" replaced by "traffic". The quote and the trailing backslash in the search value
        // must pass through unchanged.
        view->arguments = {"--no-admin", "--search", "a \"b\"\\", "--page", "now"};
        // Demo mode makes the page show rows of its own, such as a picked app's files, without a
        // trace session.
        view->start.traffic_demo = demo;
        view->start.traffic_app = std::move(traffic_app);
        if (cards) view->cards = load_card_library();
        view->traffic.sources = fake_sources(fakes);
        view->quit = [this] { ++fakes.quits; };
        ui.set_view(std::move(view));
        // Posting has to be open before the connect calls and the first with_view, which both
        // route work through the UI thread.
        ui.open_posting();
        connect_process_list(ui, holder.main_window());
        connect_traffic_page(ui, holder.main_window());
        // Applies the start options set above (the demo flag and an asked-for app) before any
        // sample arrives.
        ui.with_view(apply_traffic_start);
        // The layout widths some tests depend on come from this 1200 by 800 size.
        window->resize(1200, 800);
        window->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(window, 120'000));
        // Feeds one sample before the page switch, so the page has rows to show the moment it
        // opens.
        feed();
        ui.with_view([](View& view) { switch_page(view, PageId::DiskAndNetwork); });
        settle();
    }
    // Posting is closed before the members are destroyed, since the View's callbacks reach into
    // `fakes` and the engine.
    ~TrafficWindow() { ui.close_posting(); }

    bool with_card = false;

    MainWindow& main() { return holder.main_window(); }
    // Each call feeds a fresh copy of the same sample. `hidden` stands for the window being
    // minimised or in the notification area, and the two time values are used by the history test
    // to line up with its recorder.
    void feed(bool hidden = false, double tick_start = 0, uint64_t unix_time = 0) {
        ui.with_view([&](View& view) {
            view.window_hidden = hidden;
            SampleMessage message;
            message.snapshot = traffic_sample();
            if (with_card) {
                auto facts = std::make_shared<ProcessFacts>();
                facts->name = "spotify.exe";
                // apps[1] is the Music Player line. Naming its facts "spotify.exe" lets the card
                // library match it when the fixture asks for cards.
                message.snapshot.apps[1].facts = facts;
            }
            message.not_first = true;
            message.tick_start = tick_start;
            message.unix_time = unix_time;
            apply_sample(view, std::move(message));
        });
        settle();
    }
    void settle() { settle_window(*window); }
    // Waits, with a generous bound, until the condition holds.
    template <class F>
    bool wait_for(F done) {
        return eventually(done);
    }
    // Walks the whole visual tree depth first and collects each visible item with the name. It
    // also descends into items that match, so nested items with the same name are found too.
    static void collect(const char* name, QQuickItem* from, std::vector<QQuickItem*>& out) {
        for (QQuickItem* child : from->childItems()) {
            if (child->objectName() == QLatin1String(name) && child->isVisible()) out.push_back(child);
            collect(name, child, out);
        }
    }
    std::vector<QQuickItem*> items(const char* name) {
        std::vector<QQuickItem*> out;
        collect(name, window->contentItem(), out);
        return out;
    }
    // Looks only at each row's direct children for a visible name cell whose text matches. It
    // returns nullptr when no row matches, and `click` then fails the test.
    QQuickItem* row_named(const std::string& name) {
        for (QQuickItem* row : items("TrafficRowView"))
            for (QQuickItem* cell : row->childItems())
                if (cell->objectName() == QLatin1String("TrafficRowName") && cell->isVisible() &&
                    cell->property("text").toString().toStdString() == name)
                    return row;
        return nullptr;
    }
    // Matches on the page's current action label, so after the label changes it finds whichever
    // button now carries it.
    QQuickItem* button() {
        for (QQuickItem* chip : items("TextButton"))
            if (chip->property("label").toString() == main().traffic_action_label()) return chip;
        return nullptr;
    }
    // ASSERT_NE only returns from this helper. A missing target fails the test but skips the
    // click.
    void click(QQuickItem* target) {
        ASSERT_NE(target, nullptr);
        QTest::mouseClick(window, Qt::LeftButton, {},
                          target->mapToScene({target->width() / 2, target->height() / 2}).toPoint());
        settle();
    }
    // Only the traffic page's tab strip has a "Past 30 days" tab, so checking for it skips every
    // other TabStrip in the window.
    void choose_tab(const char* label) {
        for (QQuickItem* strip : items("TabStrip"))
            if (strip->property("tabs").toStringList().contains(QLatin1String("Past 30 days"))) {
                const int index = static_cast<int>(strip->property("tabs").toStringList().indexOf(QLatin1String(label)));
                QMetaObject::invokeMethod(strip, "choose", Q_ARG(QVariant, index));
            }
        settle();
    }
    // Reads names from the rows model, not from the painted items, so rows scrolled out of view
    // still count.
    std::vector<std::string> row_names() {
        std::vector<std::string> names;
        for (const TrafficRow& row : main().traffic_rows().rows()) names.push_back(row.name);
        return names;
    }
    const TrafficRow& row(size_t i) { return main().traffic_rows().rows().at(i); }
};

}  // namespace

TEST(TrafficView, PickTabsAndLookUp) {
    // Drains warnings left by earlier tests, so the check at the end only covers this one.
    take_qt_warnings();
    TrafficWindow w(false, true);
    ASSERT_NE(w.window, nullptr);
    EXPECT_EQ(w.main().monitor_tab(), 3);
    // Two tiles, one for disk and one for network.
    EXPECT_EQ(w.items("TrafficTile").size(), 2u);
    EXPECT_EQ(w.main().traffic_view(), 0);
    EXPECT_FALSE(w.main().traffic_disk_rate().isEmpty());
    EXPECT_EQ(w.main().traffic_net_note(), "Wi-Fi, 300 Mbit/s");
    // Unpicked, the rows come in the sample's line order: editor, player, idle helper.
    EXPECT_EQ(w.row_names(), (std::vector<std::string>{"Text Editor", "Music Player", "Idle Helper"}));
    EXPECT_TRUE(w.main().traffic_disk_chart().startsWith(QStringLiteral("image://charts/traffic-disk/")));
    EXPECT_TRUE(w.main().traffic_net_chart().startsWith(QStringLiteral("image://charts/traffic-net/")));

    // A click moves the app to the top, highlighted, with its files under it; a second click
    // on it unpicks it.
    w.click(w.row_named("Music Player"));
    // In demo mode the picked app gets extra rows under it, so the list grows past the three app
    // lines.
    ASSERT_GT(w.main().traffic_rows().rows().size(), 3u);
    EXPECT_EQ(w.row(0).name, "Music Player");
    EXPECT_TRUE(w.row(0).picked);
    EXPECT_EQ(w.row(2).kind, 1);
    QQuickItem* picked = w.row_named("Music Player");
    ASSERT_NE(picked, nullptr);
    for (QQuickItem* child : picked->childItems()) {
        if (child->objectName() == QLatin1String("TrafficRowHighlight")) {
            EXPECT_EQ(child->property("color").value<QColor>(), w.holder.theme_data().highlight_background());
        }
    }
    // Clicking the picked row again restores the original order and clears the pick.
    w.click(w.row_named("Music Player"));
    EXPECT_EQ(w.row_names(), (std::vector<std::string>{"Text Editor", "Music Player", "Idle Helper"}));
    EXPECT_FALSE(w.row(1).picked);

    // Space on a focused row picks it.
    QQuickItem* editor = w.row_named("Text Editor");
    ASSERT_NE(editor, nullptr);
    for (QQuickItem* child : editor->childItems())
        if (child->objectName() == QLatin1String("FocusRingArea")) child->forceActiveFocus(Qt::TabFocusReason);
    QTest::keyClick(w.window, Qt::Key_Space);
    w.settle();
    EXPECT_EQ(w.row(0).name, "Text Editor");
    EXPECT_TRUE(w.row(0).picked);
    // Unpicks the editor, so the Network tab starts with no app picked.
    w.click(w.row_named("Text Editor"));

    // Network: the apps with connections; the player's place, its name looked up on request.
    w.choose_tab("Network");
    EXPECT_EQ(w.main().traffic_view(), 1);
    EXPECT_EQ(w.main().traffic_columns().rows(), (std::vector<std::string>{"Down", "Up", "Connections"}));
    w.click(w.row_named("Music Player"));
    EXPECT_EQ(w.row(0).name, "Music Player");
    // The player's one fake connection appears as the row just under it.
    EXPECT_EQ(w.row(1).name, "8.8.4.4, secure web");
    ASSERT_EQ(w.main().traffic_action_label(), "Look up names (asks the internet)");
    // The fake look-up blocks, so the label stays on "Looking up names" until the test releases
    // it.
    w.click(w.button());
    EXPECT_EQ(w.main().traffic_action_label(), "Looking up names");
    // The answer arrives while the View is borrowed: it waits for the borrow and is applied after.
    const uint64_t posted = w.ui.posted_for_tests();
    // Holds the View borrowed while releasing the look-up. The answer is posted, but the label
    // cannot change until the borrow ends.
    w.ui.with_view([&](View&) {
        w.fakes.release_lookup = true;
        EXPECT_TRUE(w.wait_for([&] { return w.fakes.looked_up.load() && w.ui.posted_for_tests() > posted; }));
        EXPECT_EQ(w.main().traffic_action_label(), "Looking up names");
    });
    // Once the borrow ends, the posted answer is applied and the connection row takes the
    // looked-up name.
    EXPECT_TRUE(w.wait_for([&] { return w.main().traffic_action_label() != "Looking up names"; }));
    EXPECT_EQ(w.row(1).name, "dns.example");

    // Past 30 days: Windows' count, inert rows under the "App" title.
    w.choose_tab("Past 30 days");
    // Waits, rather than checking once, for the rows built from the fake monthly count to appear.
    EXPECT_TRUE(w.wait_for([&] { return !w.main().traffic_rows().rows().empty(); }));
    EXPECT_EQ(w.main().traffic_view(), 2);
    ASSERT_FALSE(w.main().traffic_rows().rows().empty());
    EXPECT_EQ(w.row(0).kind, 4);
    const std::vector<QQuickItem*> first_title = w.items("TrafficFirstTitle");
    ASSERT_EQ(first_title.size(), 1u);
    EXPECT_EQ(first_title[0]->property("text").toString(), "App");
    const size_t before = w.main().traffic_rows().rows().size();
    // These rows are inert: a click neither picks anything nor adds rows, so the count stays the
    // same.
    w.click(w.items("TrafficRowView").front());
    EXPECT_EQ(w.main().traffic_rows().rows().size(), before);

    const QStringList warnings = take_qt_warnings();
    EXPECT_TRUE(warnings.isEmpty()) << warnings.join(QLatin1Char('\n')).toStdString();
}

TEST(TrafficView, AccessibleTree) {
    take_qt_warnings();
    TrafficWindow w(false, true);
    // The click picks the player, so its row is announced as selected and its file rows appear in
    // the tree.
    w.click(w.row_named("Music Player"));
    int graphics = 0;
    QStringList texts, headers, items, tabs, buttons;
    for (const AccessibleNode& node : accessible_tree(*w.window)) {
        // Counts graphic nodes that have no accessible name; the test expects at least two.
        if (node.role == QAccessible::Graphic && node.name.isEmpty()) ++graphics;
        if (node.role == QAccessible::StaticText) texts << node.name;
        if (node.role == QAccessible::ColumnHeader) headers << node.name;
        // Each list item becomes its name followed by its states joined with commas, for example
        // "Music Player selectable,selected".
        if (node.role == QAccessible::ListItem) items << node.name + QLatin1Char(' ') + node.states.join(QLatin1Char(','));
        if (node.role == QAccessible::PageTab) tabs << node.name + QLatin1Char(' ') + node.states.join(QLatin1Char(','));
        if (node.role == QAccessible::Button) buttons << node.name;
    }
    EXPECT_GE(graphics, 2);
    EXPECT_TRUE(tabs.contains(QStringLiteral("Disk selectable,selected"))) << tabs.join(QLatin1Char('|')).toStdString();
    EXPECT_TRUE(tabs.contains(QStringLiteral("Network selectable"))) << tabs.join(QLatin1Char('|')).toStdString();
    for (const char* text : {"Disk", "Network", "Wi-Fi, 300 Mbit/s"}) EXPECT_TRUE(texts.contains(QLatin1String(text))) << text;
    EXPECT_TRUE(texts.contains(w.main().traffic_disk_rate()));
    for (const char* header : {"Name", "Reading", "Writing"}) EXPECT_TRUE(headers.contains(QLatin1String(header))) << header;
    EXPECT_TRUE(items.contains(QStringLiteral("Music Player selectable,selected"))) << items.join(QLatin1Char('|')).toStdString();
    EXPECT_TRUE(items.contains(QStringLiteral("Text Editor selectable"))) << items.join(QLatin1Char('|')).toStdString();
    EXPECT_TRUE(texts.contains(QString::fromUtf8("\ue8a5")));  // a file row's glyph
    EXPECT_TRUE(texts.contains(QStringLiteral("Report.docx")));
}

TEST(TrafficView, RestartAndTraceLife) {
    take_qt_warnings();
    {
        // Not elevated: the button restarts with the rewritten list; declined changes nothing.
        TrafficWindow w(false, false);
        w.click(w.row_named("Music Player"));
        ASSERT_EQ(w.main().traffic_action_label(), "Restart as administrator");
        w.click(w.button());
        ASSERT_EQ(w.fakes.restarts.size(), 1u);
        // The list drops "--no-admin" and rewrites "--page now" to "--page traffic". The awkward
        // search value is passed on exactly as given.
        EXPECT_EQ(w.fakes.restarts[0], (std::vector<std::string>{"--search", "a \"b\"\\", "--page", "traffic"}));
        EXPECT_EQ(w.fakes.quits, 0);
        EXPECT_EQ(w.main().traffic_action_label(), "Restart as administrator");
        // Only a Started answer makes the page call `quit`. The first, declined click left both
        // the quit count and the label unchanged.
        w.fakes.restart_answer = AdminRestartResult::Started;
        w.click(w.button());
        EXPECT_EQ(w.fakes.quits, 1);
        // A window that is not elevated never starts a trace session.
        EXPECT_EQ(w.fakes.starts, 0);
    }
    // Elevated: the Network tab watches every app; leaving, hiding and closing each stop the
    // running session once, and coming back starts a new one.
    TrafficWindow w(true, false);
    w.choose_tab("Network");
    EXPECT_EQ(w.fakes.starts, 1);
    EXPECT_TRUE(w.main().traffic_trace_flag());
    EXPECT_EQ(w.items("TrafficLiveDot").size(), 1u);
    // Leaving the page stops the running session, so stops goes to 1.
    w.ui.with_view([](View& view) { switch_page(view, PageId::Monitor); });
    EXPECT_EQ(w.fakes.stops, 1);
    // A sample fed while another page is shown must not start a session.
    w.feed();
    EXPECT_EQ(w.fakes.starts, 1);
    w.ui.with_view([](View& view) { switch_page(view, PageId::DiskAndNetwork); });
    EXPECT_EQ(w.fakes.starts, 2);
    // Hiding stops the second session, and showing the window again starts a third.
    w.feed(true);  // hidden in the notification area
    EXPECT_EQ(w.fakes.stops, 2);
    w.feed(false);
    EXPECT_EQ(w.fakes.starts, 3);
    w.ui.with_view(stop_traffic_trace);  // the shutdown's stop
    // A second stop with nothing running must not count, so stops stays at 3.
    w.ui.with_view(stop_traffic_trace);
    EXPECT_EQ(w.fakes.stops, 3);
    const QStringList warnings = take_qt_warnings();
    EXPECT_TRUE(warnings.isEmpty()) << warnings.join(QLatin1Char('\n')).toStdString();
}

// While hidden nothing is traced: restored, the picked app's files start over instead of
// showing what was read before the gap as watched since the first start.
TEST(TrafficView, FilesReadBeforeHidingAreNotShownAfterRestoring) {
    take_qt_warnings();
    TrafficWindow w(true, false);
    // Picking an app on the Disk tab in an elevated window starts the first session.
    w.click(w.row_named("Music Player"));
    ASSERT_EQ(w.fakes.starts, 1);
    ASSERT_TRUE(w.fakes.trace);
    {
        std::lock_guard hold(w.fakes.trace->lock);
        // Pretends the player (pid 200) read 4096 bytes of one file, written under the session's
        // lock just as a real trace would.
        w.fakes.trace->state.files[200][std::make_shared<const std::string>("C:\\Music\\song.mp3")] = {4096, 0};
    }
    const auto files_shown = [&] {
        std::vector<std::string> names;
        for (const TrafficRow& row : w.main().traffic_rows().rows())
            if (row.kind == static_cast<int32_t>(TrafficRowKind::File)) names.push_back(row.name);
        return names;
    };
    const auto watching_note = [&] {
        for (const TrafficRow& row : w.main().traffic_rows().rows())
            if (row.kind == static_cast<int32_t>(TrafficRowKind::Note)) return row.name;
        return std::string();
    };
    // The file row shows only the last part of the path, "song.mp3".
    w.feed();
    EXPECT_EQ(files_shown(), std::vector<std::string>{"song.mp3"});
    EXPECT_TRUE(watching_note().ends_with("What it read and wrote since then:")) << watching_note();

    w.feed(true);  // minimised or in the notification area
    EXPECT_EQ(w.fakes.stops, 1);
    // The new session has a fresh shared state, so the read written before the hide is gone.
    w.feed(false);
    EXPECT_EQ(w.fakes.starts, 2);
    EXPECT_EQ(files_shown(), std::vector<std::string>{});
    EXPECT_TRUE(watching_note().ends_with("Nothing read or written yet.")) << watching_note();
    const QStringList warnings = take_qt_warnings();
    EXPECT_TRUE(warnings.isEmpty()) << warnings.join(QLatin1Char('\n')).toStdString();
}

TEST(TrafficView, UnchangedRefreshAnnouncesNoRow) {
    TrafficWindow w(false, true);
    w.click(w.row_named("Music Player"));
    int changes = 0;
    // Counts changes so that a reset adds 100 and each data change adds 1. One number then tells
    // both apart: for example, 102 would mean one reset and two changes.
    QObject::connect(&w.main().traffic_rows(), &QAbstractItemModel::dataChanged, [&] { ++changes; });
    QObject::connect(&w.main().traffic_rows(), &QAbstractItemModel::modelReset, [&] { changes += 100; });
    // Feeding the identical sample must emit no model signals at all.
    w.feed();
    EXPECT_EQ(changes, 0);
    // The picked app's line ends: the pick is cleared.
    w.ui.with_view([](View& view) {
        SampleMessage message;
        message.snapshot = traffic_sample();
        // Removes apps[1], the Music Player line that was picked.
        message.snapshot.apps.erase(message.snapshot.apps.begin() + 1);
        message.not_first = true;
        apply_sample(view, std::move(message));
        EXPECT_FALSE(view.traffic.state.selected_app);
    });
    w.settle();
    EXPECT_EQ(w.row_names(), (std::vector<std::string>{"Text Editor", "Idle Helper"}));
}

namespace {

// Hosts single QML components in a bare main window, with no View or UI thread, so their sizes and
// positions can be checked. Items made here are owned by `made` and deleted when Parts is
// destroyed.
struct Parts {
    UiGlobalsHolder holder;
    QQmlApplicationEngine engine;
    QQuickWindow* window = nullptr;
    std::vector<QQuickItem*> made;

    Parts() {
        window = load_main_window(engine, holder);
        window->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(window, 120'000));
    }
    ~Parts() {
        for (QQuickItem* item : made) delete item;
    }
    QQuickItem* make(const QString& qml) {
        QQmlComponent component(&engine);
        // Adds the two imports in front of each snippet and gives it a URL inside the module's
        // resource path.
        component.setData(("import QtQuick\nimport Varnoke\n" + qml).toUtf8(), QUrl("qrc:/Varnoke/Inline.qml"));
        auto* item = qobject_cast<QQuickItem*>(component.create());
        // A snippet that fails to compile reports the component's errors and yields nullptr.
        EXPECT_NE(item, nullptr) << component.errorString().toStdString();
        if (!item) return nullptr;
        // Parenting the item to the window's content item is what makes it lay out and render.
        item->setParentItem(window->contentItem());
        made.push_back(item);
        QCoreApplication::processEvents();
        QTest::qWait(10);
        // The grab forces a render, so sizes and positions are settled before the test reads them.
        window->grabWindow();  // lays the items out as the next frame would
        return item;
    }
    // Finds the first visible item with the name, depth first, and returns nullptr if there is
    // none. It also searches under items that are hidden or named differently.
    static QQuickItem* child(QQuickItem* from, const char* name) {
        for (QQuickItem* item : from->childItems()) {
            if (item->objectName() == QLatin1String(name) && item->isVisible()) return item;
            if (QQuickItem* found = child(item, name)) return found;
        }
        return nullptr;
    }
    // Counts the visible items with the name at every depth below `from`, including matches nested
    // inside other matches.
    static int count(QQuickItem* from, const char* name) {
        int n = 0;
        for (QQuickItem* item : from->childItems()) {
            if (item->objectName() == QLatin1String(name) && item->isVisible()) ++n;
            n += count(item, name);
        }
        return n;
    }
};

// Builds one TrafficRowView holding a fixed row record; only its kind, list width, column count
// and name vary. The name goes straight into a QML string literal.
QString row_qml(int kind, double list_width, int columns, const char* name = "A name") {
    return QStringLiteral("TrafficRowView { list_width: %1; column_count: %2; r: ({kind: %3, name: \"%4\", detail: \"d\", "
                          "figure_a: \"1\", figure_b: \"2\", figure_c: \"3\", a_idle: false, b_idle: true, "
                          "c_idle: false, picked: false, has_icon: false, icon: \"\", initial: \"A\", key: \"k\"}) }")
        .arg(list_width)
        .arg(columns)
        .arg(kind)
        .arg(QLatin1String(name));
}

}  // namespace

TEST(TrafficComponents, Geometry) {
    take_qt_warnings();
    Parts p;
    // Rows: the name cell from the list width; the third figure only with three titles.
    struct RowCase {
        int kind;
        double list_width;
        int columns;
        double name_width;
        double detail_x;
        double row_height;
        int figures;
    };
    // Across these cases the detail always starts 68 px past the kind-0 name width: 210 + 68 =
    // 278, and 310 + 68 = 378. Kinds 1 and 2 get names 30 px narrower than kind 0 at the same
    // width.
    const RowCase rows[] = {
        {0, 600, 2, 210, 278, 34, 2},  // 34 % of 600 is below 240
        {1, 600, 2, 180, 278, 34, 2},
        {2, 600, 3, 180, 278, 34, 3},
        {0, 1000, 3, 310, 378, 34, 3},
        {4, 1000, 2, 310, 378, 34, 2},
    };
    for (const RowCase& c : rows) {
        QQuickItem* row = p.make(row_qml(c.kind, c.list_width, c.columns));
        ASSERT_NE(row, nullptr);
        EXPECT_DOUBLE_EQ(row->height(), c.row_height);
        EXPECT_DOUBLE_EQ(Parts::child(row, "TrafficRowName")->width(), c.name_width) << c.kind;
        EXPECT_DOUBLE_EQ(Parts::child(row, "TrafficRowDetail")->x(), c.detail_x) << c.kind;
        EXPECT_EQ(Parts::count(row, "TrafficRowFigure"), c.figures);
    }
    QQuickItem* two = p.make(row_qml(0, 800, 2));
    QQuickItem* three = p.make(row_qml(0, 800, 3));
    // A third figure column takes 106 px away from the detail cell.
    EXPECT_DOUBLE_EQ(Parts::child(two, "TrafficRowDetail")->width() - Parts::child(three, "TrafficRowDetail")->width(), 106);
    // Kind 3 is a note row: 28 px tall, with no name cell and its text starting 62 px in.
    QQuickItem* note = p.make(row_qml(3, 800, 2));
    EXPECT_DOUBLE_EQ(note->height(), 28);
    EXPECT_EQ(Parts::child(note, "TrafficRowName"), nullptr);
    EXPECT_DOUBLE_EQ(Parts::child(note, "TrafficRowNote")->x(), 62);
    // Outside data shows its characters; a long name ends in "…" with its accessible name whole.
    QQuickItem* markup = p.make(row_qml(1, 600, 2, "<b>x</b>"));
    QQuickItem* markup_name = Parts::child(markup, "TrafficRowName");
    EXPECT_EQ(markup_name->property("textFormat").toInt(), 0);  // plain text
    EXPECT_EQ(markup_name->property("text").toString(), "<b>x</b>");
    const std::string long_name(400, 'w');
    QQuickItem* long_row = p.make(row_qml(1, 600, 2, long_name.c_str()));
    QQuickItem* long_text = Parts::child(long_row, "TrafficRowName");
    EXPECT_TRUE(long_text->property("truncated").toBool());
    // The clipped text fits within the 180 px name cell that a kind-1 row gets at a list width of
    // 600.
    EXPECT_LE(long_text->property("contentWidth").toDouble(), 180);

    // Tiles: a narrow tile keeps its 190 px column; the picture's box shrinks to nothing.
    QQuickItem* tile = p.make(QStringLiteral("TrafficTile { width: 150; height: 68; title: \"Disk\"; value_text: \"%1\" }")
                                  .arg(QString(200, QLatin1Char('9'))));
    // The value keeps 190 px even though the tile is only 150 wide, so 200 digits still fit and
    // are not reported as truncated.
    EXPECT_DOUBLE_EQ(Parts::child(tile, "TrafficTileValue")->width(), 190);
    EXPECT_DOUBLE_EQ(Parts::child(tile, "TrafficTileChart")->width(), 0);
    EXPECT_FALSE(Parts::child(tile, "TrafficTileValue")->property("truncated").toBool());
    EXPECT_GT(Parts::child(tile, "TrafficTileNote")->height(), 0);  // an empty note keeps its line

    // The page: first title, empty note, dot and button offsets, the chart box.
    struct PageCase {
        double width;
        double first_title;
        double chart_width;
    };
    // In each case the chart box is the tile width minus 204. For example, at a width of 700 the
    // tile is 287 wide and the chart 83.
    for (const PageCase& c : {PageCase{700, 210, 83}, PageCase{1000, 310, 233}, PageCase{1200, 378, 333}}) {
        QQuickItem* page = p.make(QStringLiteral("TrafficPage { page_width: %1; page_height: 600; live_counting: true; "
                                                 "action_label: \"Look up names (asks the internet)\"; "
                                                 "empty_note: \"No app has a connection open.\"; column_titles: [\"Down\", \"Up\"] }")
                                      .arg(c.width));
        ASSERT_NE(page, nullptr);
        EXPECT_DOUBLE_EQ(Parts::child(page, "TrafficFirstTitle")->width(), c.first_title) << c.width;
        EXPECT_DOUBLE_EQ(page->property("tile_width").toDouble() - 204, c.chart_width) << c.width;
        QQuickItem* empty = Parts::child(page, "TrafficEmptyNote");
        ASSERT_NE(empty, nullptr);
        EXPECT_DOUBLE_EQ(empty->parentItem()->y(), 30);
        EXPECT_DOUBLE_EQ(empty->width(), c.width);
        const std::vector<double> titles_x = {Parts::child(page, "TrafficColumnTitle")->x()};
        // The first column title sits 230 px from the right edge, 28 + 96 + 10 + 96; at a width of
        // 700 that puts it at x = 470.
        EXPECT_DOUBLE_EQ(titles_x[0], c.width - 28 - 96 - 10 - 96);
        // A 54 px selector row: the strip 16 px down, the dot 11 px into its slot, the button at its top.
        EXPECT_DOUBLE_EQ(page->property("selector_row_height").toDouble(), 54);
        QQuickItem* dot = Parts::child(page, "TrafficLiveDot");
        ASSERT_NE(dot, nullptr);
        EXPECT_DOUBLE_EQ(dot->childItems().front()->y(), 11);
        QQuickItem* chip = Parts::child(page, "TextButton");
        ASSERT_NE(chip, nullptr);
        EXPECT_DOUBLE_EQ(chip->y(), 0);
        EXPECT_DOUBLE_EQ(chip->height(), 30);
    }
    // A note that wraps makes the row taller; the strip stays centred in its cell.
    QQuickItem* narrow = p.make(QStringLiteral("TrafficPage { page_width: 420; page_height: 600; tab_note: \"%1\" }")
                                    .arg(QString(30, QLatin1Char(' ')).replace(QLatin1Char(' '), QStringLiteral("word "))));
    const double height = narrow->property("selector_row_height").toDouble();
    EXPECT_GT(height, 54);
    EXPECT_EQ(Parts::child(narrow, "TextButton"), nullptr);
    EXPECT_EQ(Parts::child(narrow, "TrafficLiveDot"), nullptr);
    EXPECT_EQ(Parts::child(narrow, "TrafficColumnTitle"), nullptr);
    const QStringList warnings = take_qt_warnings();
    EXPECT_TRUE(warnings.isEmpty()) << warnings.join(QLatin1Char('\n')).toStdString();
}

TEST(TrafficComponents, PageHeaderEdges) {
    take_qt_warnings();
    Parts p;
    // Without a description only the title is laid out, at the top.
    QQuickItem* bare = p.make(QStringLiteral("PageHeader { width: 500; title: \"Disk and network\" }"));
    ASSERT_NE(bare, nullptr);
    QQuickItem* title = Parts::child(bare, "pageTitle");
    ASSERT_NE(title, nullptr);
    EXPECT_DOUBLE_EQ(title->y(), 0);
    EXPECT_EQ(Parts::child(bare, "pageDescription"), nullptr);
    // With no description, the header is exactly as tall as its title.
    EXPECT_DOUBLE_EQ(bare->height(), title->height());
    // A scheme switch recolours the description in place.
    QQuickItem* header = p.make(QStringLiteral("PageHeader { width: 500; title: \"T\"; description: \"What it does.\" }"));
    QQuickItem* description = Parts::child(header, "pageDescription");
    ASSERT_NE(description, nullptr);
    p.holder.color_scheme_data().set_color_scheme(1);
    QCoreApplication::processEvents();
    EXPECT_EQ(description->property("color").value<QColor>(), QColor(170, 180, 192));
    p.holder.color_scheme_data().set_color_scheme(2);
    QCoreApplication::processEvents();
    // The same description item is still present after the second switch, so the scheme change
    // recoloured it rather than rebuilding it.
    EXPECT_EQ(Parts::child(header, "pageDescription"), description);
    EXPECT_EQ(description->property("color").value<QColor>(), QColor(70, 82, 96));
    EXPECT_TRUE(take_qt_warnings().isEmpty());
}

TEST(TrafficView, DetailCardOpensThePageWithItsAppPicked) {
    TrafficWindow w(false, true);
    // Choosing Network first shows that opening the page from the card resets it to the Disk tab
    // (view 0).
    w.choose_tab("Network");
    w.ui.with_view([](View& view) { switch_page(view, PageId::Monitor); });
    // Selects the player's line as a real detail card would, before the command that opens the
    // traffic page.
    emit w.main().line_selected(QStringLiteral("player"), 0);
    emit w.main().detail_command(42);
    w.settle();
    EXPECT_EQ(w.main().current_page(), static_cast<int>(PageId::DiskAndNetwork));
    EXPECT_EQ(w.main().traffic_view(), 0);
    ASSERT_FALSE(w.main().traffic_rows().rows().empty());
    EXPECT_EQ(w.row(0).name, "Music Player");
    EXPECT_TRUE(w.row(0).picked);
}

// An app asked for by its card's name is picked, and the page names it by that card.
TEST(TrafficView, AppAskedForByItsCardNameIsPickedAndNamedSo) {
    // Asks for the app by the name "spotify" with the card library loaded. The fixture gives the
    // player's line facts naming spotify.exe.
    TrafficWindow w(false, true, "spotify", true);
    w.feed();
    EXPECT_EQ(w.main().traffic_app_name(), "Spotify");
    EXPECT_EQ(w.main().traffic_note(), "Watching which files Spotify uses while this page is open.");
    ASSERT_FALSE(w.main().traffic_rows().rows().empty());
    EXPECT_TRUE(w.row(0).picked);
}

// The Network tab's per-app rates reach the history: each tick the sampler records takes the
// rates the page last handed over, and leaving the page takes them back.
TEST(TrafficView, NetworkRatesGoIntoTheHistory) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const std::string folder = dir.path().toStdString();
    TrafficWindow w(true, false);
    // Attaches a real recorder writing into the temporary folder, so the ticks below end up in
    // files on disk.
    w.ui.with_view([&](View& view) { view.history_recorder = open_history_recorder(folder, 30); });
    w.choose_tab("Network");
    ASSERT_TRUE(w.fakes.trace);
    {
        std::lock_guard hold(w.fakes.trace->lock);
        // Adds 3000 received bytes to the player's process (pid 200) in the Network session.
        w.fakes.trace->state.network[200].received += 3'000;  // the player's process
    }
    const uint64_t base = 1'700'000'000;
    // One tick: the sampler records it, under the recorder's lock, and the window applies it.
    const auto tick = [&](double start, uint64_t unix_time) {
        std::shared_ptr<SharedHistoryRecorder> recorder;
        w.ui.with_view([&](View& view) { recorder = view.history_recorder; });
        record_sampled_tick(*recorder, traffic_sample(), unix_time, start - 5, start);
        w.feed(false, start, unix_time);
    };
    tick(monotonic_seconds(), base);
    AppNetworkRates handed;
    w.ui.with_view([&](View& view) {
        std::lock_guard hold(view.history_recorder->lock);
        handed = view.history_recorder->net_rates;
    });
    ASSERT_TRUE(handed.filled_at);
    // Only the player has network traffic, so the editor's handed rate is zero.
    ASSERT_GT(handed.rates["player"], 0.0);
    EXPECT_EQ(handed.rates["editor"], 0.0);

    // This tick starts one second after the handed rates were filled. It records them, which gives
    // point 1 its player rate.
    tick(*handed.filled_at + 1, base + 5);
    // Leaving the page clears the handed rates, so the third tick records no network rate for any
    // app.
    w.ui.with_view([](View& view) { switch_page(view, PageId::Monitor); });
    w.ui.with_view([&](View& view) {
        std::lock_guard hold(view.history_recorder->lock);
        EXPECT_FALSE(view.history_recorder->net_rates.filled_at);
        EXPECT_TRUE(view.history_recorder->net_rates.rates.empty());
    });
    tick(*handed.filled_at + 2, base + 10);
    w.ui.with_view(close_history_recorder);

    // Loads the fine history between base and base + 100, which covers all three ticks (at base,
    // base + 5 and base + 10).
    const LoadedHistory loaded = load_history(folder + "/history", HistoryKind::Fine, base, base + 100);
    ASSERT_EQ(loaded.points.size(), 3u);
    const auto player_net = [&](const HistoryPoint& point) -> std::optional<double> {
        for (const auto& app : point.apps)
            if (loaded.apps[app.app].name == "Music Player") return app.net;
        return std::nullopt;
    };
    ASSERT_TRUE(player_net(loaded.points[1]));
    // The files keep network rates in steps of 64 bytes a second.
    EXPECT_NEAR(*player_net(loaded.points[1]), handed.rates["player"], 64);
    for (const auto& app : loaded.points[2].apps) EXPECT_EQ(app.net, std::nullopt);
}

// With the system's own answer to whether it has event tracing: Linux has none, so the Files tab
// says so in its note before an app is picked and after, never starting a session nor giving
// Windows' error, and no row says it again.
TEST(TrafficView, ASystemWithoutEventTracingSaysSo) {
    TrafficWindow w(true, false);
    w.ui.with_view([](View& view) {
        // Replaces only the tracing answer with the real system's. Switching away and back makes
        // the page read it again.
        view.traffic.sources.tracing_present = system_traffic_sources().tracing_present;
        switch_page(view, PageId::Monitor);
        switch_page(view, PageId::DiskAndNetwork);
    });
    w.settle();
    const std::string lacking = "through Windows' event tracing, which this system does not have.";
    // Records whether the note names the missing tracing, both before a pick and after one, and
    // checks both per platform below.
    const bool said_first = w.main().traffic_note().toStdString().find(lacking) != std::string::npos;
    w.click(w.row_named("Music Player"));
    const bool said_after = w.main().traffic_note().toStdString().find(lacking) != std::string::npos;
    const std::vector<std::string> names = w.row_names();
    const bool in_rows = std::any_of(names.begin(), names.end(),
                                     [&](const std::string& name) { return name.find(lacking) != std::string::npos; });
    EXPECT_FALSE(in_rows) << testing::PrintToString(names);
#ifdef _WIN32
    EXPECT_FALSE(said_first || said_after);
    EXPECT_GE(w.fakes.starts, 1);
#else
    EXPECT_TRUE(said_first);
    EXPECT_TRUE(said_after);
    EXPECT_EQ(w.fakes.starts, 0);
#endif
}
