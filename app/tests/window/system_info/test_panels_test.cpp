// The speed, memory, drive and stress test panels in a real offscreen window, driven through
// their buttons with the real handlers and workers on short test settings.
// Kept whole, though long: the four panels share one fixture and its workers.
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QJSValue>
#include <QQmlApplicationEngine>
#include <QQmlComponent>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSet>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <functional>

#include "accessibility_tree.h"
#include "base/sizes.h"
#include "benchmarks/memory_results.h"
#include "benchmarks/result_file.h"
#include "component_host.h"
#include "qt_test_support.h"
#include "scratch_folder.h"
#include "sys/speedtest.h"
#include "window/shared/color_scheme_data.h"
#include "window/shared/theme_data.h"
#include "window/shell/ui_globals_holder.h"
#include "window/shared/ui_thread.h"
#include "window/shell/view.h"
#include "window/system_info/memory_speed_page_data.h"
#include "window/system_info/speed_test_page_data.h"
#include "window/system_info/test_runs_glue.h"

#ifndef _WIN32
#include "test_server.h"
#endif

namespace {

// Drives the speed, memory, drive and stress panels two ways. PanelWindow loads the main window
// with the real handlers wired through UiThread and connect_test_panels, presses buttons by their
// accessible names, and polls the event loop until the workers, run on short tuning values,
// finish; results files land in its scratch folder. PanelHost puts single components in a window
// of their own and writes the page data directly, so the layout, colour, step-bar and
// accessibility checks need no worker. The helpers shown, text_item and stacked search visible
// items only, and stacked also checks the panels' vertical spacing. PanelWindow's constructor sets
// the view before it opens posting and connects the panels, and its destructor undoes these in the
// reverse order before deleting the items that make created.
struct PanelWindow {
    // Holds every file the panels touch: the drive test's folder, the results files and, for the
    // loopback case, the certificate and key.
    ScratchFolder folder;
#ifndef _WIN32
    // Engaged only when a loopback run was asked for and the localhost certificate could be made;
    // the loopback test asserts on it before using the port.
    std::optional<TestServerProcess> speed_server;
#endif
    UiGlobalsHolder holder;
    QQmlApplicationEngine engine;
    // Set by load_main_window in the constructor; every accessibility search and settle goes
    // through it.
    QQuickWindow* window = nullptr;
    UiThread ui;
    // Items built by make; they get only a visual parent, so the destructor deletes them itself.
    std::vector<QQuickItem*> made;

    // With a loopback speed test server, the speed test measures against it on short phases.
    explicit PanelWindow(bool loopback = false) {
        // The drive tuning below points at this folder, and the drive test later requires it to be
        // empty again after a finished run, so it must exist first.
        std::filesystem::create_directories(fs_path(folder.file("drive")));
        SpeedConfig speed;
#ifndef _WIN32
        // If the certificate cannot be made, speed keeps its default settings and speed_server
        // stays empty, which the loopback test catches with its first assertion.
        if (loopback && make_localhost_certificate(folder)) {
            speed_server.emplace("speedtest_server.py", folder.file("cert.pem"), folder.file("key.pem"),
                                 std::vector<std::string>{folder.path()});
            // Makes the speed test client accept the server's self-made certificate; the
            // destructor resets it to an empty path only when a server was started.
            set_speed_test_ca_file(folder.file("cert.pem"));
            speed.endpoints.port = speed_server->port();
            // Phases end on time, not on bytes, so that a fast loopback still draws a curve.
            speed.limits = {2.5, 1'000'000'000'000, 1'000'000'000'000};
        }
#endif
        // The window loads before any view exists; the view is handed to ui afterwards, and the
        // panels are connected only after posting is open.
        window = load_main_window(engine, holder);
        auto view = std::make_unique<View>();
        view->globals = &holder;
        view->data_folder = folder.path();
        // Names under the reserved .invalid domain never resolve, so without loopback every speed
        // run fails to reach its host, which the unreachable-host test relies on.
        view->start.speedtest_host = loopback ? "localhost" : "speed.invalid";
        view->tests.tuning.speed = speed;
        view->tests.tuning.memory = {8192, 0.05};
        // The drive test works inside the scratch folder's drive directory; 8 * 1'048'576 is
        // 8,388,608 bytes.
        view->tests.tuning.drive = {folder.file("drive"), 8 * 1'048'576, 0.05, uint64_t{4'000'000'000}, {}};
        // "1 min" runs until it is stopped, "5 min" ends by itself well before 10 seconds.
        view->tests.tuning.stress_seconds = {3600, 0.6, 600, 1800};
        // The View moves into ui here, so later changes go through ui.with_view rather than
        // through the local pointer.
        ui.set_view(std::move(view));
        ui.open_posting();
        connect_test_panels(ui, holder);
        window->resize(1200, 800);
        window->show();
        // A generous bound of 120,000 ms; a window that never shows records a failed expectation
        // but still lets the fixture finish building.
        EXPECT_TRUE(QTest::qWaitForWindowExposed(window, 120'000));
        // Drains the warnings logged while loading, so the empty-list check at the end of each
        // test counts only what the test itself caused.
        take_qt_warnings();
    }
    ~PanelWindow() {
        // Posting closes first and the panels end second, the reverse of the constructor's order.
        ui.close_posting();
        ui.with_view(end_test_panels);
        // setParentItem sets only the visual parent, so without this loop the items made by make
        // would outlive the fixture.
        for (QQuickItem* item : made) delete item;
#ifndef _WIN32
        if (speed_server) set_speed_test_ca_file("");
#endif
    }
    // Gives the drive test an inventory of one drive with one volume, "C:"; without it a start
    // only reports that no drive was found.
    void with_drive() {
        auto info = std::make_shared<HardwareInfo>();
        DriveInfo drive;
        drive.model = "Test SSD";
        drive.volumes.push_back({"C:", 0, 0});
        info->drives.push_back(drive);
        ui.with_view([&](View& view) {
            // The inventory alone is not enough: the panels are refreshed so the drive panel sees
            // the new drive.
            set_test_inventory(view.tests, info);
            refresh_test_panels(view);
        });
    }
    QQuickItem* make(const QString& qml) {
        // Refreshing first makes the new component bind to current page data rather than to stale
        // values.
        ui.with_view(refresh_test_panels);
        QQmlComponent component(&engine);
        // Prefixing the imports lets each snippet name the panel types and the page-data
        // singletons directly.
        component.setData(("import QtQuick\nimport Varnoke\n" + qml).toUtf8(), QUrl("qrc:/Varnoke/Inline.qml"));
        auto* item = qobject_cast<QQuickItem*>(component.create());
        // On a failed compile the component's error string is printed with the failure, and null
        // is returned for the caller's ASSERT.
        EXPECT_NE(item, nullptr) << component.errorString().toStdString();
        if (!item) return nullptr;
        // Parenting into the content item puts the component into the drawn scene, where presses
        // and accessibility searches can reach it.
        item->setParentItem(window->contentItem());
        made.push_back(item);
        settle();
        return item;
    }
    QQuickItem* bench(const char* kind) {
        // Both %1 take the kind, so bench("memory") gives kind "memory" bound to
        // MemorySpeedPageData.memory_test.
        return make(QStringLiteral("BenchPanel { width: 700; kind: \"%1\"; view: MemorySpeedPageData.%1_test }").arg(kind));
    }
    void settle() { settle_window(*window, 10); }
    // Lets the event loop run until done holds; a generous bound, never a timing.
    bool wait_until(const std::function<bool()>& done) {
        QElapsedTimer timer;
        timer.start();
        while (!done()) {
            if (timer.elapsed() > 120'000) return false;
            QTest::qWait(20);
        }
        settle();
        return true;
    }
    bool press(const QString& name) {
        // Finds a Button by its accessible name anywhere in the window; the result is returned
        // after settling so callers can ASSERT that the press happened.
        const bool pressed = do_accessible_default_action(*window, QAccessible::Button, name);
        settle();
        return pressed;
    }
    // Searches depth first in child order and skips invisible items with their whole subtree, so
    // an item under a hidden parent counts as not shown.
    static QQuickItem* shown(QQuickItem* from, const char* object_name) {
        for (QQuickItem* item : from->childItems()) {
            if (!item->isVisible()) continue;
            if (item->objectName() == QLatin1String(object_name)) return item;
            if (QQuickItem* found = shown(item, object_name)) return found;
        }
        return nullptr;
    }
    // A missing item yields an empty string, so a comparison fails with readable output instead of
    // dereferencing null.
    static QString text_of(QQuickItem* item) { return item ? item->property("text").toString() : QString(); }
    // Each accessor reads the page data's current record, so a check inside a wait_until lambda
    // sees every update.
    const BenchView& memory() const { return holder.memory_speed_page_data().memory_test(); }
    const BenchView& drive() const { return holder.memory_speed_page_data().drive_test(); }
    const BenchView& stress() const { return holder.memory_speed_page_data().stress_test(); }
};

// How many colours a picture holds: a drawn curve has more than its background.
[[maybe_unused]] int distinct_colours(const QImage& image) {
    QSet<QRgb> seen;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) seen.insert(image.pixel(x, y));
    return static_cast<int>(seen.size());
}

// Counts newline bytes, so a last line without a trailing newline is not counted; each written
// result line ends in one.
size_t file_lines(const std::string& path) {
    const std::string text = read_bytes(path);
    return static_cast<size_t>(std::count(text.begin(), text.end(), '\n'));
}

// Two runs give two kept results: the newer fills the result block and the older becomes the
// single earlier row.
TEST(TestPanels, MemoryRunsToAKeptResultShownAboveTheEarlierOnes) {
    PanelWindow w;
    QQuickItem* panel = w.bench("memory");
    ASSERT_NE(panel, nullptr);
    // Before any run the description shows, and the memory panel has no option row.
    EXPECT_NE(PanelWindow::shown(panel, "BenchDescription"), nullptr);
    EXPECT_EQ(PanelWindow::shown(panel, "BenchOptionRow"), nullptr);

    for (int run = 0; run < 2; ++run) {
        ASSERT_TRUE(w.press("Measure memory speed"));
        // Either state is accepted because a short memory run may already have finished by the
        // time the press has settled.
        EXPECT_TRUE(w.memory().running || w.memory().has_result);
        ASSERT_TRUE(w.wait_until([&] { return !w.memory().running; }));
    }
    // One line per finished run, two in all.
    EXPECT_EQ(file_lines(w.folder.file("memorytests.txt")), 2u);
    EXPECT_EQ(PanelWindow::shown(panel, "BenchDescription"), nullptr);
    ASSERT_NE(PanelWindow::shown(panel, "BenchResultBlock"), nullptr);
    EXPECT_EQ(PanelWindow::shown(panel, "BenchTileView")->property("label").toString(), "READ");
    QQuickItem* earlier = PanelWindow::shown(panel, "BenchHistoryList");
    ASSERT_NE(earlier, nullptr);
    // 1 + 30 + 6 + 24 = 61, the same as 37 + 24 × 1 in the layout tests: a fixed 37 plus 24 per
    // earlier row.
    EXPECT_TRUE(w.wait_until([&] { return earlier->height() == 1 + 30 + 6 + 24; })) << earlier->height();
    EXPECT_EQ(take_qt_warnings(), QStringList());
}

TEST(TestPanels, EarlierBlocksTakeTwentyFourPixelsARow) {
    // Each count writes one more line than it expects earlier rows, since the newest line is shown
    // as the result rather than in the list.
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
        // Heights are 37 + 24 × n: 61, 85 and 157 for 1, 2 and 5 earlier rows.
        EXPECT_TRUE(w.wait_until([&] { return block->height() == 37 + 24 * earlier; })) << block->height();
        EXPECT_EQ(take_qt_warnings(), QStringList());
    }
}

// A results file far larger than ten results is not read: its panel names it and shows none,
// and a new result is not written over it.
TEST(TestPanels, AnOversizedResultsFileIsNamedAndLeftAlone) {
    PanelWindow w;
    const std::string path = w.folder.file("memorytests.txt");
    // 2 << 20 is 2,097,152 newline bytes, which the notice below reports as larger than
    // largest_result_file.
    const std::string blank(2 << 20, '\n');
    write_bytes(path, blank);
    QQuickItem* panel = w.bench("memory");
    ASSERT_NE(panel, nullptr);
    // The expected notice is built from the same format_bytes calls, so it follows any change in
    // how sizes are written.
    const QString said = QString::fromStdString(
        "Could not read " + path + ": it holds " + format_bytes(blank.size()) + ", more than the " +
        format_bytes(largest_result_file) + " Varnoke reads of such a file. It is left as it is.");
    // The notice is awaited, not read at once, so it may appear after the panel first shows.
    EXPECT_TRUE(w.wait_until([&] { return PanelWindow::text_of(PanelWindow::shown(panel, "BenchNotice")) == said; }))
        << PanelWindow::text_of(PanelWindow::shown(panel, "BenchNotice")).toStdString();
    // No history list shows, since nothing was read from the file.
    EXPECT_EQ(PanelWindow::shown(panel, "BenchHistoryList"), nullptr);

    // A run still goes ahead; afterwards the notice still names the file and its bytes are
    // unchanged, so the result was not written over it.
    ASSERT_TRUE(w.press("Measure memory speed"));
    ASSERT_TRUE(w.wait_until([&] { return !w.memory().running; }));
    EXPECT_TRUE(PanelWindow::text_of(PanelWindow::shown(panel, "BenchNotice")).contains(QString::fromStdString(path)));
    EXPECT_EQ(read_bytes(path), blank);
    EXPECT_EQ(take_qt_warnings(), QStringList());
}

TEST(TestPanels, ADriveStartRightAfterAStopRunsOnceTheOldWorkerHasEnded) {
    PanelWindow w;
    QQuickItem* panel = w.bench("drive");
    // The drive panel shows no option row before an inventory is set.
    EXPECT_EQ(PanelWindow::shown(panel, "BenchOptionRow"), nullptr);
    ASSERT_TRUE(w.press("Test the drive speed"));
    // With no inventory, the press gives only the no-drive notice.
    EXPECT_EQ(PanelWindow::text_of(PanelWindow::shown(panel, "BenchNotice")), "Varnoke found no drive to test.");

    w.with_drive();
    // The first run's rows last until it is stopped; the second's end by themselves.
    w.ui.with_view([](View& view) { view.tests.tuning.drive.row_seconds = 3600; });
    ASSERT_TRUE(w.press("Test the drive speed"));
    // With rows of 3600 seconds this run cannot end by itself, so the Stop below always finds it
    // running.
    ASSERT_TRUE(w.drive().running);
    ASSERT_TRUE(w.press("Stop"));
    // running drops as soon as Stop is handled, before the worker has necessarily ended.
    EXPECT_FALSE(w.drive().running);
    EXPECT_EQ(PanelWindow::text_of(PanelWindow::shown(panel, "BenchNotice")),
              "Stopped. The test file is gone; nothing was kept.");
    w.ui.with_view([](View& view) { view.tests.tuning.drive.row_seconds = 0.05; });
    // This start comes right after the stop; it runs once the old worker has ended, which is why
    // the next line waits for running to turn true.
    ASSERT_TRUE(w.press("Test the drive speed"));
    ASSERT_TRUE(w.wait_until([&] { return w.drive().running; }));
    ASSERT_TRUE(w.wait_until([&] { return !w.drive().running; }));
    // An empty notice after the second run means it finished without error or stop.
    EXPECT_EQ(w.drive().notice, "");
    EXPECT_EQ(file_lines(w.folder.file("drivetests.txt")), 1u);
    // The finished run left no test file behind in the drive folder.
    EXPECT_TRUE(std::filesystem::is_empty(fs_path(w.folder.file("drive"))));
    EXPECT_EQ(take_qt_warnings(), QStringList());
}

TEST(TestPanels, TheStressLengthFollowsTheAppAndAShortRunKeepsNothing) {
    PanelWindow w;
    QQuickItem* panel = w.bench("stress");
    const std::vector<AccessibleNode> tree = accessible_tree(*w.window);
    // "1 min" is the first length, and a fresh panel starts with it selected.
    const AccessibleNode* chosen = find_accessible(tree, QAccessible::PageTab, "1 min");
    ASSERT_NE(chosen, nullptr);
    EXPECT_TRUE(chosen->states.contains("selected"));
    EXPECT_NE(find_accessible(tree, QAccessible::PageTabList, ""), nullptr);

    // While a run goes on, neither another length nor another test is taken.
    ASSERT_TRUE(w.press("Start the stress test"));
    // With the fixture's stress tuning, the first length runs until it is stopped, so this stays
    // true until the stop below.
    ASSERT_TRUE(w.stress().running);
    // Both signals go in while the run goes on and are ignored: the memory test does not start and
    // the selected length stays 0.
    emit w.holder.memory_speed_page_data().test_option_chosen("stress", 1);
    emit w.holder.memory_speed_page_data().test_start_clicked("memory");
    EXPECT_FALSE(w.memory().running);
    // Stops through the handler directly rather than through the Stop button.
    w.ui.with_view([](View& view) { test_stop_clicked(view.tests, "stress"); });
    ASSERT_TRUE(w.wait_until([&] { return !w.stress().running; }));
    // The run lasted well under 10 seconds, so it keeps nothing.
    EXPECT_EQ(PanelWindow::text_of(PanelWindow::shown(panel, "BenchNotice")), "Stopped before 10 seconds; nothing was kept.");
    EXPECT_EQ(w.stress().selected, 0);

    // Once the run ended the picker is back; a run that ends by itself before 10 seconds keeps nothing either.
    ASSERT_TRUE(do_accessible_default_action(*w.window, QAccessible::PageTab, "5 min"));
    w.settle();
    EXPECT_EQ(w.stress().selected, 1);
    // The page data's selection and the tab strip's current_index agree.
    EXPECT_EQ(PanelWindow::shown(panel, "TabStrip")->property("current_index").toInt(), 1);
    ASSERT_TRUE(w.press("Start the stress test"));
    // This length ends by itself, so the wait needs no stop.
    ASSERT_TRUE(w.wait_until([&] { return !w.stress().running; }));
    EXPECT_EQ(PanelWindow::text_of(PanelWindow::shown(panel, "BenchNotice")), "Stopped before 10 seconds; nothing was kept.");
    // Neither short run created a stress results file.
    EXPECT_FALSE(std::filesystem::exists(fs_path(w.folder.file("stresstests.txt"))));
    EXPECT_EQ(take_qt_warnings(), QStringList());
}

TEST(TestPanels, AnUnreachableSpeedTestHostIsNamedUnderTheStartBlock) {
    PanelWindow w;
    QQuickItem* panel = w.make("SpeedTestPanel { width: 700 }");
    // Before a run the start block shows and no message line does.
    ASSERT_NE(PanelWindow::shown(panel, "SpeedStartBlock"), nullptr);
    EXPECT_EQ(PanelWindow::shown(panel, "SpeedMessageLine"), nullptr);
    ASSERT_TRUE(w.press("Test the internet speed (goes online)"));
    SpeedTestPageData& speed = w.holder.speed_test_page_data();
    // Waits for both the end and a summary, since the failure text may arrive after running turns
    // false.
    ASSERT_TRUE(w.wait_until([&] { return !speed.test_running() && !speed.latest_summary().isEmpty(); }));
    // The failure summary names the host that could not be reached.
    EXPECT_TRUE(speed.latest_summary().contains("speed.invalid")) << speed.latest_summary().toStdString();
    EXPECT_NE(PanelWindow::shown(panel, "SpeedStartBlock"), nullptr);
    // The message line shows exactly the summary text.
    EXPECT_EQ(PanelWindow::text_of(PanelWindow::shown(panel, "SpeedMessageLine")), speed.latest_summary());
    // A failed run writes no results file.
    EXPECT_FALSE(std::filesystem::exists(fs_path(w.folder.file("speedtests.txt"))));
    EXPECT_EQ(take_qt_warnings(), QStringList());
}

TEST(TestPanels, SpeedAgainstALoopbackServerKeepsItsResultsAndAStartDuringAStopWaits) {
#ifdef _WIN32
    GTEST_SKIP() << "the test starts its loopback server with Linux calls; under Wine the engine's speed test "
                    "tests measure against the server ctest starts";
#else
    PanelWindow w(true);
    // A port of 0 would mean the server did not start, so the run would not be a loopback run.
    ASSERT_TRUE(w.speed_server && w.speed_server->port() != 0);
    QQuickItem* panel = w.make("SpeedTestPanel { width: 700 }");
    SpeedTestPageData& speed = w.holder.speed_test_page_data();
    const std::string path = w.folder.file("speedtests.txt");

    // What the running block showed, noted as the app wrote it: phase, caption, figure and unit.
    struct Shown {
        int phase;
        QString caption;
        QString figure;
        QString unit;
    };
    std::vector<Shown> running;
    bool curve_shown = false;
    // Records only while a run is going; curve_shown stays true once any live chart was non-empty.
    const auto note = [&] {
        if (speed.test_running()) running.push_back({speed.phase(), speed.phase_text(), speed.live_text(), speed.live_unit()});
        curve_shown = curve_shown || !speed.live_chart().isEmpty();
    };
    // All four signals share one handler, so any change to the running flag, the figure, the phase
    // or the chart is noted.
    QObject::connect(&speed, &SpeedTestPageData::test_runningChanged, &speed, note);
    QObject::connect(&speed, &SpeedTestPageData::live_textChanged, &speed, note);
    QObject::connect(&speed, &SpeedTestPageData::phaseChanged, &speed, note);
    QObject::connect(&speed, &SpeedTestPageData::live_chartChanged, &speed, note);

    // The finished curves need two whole seconds of a phase's measuring window, which starts a
    // second in: this first run measures 3.5 s a phase, the later ones the window's short phases.
    w.ui.with_view([](View& view) { view.tests.tuning.speed.limits.seconds = 3.5; });
    // The tuning change above is read when the run starts, so it applies to this run only.
    ASSERT_TRUE(w.press("Test the internet speed (goes online)"));
    ASSERT_TRUE(speed.test_running());
    // While running, the running block replaces the start block.
    EXPECT_NE(PanelWindow::shown(panel, "SpeedTestRunning"), nullptr);
    EXPECT_EQ(PanelWindow::shown(panel, "SpeedStartBlock"), nullptr);
    ASSERT_TRUE(w.wait_until([&] { return !speed.test_running(); }));
    // Later runs use the fixture's 2.5 s phases again.
    w.ui.with_view([](View& view) { view.tests.tuning.speed.limits.seconds = 2.5; });
    // The first figure shown, written with its caption, is "..." without a unit.
    const auto first = std::find_if(running.begin(), running.end(), [](const Shown& s) { return !s.figure.isEmpty(); });
    ASSERT_NE(first, running.end());
    EXPECT_EQ(first->caption, "Measuring the delay");
    EXPECT_EQ(first->figure, "...");
    EXPECT_EQ(first->unit, "");
    // The steps advance one phase at a time, through all three.
    for (size_t i = 1; i < running.size(); ++i) {
        EXPECT_TRUE(running[i].phase == running[i - 1].phase || running[i].phase == running[i - 1].phase + 1) << i;
    }
    // Phases count from 0, so 2 is the third and last.
    EXPECT_EQ(running.back().phase, 2);
    EXPECT_TRUE(curve_shown);
    // A successful run leaves the summary empty.
    EXPECT_EQ(speed.latest_summary(), "") << speed.latest_summary().toStdString();
    EXPECT_TRUE(speed.has_result());
    EXPECT_NE(PanelWindow::shown(panel, "SpeedResultBlock"), nullptr);
    EXPECT_EQ(file_lines(path), 1u);
    // One kept result fills the result block and leaves nothing for the earlier list.
    EXPECT_EQ(PanelWindow::shown(panel, "SpeedHistoryList"), nullptr);

    // The download and upload tiles show their curves, 200 by 32; the delay tile has none.
    const std::vector<QQuickItem*> tiles = find_all(panel, "SpeedResultTile");
    ASSERT_EQ(tiles.size(), 3u);
    // Tile order is download, upload, delay; the delay tile's image has an empty source.
    const QString curves[] = {speed.download_chart(), speed.upload_chart(), QString()};
    for (size_t i = 0; i < 3; ++i) {
        // Relies on each tile's last child holding the curve image as its first child; a change to
        // the tile's layout has to change this path too.
        QQuickItem* image = tiles[i]->childItems().constLast()->childItems().at(0);
        EXPECT_EQ(image->property("source").toUrl().toString(), curves[i]) << i;
        if (i == 2) continue;
        EXPECT_TRUE(curves[i].startsWith("image://charts/speed-")) << curves[i].toStdString();
        EXPECT_TRUE(w.wait_until([&] { return image->property("status").toInt() == 1; })) << i;  // Image.Ready
        EXPECT_EQ(image->width(), 200);
        EXPECT_EQ(image->height(), 32);
    }
    for (const char* name : {"speed-down", "speed-up"}) {
        const QImage curve = w.holder.chart_images().image(name);
        EXPECT_EQ(curve.size(), QSize(200, 32)) << name;
        // A blank image would have one colour; more than one shows a curve was drawn.
        EXPECT_GT(distinct_colours(curve), 1) << name;
    }

    ASSERT_TRUE(w.press("Test the internet speed (goes online)"));
    // The stop comes once the download phase, phase 1, has begun, so a run is cut off partway.
    ASSERT_TRUE(w.wait_until([&] { return speed.phase() == 1; }));
    // The stop and the start are emitted back to back, without letting the event loop run between
    // them.
    emit speed.speed_stop_clicked();
    emit speed.speed_start_clicked();
    // The start does not run at once: running stays false and the stop's summary stands.
    EXPECT_FALSE(speed.test_running());
    EXPECT_EQ(speed.latest_summary(), "Stopped. Nothing was kept.");
    // The stopped run added no line.
    EXPECT_EQ(file_lines(path), 1u);
    // The waiting start begins once the stopped worker has ended, then runs to the end.
    ASSERT_TRUE(w.wait_until([&] { return speed.test_running(); }));
    ASSERT_TRUE(w.wait_until([&] { return !speed.test_running(); }));
    // The completed second run adds the second line.
    EXPECT_EQ(file_lines(path), 2u);
    QQuickItem* earlier = nullptr;
    // The assignment keeps the found list for the height check that follows.
    ASSERT_TRUE(w.wait_until([&] { return (earlier = PanelWindow::shown(panel, "SpeedHistoryList")) != nullptr; }));
    // One earlier row: 1 + 30 + 6 + 24 = 61.
    EXPECT_TRUE(w.wait_until([&] { return earlier->height() == 1 + 30 + 6 + 24; })) << earlier->height();
    EXPECT_EQ(take_qt_warnings(), QStringList());
#endif
}

}  // namespace

namespace {

// Passed to set_color_scheme; in_scheme treats only dark_panels as dark, so any other value picks
// the light colours.
constexpr int dark_panels = 1;
constexpr int light_panels = 2;

// The panels' components in a window of their own, written through the UI globals directly.
struct PanelHost : ComponentHost {
    // Drains warnings from setting up the window, so each test's final check sees only its own.
    PanelHost() { take_qt_warnings(); }
    SpeedTestPageData& speed() { return holder.speed_test_page_data(); }
    MemorySpeedPageData& bench() { return holder.memory_speed_page_data(); }
    void scheme(int value) {
        // The scheme is set, then the window settles so the colour bindings update before they are
        // read.
        holder.color_scheme_data().set_color_scheme(value);
        settle();
    }
    // Positioners lay out when the window draws: two frames bring every column up to date.
    void laid_out() {
        for (int frame = 0; frame < 2; ++frame) {
            // The spy is made before update so a frame swapped right away is not missed; both
            // waits have a 120,000 ms bound.
            QSignalSpy drawn(window, &QQuickWindow::frameSwapped);
            window->update();
            EXPECT_TRUE(drawn.wait(120'000));
        }
    }
};

// The item's own rectangle, mapped into the coordinates of in.
QRectF placed(QQuickItem* item, QQuickItem* in) { return item->mapRectToItem(in, QRectF(0, 0, item->width(), item->height())); }

// The named children of a panel that show, top to bottom; they must stand 15 px below its top,
// 12 px apart, with 15 px left under the last.
std::vector<std::string> stacked(QQuickItem* panel, const std::vector<const char*>& names) {
    std::vector<std::pair<QRectF, std::string>> found;
    for (const char* name : names) {
        if (QQuickItem* item = find_child(panel, name)) found.emplace_back(placed(item, panel), name);
    }
    // Sorting by y makes the returned order the visual order, which callers compare to their
    // expected list.
    std::sort(found.begin(), found.end(), [](const auto& a, const auto& b) { return a.first.y() < b.first.y(); });
    std::vector<std::string> order;
    double next = 15;
    for (const auto& [rect, name] : found) {
        EXPECT_EQ(rect.y(), next) << name;
        // Every shown child spans the full panel width from x = 0.
        EXPECT_EQ(rect.x(), 0) << name;
        EXPECT_EQ(rect.width(), panel->width()) << name;
        next = rect.y() + rect.height() + 12;
        order.push_back(name);
    }
    EXPECT_EQ(panel->height(), next - 12 + 15) << panel->objectName().toStdString();
    return order;
}

// The visible text item showing exactly text.
QQuickItem* text_item(QQuickItem* from, const QString& text) {
    for (QQuickItem* item : from->childItems()) {
        if (!item->isVisible()) continue;
        if (item->inherits("QQuickText") && item->property("text").toString() == text) return item;
        if (QQuickItem* found = text_item(item, text)) return found;
    }
    return nullptr;
}

// QColor::name gives the "#rrggbb" form the Role tables use; a missing item gives an empty string,
// which fails the comparison.
QString colour_name(QQuickItem* item) { return item ? item->property("color").value<QColor>().name() : QString(); }

// The colours of the panels' roles: dark, light.
struct Role {
    const char* dark;
    const char* light;
};
constexpr Role figure{"#eceff3", "#18212c"};
constexpr Role caption{"#aab4c0", "#465260"};
constexpr Role note{"#8b95a1", "#5e6772"};
constexpr Role line_role{"#1f2832", "#e4dfd5"};
constexpr Role track{"#222c37", "#e7e3d9"};

const char* in_scheme(const Role& role, int scheme) { return scheme == dark_panels ? role.dark : role.light; }

std::vector<SpeedResultRow> speed_rows(int n) {
    // Every row is the same; n = 0 gives no rows.
    const SpeedResultRow row{"12 ms delay", "500 Mbps down", "40 Mbps up", "Yesterday at 09:00"};
    return std::vector<SpeedResultRow>(static_cast<size_t>(n), row);
}

}  // namespace

TEST(TestPanelShares, BasePlusAnEqualShareOfTheRestNeverBelowTheMinimum) {
    PanelHost host;
    // Wraps the script function in an item method so it can be called through invokeMethod with
    // QVariant arguments.
    QQuickItem* item = host.make(
        "import \"system_info/shares.js\" as Shares\n"
        "Item { function shares(width, spacing, bases, minimums) {\n"
        "    return Shares.equal_shares(width, spacing, bases, minimums) } }");
    ASSERT_NE(item, nullptr);
    struct Case {
        double width;
        double spacing;
        std::vector<double> bases;
        std::vector<double> minimums;
        std::vector<double> widths;
    };
    const Case cases[] = {
        {300, 10, {40, 60, 50}, {40, 60, 50}, {40 + 130.0 / 3, 60 + 130.0 / 3, 50 + 130.0 / 3}},  // surplus shared
        {110, 10, {40, 60, 50}, {10, 10, 10}, {20, 40, 30}},                                     // shortfall shared
        // One reaches its minimum; the other two give up what it could not.
        {100, 10, {20, 60, 50}, {15, 10, 10}, {15, 37.5, 27.5}},
        {50, 10, {40, 60, 50}, {30, 40, 20}, {30, 40, 20}},  // too narrow: every one at its minimum
        {100, 0, {0, 50}, {30, 0}, {30, 70}},                // a base below its minimum
        {120, 10, {30}, {30}, {120}},
        {120, 10, {}, {}, {}},
    };
    const auto list = [](const std::vector<double>& values) {
        QVariantList out;
        for (const double v : values) out.push_back(v);
        return QVariant(out);
    };
    for (const Case& c : cases) {
        QVariant result;
        ASSERT_TRUE(QMetaObject::invokeMethod(item, "shares", Q_RETURN_ARG(QVariant, result), Q_ARG(QVariant, c.width),
                                              Q_ARG(QVariant, c.spacing), Q_ARG(QVariant, list(c.bases)),
                                              Q_ARG(QVariant, list(c.minimums))));
        // A function's returned JS array can arrive wrapped as a QJSValue, which has to be
        // converted before toList works.
        if (result.canConvert<QJSValue>()) result = result.value<QJSValue>().toVariant();
        const QVariantList widths = result.toList();
        // The width in the failure output tells which case went wrong.
        ASSERT_EQ(static_cast<size_t>(widths.size()), c.widths.size()) << c.width;
        for (size_t i = 0; i < c.widths.size(); ++i)
            EXPECT_NEAR(widths[static_cast<qsizetype>(i)].toDouble(), c.widths[i], 1e-9) << c.width << " " << i;
    }
    EXPECT_EQ(take_qt_warnings(), QStringList());
}

TEST(TestPanelLayout, TheSpeedPanelShowsWhatItsStateCallsFor) {
    PanelHost h;
    QQuickItem* panel = h.make("SpeedTestPanel { width: 600 }");
    ASSERT_NE(panel, nullptr);
    SpeedTestPageData& s = h.speed();
    s.set_duration_text("The delay, then the download and the upload.");
    s.set_start_text("Test the internet speed (goes online)");
    s.set_latest_text("Latest test: Today at 10:00");
    s.set_phase_text("Measuring the delay");
    s.set_live_text("...");
    struct Case {
        bool running;
        bool has_result;
        const char* message;
        int earlier;
        std::vector<std::string> shown;
    };
    const Case cases[] = {
        {false, false, "", 0, {"SpeedStartBlock"}},
        {false, false, "Varnoke could not start the test.", 0, {"SpeedStartBlock", "SpeedMessageLine"}},
        {true, false, "", 0, {"SpeedTestRunning"}},
        {true, false, "", 2, {"SpeedTestRunning", "SpeedHistoryList"}},
        // While running nothing else shows, whatever the rest holds.
        {true, true, "Stopped. Nothing was kept.", 1, {"SpeedTestRunning", "SpeedHistoryList"}},
        {false, true, "", 0, {"SpeedResultBlock"}},
        {false, true, "", 1, {"SpeedResultBlock", "SpeedHistoryList"}},
        {false, true, "Stopped. Nothing was kept.", 5, {"SpeedMessageLine", "SpeedResultBlock", "SpeedHistoryList"}},
        {false, true, "   ", 0, {"SpeedMessageLine", "SpeedResultBlock"}},  // spaces are a message
    };
    for (const Case& c : cases) {
        s.set_test_running(c.running);
        s.set_has_result(c.has_result);
        s.set_latest_summary(c.message);
        // rewrite replaces the whole earlier list, so each case starts from its own count of rows.
        s.earlier_results().rewrite(speed_rows(c.earlier));
        h.laid_out();
        const std::string state =
            std::to_string(c.running) + std::to_string(c.has_result) + c.message + std::to_string(c.earlier);
        // The state string tags every failure from this iteration with its case.
        SCOPED_TRACE(state);
        EXPECT_EQ(stacked(panel, {"SpeedStartBlock", "SpeedTestRunning", "SpeedMessageLine", "SpeedResultBlock",
                                  "SpeedHistoryList"}),
                  c.shown);
        if (QQuickItem* earlier = find_child(panel, "SpeedHistoryList")) {
            // The same 37 + 24 per row as in the live window.
            EXPECT_EQ(earlier->height(), 37 + 24 * c.earlier) << state;
        }
    }
    // The first child is a 1 px divider at the panel's top, which is why stacked expects children
    // to begin 15 px down.
    QQuickItem* divider = panel->childItems().at(0);
    EXPECT_EQ(placed(divider, panel), QRectF(0, 0, 600, 1));
    EXPECT_EQ(take_qt_warnings(), QStringList());
}

TEST(TestPanelLayout, TheSpeedResultTilesAndCurvesByWidth) {
    PanelHost h;
    SpeedTestPageData& s = h.speed();
    // The result state is set before the panel is made, so the tiles exist from its first layout.
    s.set_has_result(true);
    s.set_download_value("512");
    s.set_download_detail("Mbps");
    s.set_upload_value("");
    s.set_upload_detail("not measured");
    QQuickItem* panel = h.make("SpeedTestPanel { width: 900 }");
    ASSERT_NE(panel, nullptr);

    // "ms" follows a delay and only a delay.
    for (const char* delay : {"", "12", "under 1"}) {
        s.set_delay_value(delay);
        h.laid_out();
        const std::vector<QQuickItem*> tiles = find_all(panel, "SpeedResultTile");
        ASSERT_EQ(tiles.size(), 3u);
        // The delay tile is the third; its second child holds the figure text and then the unit
        // text.
        QQuickItem* figures = tiles[2]->childItems().at(1);
        EXPECT_EQ(figures->childItems().at(0)->property("text").toString(), delay);
        // An empty delay has no unit; "12" and "under 1" both get "ms".
        EXPECT_EQ(figures->childItems().at(1)->property("text").toString(), *delay ? "ms" : "") << delay;
    }

    // The tiles share the width, 16 px apart; a curve is as wide as its tile up to 200 px, the
    // live curve as wide as the panel up to 320 px.
    for (const int width : {900, 420, 250}) {
        panel->setWidth(width);
        // Not running, so the result tiles show; the live curve is checked after running is set
        // below.
        s.set_test_running(false);
        h.laid_out();
        const std::vector<QQuickItem*> tiles = find_all(panel, "SpeedResultTile");
        ASSERT_EQ(tiles.size(), 3u);
        for (size_t i = 0; i < 3; ++i) {
            const QRectF tile = placed(tiles[i], panel);
            if (i > 0) {
                // Each tile starts 16 px after the right edge of the one before.
                EXPECT_EQ(tile.x(), placed(tiles[i - 1], panel).right() + 16) << width;
            }
            QQuickItem* image = tiles[i]->childItems().constLast()->childItems().at(0);
            // At 250 wide every tile is narrower than 200, so its curve takes the tile's width; at
            // 900 it stops at 200. Each curve sits 4 px down and is 32 tall.
            EXPECT_EQ(placed(image, image->parentItem()), QRectF(0, 4, std::min(tile.width(), 200.0), 32)) << width << " " << i;
        }
        s.set_test_running(true);
        h.laid_out();
        QQuickItem* running = find_child(panel, "SpeedTestRunning");
        ASSERT_NE(running, nullptr);
        // Relies on the running block's second child holding the live curve as its first child.
        QQuickItem* live = running->childItems().at(1)->childItems().at(0);
        // 900 and 420 give a 320-wide curve, 250 a 250-wide one; it is always 40 tall.
        EXPECT_EQ(placed(live, running).size(), QSizeF(std::min(width, 320), 40)) << width;
    }
    EXPECT_EQ(take_qt_warnings(), QStringList());
}

TEST(TestPanelLayout, AUnitStandsItsGapAfterItsFigureEvenAnEmptyOne) {
    PanelHost h;
    struct Case {
        const char* qml;  // with %1 for the figure
        const char* unit;
        double gap;
    };
    const Case cases[] = {
        {"SpeedResultTile { width: 300; value_text: \"%1\"; unit_text: \"not measured\" }", "not measured", 5},
        {"BenchTileView { width: 300; value: \"%1\"; unit: \"not measured\" }", "not measured", 5},
        {"BenchRunning { width: 300; view: ({running: true, live_value: \"%1\", live_unit: \"ms now\"}) }", "ms now", 6},
    };
    for (const Case& c : cases) {
        for (const char* figure : {"", "512"}) {
            QQuickItem* item = h.make(QString::fromUtf8(c.qml).arg(figure));
            ASSERT_NE(item, nullptr) << c.qml;
            QQuickItem* unit = text_item(item, c.unit);
            ASSERT_NE(unit, nullptr) << c.qml;
            // An empty figure counts as zero width, so the unit stands at the gap alone: x = 5 for
            // the first two cases, 6 for the running block.
            const double figure_width = *figure ? placed(text_item(item, figure), item).width() : 0;
            EXPECT_EQ(placed(unit, item).x(), figure_width + c.gap) << c.qml << " " << figure;
            // The unit keeps a height even when the figure beside it is empty.
            EXPECT_GT(unit->height(), 0) << c.qml;
            item->setVisible(false);
        }
    }
    EXPECT_EQ(take_qt_warnings(), QStringList());
}

TEST(TestPanelLayout, TheBenchPanelShowsItsSevenChildrenByItsRecord) {
    PanelHost h;
    QQuickItem* panel = h.make("BenchPanel { width: 600; kind: \"drive\"; view: MemorySpeedPageData.drive_test }");
    ASSERT_NE(panel, nullptr);
    struct Case {
        bool running;
        bool has_result;
        bool options;
        const char* notice;
        int earlier;
        std::vector<std::string> shown;
    };
    const Case cases[] = {
        {false, false, false, "", 0, {"BenchDescription", "BenchStartRow"}},
        {false, false, true, "", 0, {"BenchDescription", "BenchOptionRow", "BenchStartRow"}},
        {false, false, false, "Varnoke found no drive to test.", 0, {"BenchDescription", "BenchStartRow", "BenchNotice"}},
        {false, true, true, "The result could not be kept: disk full.", 2,
         {"BenchOptionRow", "BenchStartRow", "BenchNotice", "BenchResultBlock", "BenchHistoryList"}},
        {false, true, false, "", 1, {"BenchStartRow", "BenchResultBlock", "BenchHistoryList"}},
        // A running record hides the head, notice and result, whatever they hold.
        {true, true, true, "Stopped. Nothing was kept.", 0, {"BenchRunning"}},
        {true, false, false, "", 1, {"BenchRunning", "BenchHistoryList"}},
    };
    for (const Case& c : cases) {
        // A fresh record per case, so no field carries over from the case before.
        BenchView view;
        view.running = c.running;
        view.has_result = c.has_result;
        if (c.options) view.options = {"C: Test SSD", "D: Test HDD"};
        view.notice = c.notice;
        // assign copies the same history row earlier times.
        view.history.assign(static_cast<size_t>(c.earlier), {"Read 2,000 MB/s, write 1,500 MB/s", "Monday at 10:00"});
        view.description = "Writes and reads a test file.";
        view.option_label = "Drive:";
        view.start_text = "Test the drive speed";
        view.latest = "Latest test: Today at 11:00";
        view.tiles = {{"2,000", "READ", "", "MB/s"}};
        view.steps = {"Test file", "Read", "Write"};
        view.stage = "Reading the test file";
        // Writing the whole record through set_drive_test is what updates the panel bound to
        // drive_test.
        h.bench().set_drive_test(view);
        h.laid_out();
        const std::string state = std::to_string(c.running) + std::to_string(c.has_result) + std::to_string(c.options) +
                                  c.notice + std::to_string(c.earlier);
        EXPECT_EQ(stacked(panel, {"BenchDescription", "BenchOptionRow", "BenchStartRow", "BenchRunning", "BenchNotice",
                                  "BenchResultBlock", "BenchHistoryList"}),
                  c.shown)
            << state;
        for (const char* row : {"BenchOptionRow", "BenchStartRow"}) {
            if (QQuickItem* item = find_child(panel, row)) {
                // The option and start rows are 30 tall whenever they show.
                EXPECT_EQ(item->height(), 30) << row;
            }
        }
        if (QQuickItem* earlier = find_child(panel, "BenchHistoryList")) {
            EXPECT_EQ(earlier->height(), 37 + 24 * c.earlier) << state;
        }
    }
    // As in the speed panel, the first child is the 1 px divider along the top.
    EXPECT_EQ(placed(panel->childItems().at(0), panel), QRectF(0, 0, 600, 1));
    EXPECT_EQ(take_qt_warnings(), QStringList());
}

TEST(TestPanelLayout, StepBarsFillByPhaseAndProgressInBothSchemes) {
    PanelHost h;
    QQuickItem* strip = h.make("SpeedPhaseSteps { width: 500 }");
    QQuickItem* panel = h.make("BenchPanel { width: 500; kind: \"memory\"; view: MemorySpeedPageData.memory_test }");
    ASSERT_TRUE(strip && panel);
    struct Case {
        int step;
        double progress;
        std::array<double, 3> fill;  // of each piece's width
        const char* stages;          // done, current, upcoming
    };
    const Case cases[] = {
        {0, 0, {0.02, 0, 0}, "cuu"}, {1, 0.5, {1, 0.5, 0}, "dcu"}, {2, 1.7, {1, 1, 1}, "ddc"},
        {1, -0.3, {1, 0.02, 0}, "dcu"}, {3, 0.5, {1, 1, 1}, "ddd"}, {-1, 0.5, {0, 0, 0}, "uuu"},
    };
    for (const int scheme : {dark_panels, light_panels}) {
        h.scheme(scheme);
        for (const Case& c : cases) {
            // The strip takes phase and progress as properties, while the bench panel takes them
            // through its record, so both are set from the same case.
            strip->setProperty("phase", c.step);
            strip->setProperty("progress", c.progress);
            BenchView view;
            view.running = true;
            view.steps = {"Read", "Write", "Copy"};
            view.step = c.step;
            view.step_progress = c.progress;
            h.bench().set_memory_test(view);
            h.laid_out();
            for (const char* name : {"SpeedPhaseStep", "BenchStepSegment"}) {
                // Names beginning with S are the strip's pieces; the others belong to the bench
                // panel.
                const std::vector<QQuickItem*> pieces = find_all(name[0] == 'S' ? strip : panel, name);
                ASSERT_EQ(pieces.size(), 3u) << name;
                for (size_t i = 0; i < 3; ++i) {
                    const std::string at = std::string(name) + " " + std::to_string(scheme) + " " + std::to_string(c.step) +
                                           " " + std::to_string(c.progress) + " " + std::to_string(i);
                    // Relies on each piece holding its label first and its bar second, with the
                    // fill as the bar's first child.
                    QQuickItem* label = pieces[i]->childItems().at(0);
                    QQuickItem* bar = pieces[i]->childItems().at(1);
                    QQuickItem* fill = bar->childItems().at(0);
                    EXPECT_NEAR(fill->width(), c.fill[i] * pieces[i]->width(), 1e-6) << at;
                    EXPECT_EQ(bar->height(), 4) << at;
                    EXPECT_EQ(colour_name(bar), in_scheme(track, scheme)) << at;
                    // The fill always takes the theme's accent, in either scheme.
                    EXPECT_EQ(colour_name(fill), h.holder.theme_data().accent().name()) << at;
                    const char stage = c.stages[i];
                    // Current steps take the figure colour and DemiBold, done steps the caption
                    // colour, and upcoming ones the note colour, at normal weight.
                    const Role& role = stage == 'c' ? figure : stage == 'd' ? caption : note;
                    EXPECT_EQ(colour_name(label), in_scheme(role, scheme)) << at;
                    EXPECT_EQ(label->property("font").value<QFont>().weight(),
                              stage == 'c' ? QFont::DemiBold : QFont::Normal)
                        << at;
                }
            }
        }
    }
    // No step is current now, so every label has its normal weight: each step is its label's
    // width plus an equal share of the surplus, 10 px apart.
    const std::vector<QQuickItem*> steps = find_all(strip, "SpeedPhaseStep");
    // The loop leaves the strip at phase −1, the last case, so no label is bold and the widths
    // follow the plain labels.
    double right = 0;
    for (size_t i = 0; i < 3; ++i) {
        if (i > 0) {
            EXPECT_NEAR(steps[i]->x(), right + 10, 1e-6);
        }
        right = steps[i]->x() + steps[i]->width();
        // ceil of the label's implicit width is its natural width; with an equal share added to
        // each, two steps differ in width by exactly their natural widths' difference.
        const auto natural = [&](size_t k) { return std::ceil(steps[k]->childItems().at(0)->implicitWidth()); };
        EXPECT_NEAR(steps[i]->width() - steps[0]->width(), natural(i) - natural(0), 1e-6) << i;
    }
    // The last step ends at the strip's full 500 px.
    EXPECT_NEAR(right, 500, 1e-6);

    // The stress test's one step takes the whole bar; no steps, no pieces.
    for (const std::vector<std::string>& names : {std::vector<std::string>{"Full load"}, std::vector<std::string>{}}) {
        const size_t pieces = names.size();
        BenchView view;
        view.running = true;
        view.steps = names;
        h.bench().set_memory_test(view);
        h.laid_out();
        const std::vector<QQuickItem*> found = find_all(panel, "BenchStepSegment");
        ASSERT_EQ(found.size(), pieces);
        if (pieces == 1) {
            // A single step fills the whole 500 px bar.
            EXPECT_EQ(found[0]->width(), 500);
        }
    }
    EXPECT_EQ(take_qt_warnings(), QStringList());
}

TEST(TestPanelLayout, TheTextsTakeTheirRolesColoursInBothSchemes) {
    PanelHost h;
    QQuickItem* speed = h.make("SpeedTestPanel { width: 700 }");
    // The panels are set 700 and 1200 px down so none covers another.
    QQuickItem* bench = h.make("BenchPanel { y: 700; width: 700; kind: \"memory\"; view: MemorySpeedPageData.memory_test }");
    QQuickItem* stress = h.make("BenchPanel { y: 1200; width: 700; kind: \"stress\"; view: MemorySpeedPageData.stress_test }");
    ASSERT_TRUE(speed && bench && stress);
    SpeedTestPageData& s = h.speed();
    s.set_latest_summary("The result could not be kept: disk full.");
    s.set_latest_text("Latest test: Today at 10:00");
    s.set_download_value("512");
    s.set_download_detail("Mbps");
    s.set_download_range("from 480 to 530 Mbps");
    s.set_delay_value("12");
    s.set_servers_text("Measured with two servers near you.");
    s.notes().replace({{"HD video: yes.", 1}});
    s.earlier_results().rewrite(speed_rows(1));
    s.set_phase_text("Measuring the download");
    s.set_live_text("312");
    s.set_live_unit("Mbps now");
    s.set_data_used_text("120 MB so far.");

    BenchView memory;
    memory.has_result = true;
    memory.latest = "Latest test: Today at 11:00";
    memory.notice = "Stopped. Nothing was kept.";
    memory.tiles = {{"20.5", "READ", "Typical for this memory.", "GB/s"}};
    memory.notes = {{"Fast enough for anything.", 1}};
    memory.spare_text = "1 of 8 GB was spare.";
    memory.history = {{"Read 20 GB/s", "Monday at 10:00"}};
    memory.start_text = "Measure memory speed";
    h.bench().set_memory_test(memory);
    BenchView load;
    // The stress record runs whatever the case's running flag says, since that flag is the speed
    // test's alone.
    load.running = true;
    load.stage = "Full load on every core";
    load.live_value = "88";
    load.live_unit = "°C";
    load.detail = "4 workers, 1:00 left";
    load.steps = {"Full load"};
    h.bench().set_stress_test(load);

    struct Case {
        bool running;  // the speed test's state the text shows in
        const char* text;
        const Role* role;
    };
    const Case cases[] = {
        {false, "The result could not be kept: disk full.", &caption},
        {false, "Latest test: Today at 10:00", &caption},
        {false, "DOWNLOAD, AVERAGE", &caption},
        {false, "512", &figure},
        {false, "Mbps", &caption},
        {false, "from 480 to 530 Mbps", &caption},
        {false, "ms", &caption},
        {false, "Measured with two servers near you.", &note},
        {false, "HD video: yes.", &figure},
        {false, "EARLIER", &caption},
        {false, "Yesterday at 09:00", &caption},
        {false, "500 Mbps down", &figure},
        {true, "Measuring the download", &caption},
        {true, "312", &figure},
        {true, "Mbps now", &caption},
        {true, "120 MB so far.", &note},
        {true, "Download", &figure},
        {true, "Delay", &caption},
        {true, "Upload", &note},
        {false, "Latest test: Today at 11:00", &caption},
        {false, "Stopped. Nothing was kept.", &caption},
        {false, "READ", &caption},
        {false, "20.5", &figure},
        {false, "GB/s", &caption},
        {false, "Typical for this memory.", &caption},
        {false, "Fast enough for anything.", &figure},
        {false, "1 of 8 GB was spare.", &note},
        {false, "Monday at 10:00", &caption},
        {false, "Read 20 GB/s", &figure},
        {false, "Full load on every core", &caption},
        {false, "88", &figure},
        {false, "°C", &caption},
        {false, "4 workers, 1:00 left", &note},
        {false, "Full load", &figure},
    };
    for (const int scheme : {dark_panels, light_panels}) {
        h.scheme(scheme);
        for (const bool running : {false, true}) {
            s.set_test_running(running);
            // has_result is the opposite of running, so the idle pass shows the speed result and
            // the running pass shows the running block.
            s.set_has_result(!running);
            // Phase 1 makes the download the current step: "Download" takes the figure colour,
            // "Delay" as done the caption colour, and "Upload" as upcoming the note colour.
            s.set_phase(1);
            h.laid_out();
            for (const Case& c : cases) {
                if (c.running != running) continue;
                QQuickItem* item = nullptr;
                // The first panel holding the text wins, in the order speed, memory, stress.
                for (QQuickItem* panel : {speed, bench, stress}) {
                    if (!item) item = text_item(panel, QString::fromUtf8(c.text));
                }
                ASSERT_NE(item, nullptr) << c.text;
                EXPECT_EQ(colour_name(item), in_scheme(*c.role, scheme)) << c.text << " " << scheme;
            }
            for (QQuickItem* panel : {speed, bench, stress})
                EXPECT_EQ(colour_name(panel->childItems().at(0)), in_scheme(line_role, scheme)) << scheme;
        }
    }
    EXPECT_EQ(take_qt_warnings(), QStringList());
}

TEST(TestPanelLayout, AScreenReaderFindsTheTextsAndButtonsAndNothingElse) {
    PanelHost h;
    // The tree before any panel is made, subtracted below to leave only what the panels added.
    const std::vector<AccessibleNode> before = accessible_tree(*h.window);
    SpeedTestPageData& s = h.speed();
    s.set_test_running(true);
    s.set_phase_text("Measuring the delay");
    s.set_live_text("...");
    s.set_data_used_text("Nothing used yet.");
    BenchView memory;
    memory.has_result = true;
    memory.latest = "Latest test: Today at 11:00";
    memory.start_text = "Measure memory speed";
    memory.tiles = {{"20.5", "READ", "Typical for this memory.", "GB/s"}};
    memory.notes = {{"Fast enough for anything.", 1}};
    memory.history = {{"Read 20 GB/s", "Monday at 10:00"}};
    h.bench().set_memory_test(memory);
    BenchView stress;
    stress.options = {"1 min", "5 min", "10 min", "30 min"};
    stress.selected = 2;
    stress.option_label = "Length:";
    stress.start_text = "Start the stress test";
    stress.description = "Loads every core.";
    h.bench().set_stress_test(stress);
    ASSERT_NE(h.make("SpeedTestPanel { width: 700 }"), nullptr);
    ASSERT_NE(h.make("BenchPanel { y: 300; width: 700; kind: \"memory\"; view: MemorySpeedPageData.memory_test }"), nullptr);
    ASSERT_NE(h.make("BenchPanel { y: 700; width: 700; kind: \"stress\"; view: MemorySpeedPageData.stress_test }"), nullptr);

    // What the panels added to the window's tree.
    std::vector<AccessibleNode> added = accessible_tree(*h.window);
    // Each old node removes at most one match by role and name, so a repeated node the panels
    // added still remains.
    for (const AccessibleNode& old : before) {
        const auto same = std::find_if(added.begin(), added.end(),
                                       [&](const AccessibleNode& n) { return n.role == old.role && n.name == old.name; });
        if (same != added.end()) added.erase(same);
    }
    for (const AccessibleNode& node : added) {
        // Any other role among the added nodes fails, with its role, name and object name printed.
        EXPECT_TRUE(node.role == QAccessible::StaticText || node.role == QAccessible::Button ||
                    node.role == QAccessible::PageTabList || node.role == QAccessible::PageTab)
            << role_word(node.role).toStdString() << " " << node.name.toStdString() << " " << node.object_name.toStdString();
    }
    const auto has = [&](QAccessible::Role role, const char* name) { return find_accessible(added, role, name) != nullptr; };
    for (const char* text : {"Measuring the delay", "...", "Nothing used yet.", "Delay", "Latest test: Today at 11:00",
                             "READ", "20.5", "GB/s", "Typical for this memory.", "Fast enough for anything.", "EARLIER",
                             "Monday at 10:00", "Read 20 GB/s", "Loads every core.", "Length:"})
        EXPECT_TRUE(has(QAccessible::StaticText, text)) << text;
    for (const char* button : {"Stop", "Measure memory speed", "Start the stress test"}) {
        const AccessibleNode* node = find_accessible(added, QAccessible::Button, button);
        ASSERT_NE(node, nullptr) << button;
        // Each button offers a Press action to screen readers.
        EXPECT_TRUE(node->actions.contains("Press")) << button;
    }
    EXPECT_TRUE(has(QAccessible::PageTabList, ""));
    const AccessibleNode* chosen = find_accessible(added, QAccessible::PageTab, "10 min");
    ASSERT_NE(chosen, nullptr);
    EXPECT_TRUE(chosen->states.contains("selected"));
    // Only the selected length, "10 min", carries the selected state.
    EXPECT_FALSE(find_accessible(added, QAccessible::PageTab, "1 min")->states.contains("selected"));
    EXPECT_EQ(take_qt_warnings(), QStringList());
}

TEST(TestPanelLayout, EarlierRowsKeepTheirWhenColumnAndFitTheirWidth) {
    PanelHost h;
    h.speed().earlier_results().rewrite(
        {{"132 ms delay", "512.4 Mbps down, lowest 480.2 Mbps", "40.7 Mbps up, lowest 38.1 Mbps",
          "Yesterday at 09:00, a long while before the latest test"}});
    BenchView memory;
    memory.history = {{"Read 20.5 GB/s, write 18.2 GB/s, copy 15.0 GB/s", "Monday at 10:00"}};
    h.bench().set_memory_test(memory);
    QQuickItem* speed = h.make("SpeedHistoryList { width: 900 }");
    // No kind is given; the panel shows only the memory record's history.
    QQuickItem* bench = h.make("BenchPanel { y: 200; width: 900; view: MemorySpeedPageData.memory_test }");
    ASSERT_TRUE(speed && bench);
    for (const int width : {900, 560, 420}) {
        speed->setWidth(width);
        bench->setWidth(width);
        h.laid_out();
        QQuickItem* row = find_child(speed, "SpeedHistoryRow");
        ASSERT_NE(row, nullptr);
        const QList<QQuickItem*> cells = row->childItems();
        ASSERT_EQ(cells.size(), 4);
        EXPECT_EQ(cells[0]->x(), 0);
        // The when column stays 190 wide at every width.
        EXPECT_EQ(cells[0]->width(), 190) << width;
        // The three figures, 12 px apart, keep at least an ellipsis and end inside the row.
        for (qsizetype i = 1; i < 4; ++i) {
            // Each figure starts 12 px after the cell before it ends.
            EXPECT_NEAR(cells[i]->x(), cells[i - 1]->x() + cells[i - 1]->width() + 12, 1e-6) << width << " " << i;
            EXPECT_GT(cells[i]->width(), 0) << width << " " << i;
        }
        // The last cell ends inside the row, allowing for rounding.
        EXPECT_LE(cells[3]->x() + cells[3]->width(), width + 1e-6) << width;
        // A bench row's text starts 202 px in and ends at the row's end.
        QQuickItem* when = text_item(bench, "Monday at 10:00");
        ASSERT_NE(when, nullptr);
        // Relies on the history text being the second child of the row that holds the when text.
        QQuickItem* text = when->parentItem()->childItems().at(1);
        // 202 is the 190-wide when column plus a 12 px gap; the text ends at the panel's right
        // edge at every width.
        EXPECT_EQ(placed(text, bench).x(), 202) << width;
        EXPECT_EQ(placed(text, bench).right(), width) << width;
    }
    EXPECT_EQ(take_qt_warnings(), QStringList());
}
