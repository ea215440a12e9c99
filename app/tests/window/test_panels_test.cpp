// The speed, memory, drive and stress test panels in a real offscreen window, driven through
// their buttons with the real handlers and workers on short test settings.
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QQmlApplicationEngine>
#include <QQmlComponent>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

#include "accessibility_tree.h"
#include "benchmarks/memory_results.h"
#include "qt_test_support.h"
#include "scratch_folder.h"
#include "sys/speedtest.h"
#include "test_server.h"
#include "window/memory_speed_page_data.h"
#include "window/speed_test_page_data.h"
#include "window/test_runs_glue.h"
#include "window/ui_globals_holder.h"
#include "window/ui_thread.h"
#include "window/view.h"

namespace {

// A real main window whose UiThread holds a View tuned for short runs. The destructor closes
// posting, ends the panels, then deletes the inline items; the members are destroyed afterwards in
// reverse order, so ui goes before engine and holder.
struct PanelWindow {
    ScratchFolder folder;
    std::optional<TestServerProcess> speed_server;
    UiGlobalsHolder holder;
    QQmlApplicationEngine engine;
    QQuickWindow* window = nullptr;
    UiThread ui;
    // Inline items made by make, owned here and deleted in the destructor.
    std::vector<QQuickItem*> made;

    // With a loopback speed test server, the speed test measures against it on short phases.
    explicit PanelWindow(bool loopback = false) {
        std::filesystem::create_directories(fs_path(folder.file("drive")));
        SpeedConfig speed;
        // The server is started only if the localhost certificate is made; otherwise speed stays
        // default, and the loopback test fails on its speed_server ASSERT.
        if (loopback && make_localhost_certificate(folder)) {
            speed_server.emplace("speedtest_server.py", folder.file("cert.pem"), folder.file("key.pem"),
                                 std::vector<std::string>{folder.path()});
            // Set so the speed client accepts the server's certificate; the destructor clears it
            // again.
            set_speed_test_ca_file(folder.file("cert.pem"));
            speed.endpoints.port = speed_server->port();
            // Phases end on time, not on bytes, so that a fast loopback still draws a curve.
            speed.limits = {2.5, 1'000'000'000'000, 1'000'000'000'000};
        }
        // The window is loaded before the View is given to ui, so connect_test_panels finds both
        // the holder and the view ready.
        window = load_main_window(engine, holder);
        auto view = std::make_unique<View>();
        view->globals = &holder;
        view->data_folder = folder.path();
        // Names under the reserved .invalid domain never resolve, so the unreachable-host test
        // gets a failure that names this host.
        view->start.speedtest_host = loopback ? "localhost" : "speed.invalid";
        view->tests.tuning.speed = speed;
        view->tests.tuning.memory = {8192, 0.05};
        view->tests.tuning.drive = {folder.file("drive"), 8 * 1'048'576, 0.05, uint64_t{4'000'000'000}};
        view->tests.tuning.stress_seconds = {0.6, 300, 600, 1800};
        ui.set_view(std::move(view));
        ui.open_posting();
        connect_test_panels(ui, holder);
        window->resize(1200, 800);
        window->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(window));
        // Drains warnings from loading and showing, so each test's final take_qt_warnings sees
        // only its own.
        take_qt_warnings();
    }
    ~PanelWindow() {
        // Posting is closed before end_test_panels runs on the view.
        ui.close_posting();
        ui.with_view(end_test_panels);
        for (QQuickItem* item : made) delete item;
        if (speed_server) set_speed_test_ca_file("");
    }
    // One drive with volume "C:", then a refresh so the page data offers it before the next press.
    void with_drive() {
        auto info = std::make_shared<HardwareInfo>();
        DriveInfo drive;
        drive.model = "Test SSD";
        drive.volumes.push_back({"C:", 0, 0});
        info->drives.push_back(drive);
        ui.with_view([&](View& view) {
            set_test_inventory(view.tests, info);
            refresh_test_panels(view);
        });
    }
    // Refreshes the panels first so the page data is current when the inline QML binds. The qrc
    // URL places the component inside the module, and parenting to contentItem puts it in the
    // shown window.
    QQuickItem* make(const QString& qml) {
        ui.with_view(refresh_test_panels);
        QQmlComponent component(&engine);
        component.setData(("import QtQuick\nimport Varnoke\n" + qml).toUtf8(), QUrl("qrc:/Varnoke/Inline.qml"));
        auto* item = qobject_cast<QQuickItem*>(component.create());
        EXPECT_NE(item, nullptr) << component.errorString().toStdString();
        if (!item) return nullptr;
        item->setParentItem(window->contentItem());
        made.push_back(item);
        settle();
        return item;
    }
    QQuickItem* bench(const char* kind) {
        // %1 fills both the kind property and the page data property, e.g. "drive" binds
        // MemorySpeedPageData.drive_test.
        return make(QStringLiteral("BenchPanel { width: 700; kind: \"%1\"; view: MemorySpeedPageData.%1_test }").arg(kind));
    }
    void settle() {
        QCoreApplication::processEvents();
        QTest::qWait(10);
    }
    // Lets the event loop run until done holds; a generous bound, never a timing.
    bool wait_until(const std::function<bool()>& done) {
        QElapsedTimer timer;
        timer.start();
        while (!done()) {
            // 120 s only stops a hung test; a false return fails the caller's ASSERT.
            if (timer.elapsed() > 120'000) return false;
            QTest::qWait(20);
        }
        // One more settle after done holds lets bindings that depend on it update.
        settle();
        return true;
    }
    // Presses the button whose accessible name matches, then settles; false when no such button
    // was acted on.
    bool press(const QString& name) {
        const bool pressed = do_accessible_default_action(*window, QAccessible::Button, name);
        settle();
        return pressed;
    }
    // Depth-first and visible-only: a hidden item's whole subtree is skipped, so hidden panel
    // parts are never found.
    static QQuickItem* shown(QQuickItem* from, const char* object_name) {
        for (QQuickItem* item : from->childItems()) {
            if (!item->isVisible()) continue;
            if (item->objectName() == QLatin1String(object_name)) return item;
            if (QQuickItem* found = shown(item, object_name)) return found;
        }
        return nullptr;
    }
    // An empty QString for a null item, so a missing notice compares unequal to any expected text.
    static QString text_of(QQuickItem* item) { return item ? item->property("text").toString() : QString(); }
    const BenchView& memory() const { return holder.memory_speed_page_data().memory_test(); }
    const BenchView& drive() const { return holder.memory_speed_page_data().drive_test(); }
    const BenchView& stress() const { return holder.memory_speed_page_data().stress_test(); }
};

size_t file_lines(const std::string& path) {
    const std::string text = read_bytes(path);
    return static_cast<size_t>(std::count(text.begin(), text.end(), '\n'));
}

TEST(TestPanels, MemoryRunsToAKeptResultShownAboveTheEarlierOnes) {
    PanelWindow w;
    QQuickItem* panel = w.bench("memory");
    ASSERT_NE(panel, nullptr);
    EXPECT_NE(PanelWindow::shown(panel, "BenchDescription"), nullptr);
    EXPECT_EQ(PanelWindow::shown(panel, "BenchOptionRow"), nullptr);

    // The results file gains one line per run; it ends up with two.
    for (int run = 0; run < 2; ++run) {
        ASSERT_TRUE(w.press("Measure memory speed"));
        EXPECT_TRUE(w.memory().running || w.memory().has_result);
        ASSERT_TRUE(w.wait_until([&] { return !w.memory().running; }));
    }
    EXPECT_EQ(file_lines(w.folder.file("memorytests.txt")), 2u);
    EXPECT_EQ(PanelWindow::shown(panel, "BenchDescription"), nullptr);
    ASSERT_NE(PanelWindow::shown(panel, "BenchResultBlock"), nullptr);
    EXPECT_EQ(PanelWindow::shown(panel, "BenchTileView")->property("label").toString(), "READ");
    QQuickItem* earlier = PanelWindow::shown(panel, "BenchHistoryList");
    ASSERT_NE(earlier, nullptr);
    // One earlier row: 1 + 30 + 6 = 37 pixels, plus 24 for the row, gives 61.
    EXPECT_TRUE(w.wait_until([&] { return earlier->height() == 1 + 30 + 6 + 24; })) << earlier->height();
    EXPECT_EQ(take_qt_warnings(), QStringList());
}

// earlier + 1 lines are written; the newest shows as the result, so the history holds earlier
// rows, e.g. 5 gives 37 + 24 * 5 = 157.
TEST(TestPanels, EarlierBlocksTakeTwentyFourPixelsARow) {
    for (const int earlier : {1, 2, 5}) {
        PanelWindow w;
        std::vector<MemoryResult> results;
        std::string text;
        for (int i = 0; i <= earlier; ++i)
            text += format_memory_line({1'700'000'000u + static_cast<uint64_t>(i), 20e9, 18e9, 15e9, 4, std::nullopt}) + "\n";
        write_bytes(w.folder.file("memorytests.txt"), text);
        QQuickItem* panel = w.bench("memory");
        QQuickItem* block = PanelWindow::shown(panel, "BenchHistoryList");
        ASSERT_NE(block, nullptr);
        EXPECT_TRUE(w.wait_until([&] { return block->height() == 37 + 24 * earlier; })) << block->height();
        EXPECT_EQ(take_qt_warnings(), QStringList());
    }
}

TEST(TestPanels, ADriveStartRightAfterAStopRunsOnceTheOldWorkerHasEnded) {
    PanelWindow w;
    QQuickItem* panel = w.bench("drive");
    EXPECT_EQ(PanelWindow::shown(panel, "BenchOptionRow"), nullptr);
    ASSERT_TRUE(w.press("Test the drive speed"));
    EXPECT_EQ(PanelWindow::text_of(PanelWindow::shown(panel, "BenchNotice")), "Varnoke found no drive to test.");

    w.with_drive();
    ASSERT_TRUE(w.press("Test the drive speed"));
    ASSERT_TRUE(w.drive().running);
    // Stop shows not running and the file-removal notice at once, before the worker has ended.
    ASSERT_TRUE(w.press("Stop"));
    EXPECT_FALSE(w.drive().running);
    EXPECT_EQ(PanelWindow::text_of(PanelWindow::shown(panel, "BenchNotice")),
              "Stopped. The test file is gone; nothing was kept.");
    ASSERT_TRUE(w.press("Test the drive speed"));
    // The start waits for the old worker's end, so the test first waits for the run to begin, then
    // for it to finish.
    ASSERT_TRUE(w.wait_until([&] { return w.drive().running; }));
    ASSERT_TRUE(w.wait_until([&] { return !w.drive().running; }));
    EXPECT_EQ(w.drive().notice, "");
    EXPECT_EQ(file_lines(w.folder.file("drivetests.txt")), 1u);
    // The run's test file is removed, leaving the drive folder empty.
    EXPECT_TRUE(std::filesystem::is_empty(fs_path(w.folder.file("drive"))));
    EXPECT_EQ(take_qt_warnings(), QStringList());
}

TEST(TestPanels, TheStressLengthFollowsTheAppAndAShortRunKeepsNothing) {
    PanelWindow w;
    QQuickItem* panel = w.bench("stress");
    const std::vector<AccessibleNode> tree = accessible_tree(*w.window);
    // The "1 min" tab is selected by default, matching stress().selected of 0 below.
    const AccessibleNode* chosen = find_accessible(tree, QAccessible::PageTab, "1 min");
    ASSERT_NE(chosen, nullptr);
    EXPECT_TRUE(chosen->states.contains("selected"));
    EXPECT_NE(find_accessible(tree, QAccessible::PageTabList, ""), nullptr);

    ASSERT_TRUE(w.press("Start the stress test"));
    ASSERT_TRUE(w.stress().running);
    // Signals emitted while stress runs: the option and the memory start are both ignored.
    emit w.holder.memory_speed_page_data().test_option_chosen("stress", 1);
    emit w.holder.memory_speed_page_data().test_start_clicked("memory");
    EXPECT_FALSE(w.memory().running);
    ASSERT_TRUE(w.wait_until([&] { return !w.stress().running; }));
    EXPECT_EQ(PanelWindow::text_of(PanelWindow::shown(panel, "BenchNotice")), "Stopped before 10 seconds; nothing was kept.");
    EXPECT_EQ(w.stress().selected, 0);
    ASSERT_TRUE(w.press("Start the stress test"));  // the picker is back once the run ended
    // The second run is stopped straight through the view rather than a button.
    w.ui.with_view([](View& view) { test_stop_clicked(view.tests, "stress"); });
    ASSERT_TRUE(w.wait_until([&] { return !w.stress().running; }));
    // Once the run has ended the picker accepts "5 min", and the page data and TabStrip both move
    // to index 1.
    ASSERT_TRUE(do_accessible_default_action(*w.window, QAccessible::PageTab, "5 min"));
    w.settle();
    EXPECT_EQ(w.stress().selected, 1);
    EXPECT_EQ(PanelWindow::shown(panel, "TabStrip")->property("current").toInt(), 1);
    // Neither stress run kept a result, so no stress file exists.
    EXPECT_FALSE(std::filesystem::exists(fs_path(w.folder.file("stresstests.txt"))));
    EXPECT_EQ(take_qt_warnings(), QStringList());
}

TEST(TestPanels, AnUnreachableSpeedTestHostIsNamedUnderTheStartBlock) {
    PanelWindow w;
    QQuickItem* panel = w.make("SpeedTestPanel { width: 700 }");
    ASSERT_NE(PanelWindow::shown(panel, "SpeedStartBlock"), nullptr);
    EXPECT_EQ(PanelWindow::shown(panel, "SpeedMessageLine"), nullptr);
    ASSERT_TRUE(w.press("Test the internet speed (goes online)"));
    SpeedTestPageData& speed = w.holder.speed_test_page_data();
    ASSERT_TRUE(w.wait_until([&] { return !speed.test_running() && !speed.latest_summary().isEmpty(); }));
    EXPECT_TRUE(speed.latest_summary().contains("speed.invalid")) << speed.latest_summary().toStdString();
    EXPECT_NE(PanelWindow::shown(panel, "SpeedStartBlock"), nullptr);
    // The message line shows exactly the summary that names the host.
    EXPECT_EQ(PanelWindow::text_of(PanelWindow::shown(panel, "SpeedMessageLine")), speed.latest_summary());
    EXPECT_FALSE(std::filesystem::exists(fs_path(w.folder.file("speedtests.txt"))));
    EXPECT_EQ(take_qt_warnings(), QStringList());
}

TEST(TestPanels, SpeedAgainstALoopbackServerKeepsItsResultsAndAStartDuringAStopWaits) {
    PanelWindow w(true);
    ASSERT_TRUE(w.speed_server && w.speed_server->port() != 0);
    QQuickItem* panel = w.make("SpeedTestPanel { width: 700 }");
    SpeedTestPageData& speed = w.holder.speed_test_page_data();
    const std::string path = w.folder.file("speedtests.txt");

    bool curve_shown = false;
    // Records whether the live chart was ever non-empty while the run lasted, since the test only
    // checks after the run ends.
    QObject::connect(&speed, &SpeedTestPageData::live_chartChanged, &speed,
                     [&] { curve_shown = curve_shown || !speed.live_chart().isEmpty(); });
    ASSERT_TRUE(w.press("Test the internet speed (goes online)"));
    ASSERT_TRUE(speed.test_running());
    EXPECT_NE(PanelWindow::shown(panel, "SpeedTestRunning"), nullptr);
    EXPECT_EQ(PanelWindow::shown(panel, "SpeedStartBlock"), nullptr);
    ASSERT_TRUE(w.wait_until([&] { return !speed.test_running(); }));
    EXPECT_TRUE(curve_shown);
    EXPECT_EQ(speed.latest_summary(), "") << speed.latest_summary().toStdString();
    EXPECT_TRUE(speed.has_result());
    EXPECT_NE(PanelWindow::shown(panel, "SpeedResultBlock"), nullptr);
    EXPECT_EQ(file_lines(path), 1u);
    // With only one result kept, there is no earlier row to list.
    EXPECT_EQ(PanelWindow::shown(panel, "SpeedHistoryList"), nullptr);

    ASSERT_TRUE(w.press("Test the internet speed (goes online)"));
    // Waits for phase 1, so the stop lands mid-run.
    ASSERT_TRUE(w.wait_until([&] { return speed.phase() == 1; }));
    emit speed.speed_stop_clicked();
    // A start right after a stop shows stopped, keeps the file at one line, then runs once the old
    // worker ends, adding a second line.
    emit speed.speed_start_clicked();
    EXPECT_FALSE(speed.test_running());
    EXPECT_EQ(speed.latest_summary(), "Stopped. Nothing was kept.");
    EXPECT_EQ(file_lines(path), 1u);
    ASSERT_TRUE(w.wait_until([&] { return speed.test_running(); }));
    ASSERT_TRUE(w.wait_until([&] { return !speed.test_running(); }));
    EXPECT_EQ(file_lines(path), 2u);
    QQuickItem* earlier = nullptr;
    // Assigns inside the predicate, so earlier holds the list once it appears.
    ASSERT_TRUE(w.wait_until([&] { return (earlier = PanelWindow::shown(panel, "SpeedHistoryList")) != nullptr; }));
    EXPECT_TRUE(w.wait_until([&] { return earlier->height() == 1 + 30 + 6 + 24; })) << earlier->height();
    EXPECT_EQ(take_qt_warnings(), QStringList());
}

}  // namespace
