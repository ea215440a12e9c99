// The System info page in a real offscreen window: the reader fed by a hardware source of the
// test's own (and the real Linux reader once), choosing a part every way a user can, the
// sensor driver's set-up and the restart with administrator rights, landing on a part, and the
// page's geometry.
// Kept whole, though long: one page driven through one fixture.
#include <QAccessible>
#include <QCoreApplication>
#include <QQmlApplicationEngine>
#include <QQmlComponent>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

#include <algorithm>
#include <condition_variable>
#include <functional>
#include <map>
#include <mutex>

#include "accessibility_tree.h"
#include "component_host.h"
#include "console/start_options.h"
#include "hardware/part_lines.h"
#include "qt_test_support.h"
#include "scratch_folder.h"
#include "sys/files.h"
#include "sys/folders.h"
#include "sys/held_data_folder.h"
#include "window/shell/navigation.h"
#include "window/shared/color_scheme_data.h"
#include "window/shell/app_life.h"
#include "window/shell/ui_globals_holder.h"
#include "window/shared/ui_thread.h"
#include "window/shell/view.h"
#include "window/system_info/summary_page_data.h"
#include "window/system_info/system_info_glue.h"

namespace {

constexpr uint64_t gib = uint64_t{1} << 30;

// The inventory the fake reports unless a test replaces a field first: one processor, 16 GiB of
// memory, one drive with a single C: volume and one connected wired adapter; it sets no battery or
// graphics card, which the battery and graphics cases below rely on.
HardwareInfo test_inventory() {
    HardwareInfo info;
    ProcessorInfo processor;
    processor.name = "Test Processor 8000";
    processor.performance_cores = 8;
    processor.threads = 16;
    processor.base_mhz = 3000;
    info.processor = processor;
    info.total_memory = 16 * gib;
    DriveInfo drive;
    drive.model = "Samsung SSD 980";
    drive.size_bytes = 1'000'204'886'016;
    drive.volumes = {{"C:", 100 * gib, 900 * gib}};
    info.drives = {drive};
    NetworkAdapter wired;
    wired.alias = "eth0";
    wired.kind = AdapterKind::Wired;
    wired.connected = true;
    info.network_adapters = {wired};
    return info;
}

// A hardware source of the test's own: the inventory waits until released; each sample moves
// the processor's load.
struct FakeHardware {
    // Guards every field below, since the reader thread's callbacks and the test thread both touch
    // them.
    std::mutex lock;
    // Wakes a collect_inventory blocked on released.
    std::condition_variable released_changed;
    // True by default, so a test that never calls hold() gets its inventory at once.
    bool released = true;
    // Counts samples taken; its value modulo 4 sets each sample's processor load.
    int samples = 0;
    // How many refreshes were given a non-null processor counter query; read it under the lock.
    int refreshes_with_query = 0;
    std::optional<double> net_rate;  // bytes per second in every sample
    uint64_t mem_total = 16 * gib;   // 0: the samples read no memory figures
    std::vector<GpuFigures> gpus;    // the graphics figures of every sample
    HardwareInfo info = test_inventory();

    // Makes the next inventory collection block until release(); the tests call it before
    // show_page starts the reader.
    void hold() {
        std::lock_guard hold(lock);
        released = false;
    }
    // The flag is set under the lock and the waiters are woken after it is dropped, so a woken
    // collector need not block again on the lock; notify_all wakes every collector waiting.
    void release() {
        {
            std::lock_guard hold(lock);
            released = true;
        }
        released_changed.notify_all();
    }
    // Builds the reader's callbacks; each lambda holds its own copy of self, so the fake stays
    // alive as long as the reader keeps any of them, even after the window that made it is gone.
    HardwareReaderEnv env(const std::shared_ptr<FakeHardware>& self) {
        HardwareReaderEnv env;
        env.collect_inventory = [self] {
            std::unique_lock hold(self->lock);
            // Blocks the reader thread, not the UI thread, until released is true; the predicate
            // also covers spurious wake-ups and a release that came before the wait. The keys
            // returned are empty.
            self->released_changed.wait(hold, [&] { return self->released; });
            return std::pair<HardwareInfo, HardwareKeys>{self->info, HardwareKeys{}};
        };
        env.refresh = [self](HardwareInfo&, const HardwareKeys&, CounterQuery* processor_query) {
            std::lock_guard hold(self->lock);
            // The comparison adds 0 or 1, so only refreshes that carry a query count.
            self->refreshes_with_query += processor_query != nullptr;
        };
        // Fixed facts with no shared state, so no lock is taken.
        env.read_facts = [] {
            WindowsFacts facts;
            facts.product_name = "Windows 11 Pro";
            facts.build = 22631;
            return facts;
        };
        env.sample = [self](HardwareMonitor&, const HardwareInfo&, const HardwareKeys&) {
            std::lock_guard hold(self->lock);
            HardwareSample sample;
            sample.driver.kind = DriverStatus::Kind::NotInstalled;
            // Loads cycle 0.20, 0.25, 0.30, 0.35 and back: the first sample has samples 0 and
            // gives 0.20, the fifth has 4 % 4 = 0 and gives 0.20 again.
            sample.cpu_load = 0.2f + 0.05f * static_cast<float>(self->samples++ % 4);
            sample.mem_total = self->mem_total;
            // With mem_total 0 the used figure is 0 too, the sample without memory figures that
            // MemoryAndNetworkSectionsWaitForTheirFigures needs.
            sample.mem_used = self->mem_total == 0 ? 0 : 6 * gib;
            // Eight cores with the same fixed figures in every sample.
            sample.cores.resize(8, CoreFigures{{0.3f, 0.1f}, 3000, 2900});
            sample.net_rate = self->net_rate;
            sample.gpus = self->gpus;
            return sample;
        };
        return env;
    }
};

// A field of the row a delegate shows (a model object or a map).
QVariant row_field(const QObject* item, const char* row, const char* field) {
    // The row property is tried first as a QObject and otherwise read as a map; a field absent
    // from either gives an invalid QVariant, whose text is empty, so a title lookup simply fails
    // to match.
    const QVariant value = item->property(row);
    if (QObject* object = value.value<QObject*>()) return object->property(field);
    return value.toMap().value(QString::fromLatin1(field));
}

// The real main window with a View whose hooks are the test's: the fake reader unless real_reader
// is set, counters of started threads and applied samples, recorded restart arguments and a quit
// flag. Tests change the View only through act(), which runs on the UI thread's view and then
// settles the window.
struct SystemWindow {
    UiGlobalsHolder holder;
    QQmlApplicationEngine engine;
    QQuickWindow* window = nullptr;
    UiThread ui;
    std::shared_ptr<FakeHardware> hardware = std::make_shared<FakeHardware>();
    // Counts threads the view actually started; refused ones are not counted.
    int threads_started = 0;
    // Incremented by sample_applied each time a sample reaches the view; wait_for_samples counts
    // from it.
    int hardware_samples = 0;
    bool quit_asked = false;
    // The arguments of each restart request, in the order they were made.
    std::vector<std::vector<std::string>> restarts;

    explicit SystemWindow(const std::vector<std::string>& args = {}, bool real_reader = false) {
        window = load_main_window(engine, holder);
        auto view = std::make_unique<View>();
        view->globals = &holder;
        view->start = read_start_options(args);
        view->arguments = args;
        view->quit = [this] { quit_asked = true; };
        // Without real_reader the view gets the fake's callbacks; with it reader_env stays unset,
        // which TheRealReaderShowsThisMachine relies on to read this machine.
        if (!real_reader) view->system_info.reader_env = [h = hardware] { return h->env(h); };
        view->system_info.sample_applied = [this] { ++hardware_samples; };
        // Records the arguments and answers with restart_answer as it stands at call time, so a
        // test can change the answer between presses.
        view->system_info.restart_as_admin = [this](const std::vector<std::string>& arguments) {
            restarts.push_back(arguments);
            return restart_answer;
        };
        view->system_info.start_thread = [this](std::string name, std::function<void()> body) -> Result<NamedThread> {
            // A thread whose name equals refused_thread fails with an error instead of starting
            // and is not counted in threads_started.
            if (name == refused_thread) return Error{"The system refused the thread.", 8};
            ++threads_started;
            return start_named_thread(std::move(name), default_thread_stack, std::move(body));
        };
        // Applies the start options' part before the view is handed to the UI thread, the landing
        // LandingOnAPart checks.
        land_on_start_part(*view);
        ui.set_view(std::move(view));
        ui.open_posting();
        connect_system_info(ui, holder.summary_page_data());
        window->resize(1200, 800);
        window->show();
        // Waits up to 120 s for the window to be exposed, since clicks later map item centres to
        // scene coordinates of a shown window.
        EXPECT_TRUE(QTest::qWaitForWindowExposed(window, 120'000));
    }
    // Releases a held fake first: a reader blocked in collect_inventory waits on released, so
    // joining the readers before release() would never return. Only then is posting closed, the
    // readers joined on the view and leftover posted work run.
    ~SystemWindow() {
        hardware->release();
        ui.close_posting();
        ui.with_view(join_hardware_readers);
        ui.run_leftovers();
    }

    // The answer restart_as_admin gives; Declined by default, so a restart asks to quit only once
    // a test sets Started.
    AdminRestartResult restart_answer = AdminRestartResult::Declined;
    // Name of the thread start_thread refuses.
    std::string refused_thread;

    SummaryPageData& page() { return holder.summary_page_data(); }
    View& view() { return *ui.view_for_tests(); }
    // Runs f on the view through the UI thread and stops the test at once if the view is not
    // available, then settles so the window shows f's effects before the next check.
    void act(const std::function<void(View&)>& f) {
        ASSERT_TRUE(ui.with_view(f));
        settle();
    }
    void show_page() {
        act([](View& v) { switch_page(v, PageId::SystemInfo); });
    }
    void settle() { settle_window(*window); }
    // Polls for up to 120 s while processing events, then settles whether or not the condition was
    // met; the result says which.
    bool wait_for(const std::function<bool()>& condition) {
        const bool met = QTest::qWaitFor(condition, 120'000);
        settle();
        return met;
    }
    // The target is fixed from the count at call time: with 4 samples applied, wait_for_samples(2)
    // waits for 6, so samples applied earlier never count.
    bool wait_for_samples(int n) {
        const int target = hardware_samples + n;
        return wait_for([&] { return hardware_samples >= target; });
    }
    // Depth-first, each parent before its children; an invisible item is skipped with its whole
    // subtree, so only what is on screen is found.
    static void collect(const char* name, QQuickItem* from, std::vector<QQuickItem*>& out) {
        for (QQuickItem* child : from->childItems()) {
            if (!child->isVisible()) continue;
            if (child->objectName() == QLatin1String(name)) out.push_back(child);
            collect(name, child, out);
        }
    }
    std::vector<QQuickItem*> items(const char* name) {
        std::vector<QQuickItem*> out;
        collect(name, window->contentItem(), out);
        return out;
    }
    QQuickItem* item(const char* name) {
        const auto found = items(name);
        // The first match in that order, or null when nothing visible has the name.
        return found.empty() ? nullptr : found.front();
    }
    // Tabs are matched by their delegate's item title, not by objectName, which every tab shares.
    QQuickItem* part_tab(const QString& title) {
        for (QQuickItem* tab : items("PartListItem"))
            if (row_field(tab, "item", "title").toString() == title) return tab;
        return nullptr;
    }
    // Cards are matched the same way, by their row's title.
    QQuickItem* card(const QString& title) {
        for (QQuickItem* c : items("PartOverview"))
            if (row_field(c, "row", "title").toString() == title) return c;
        return nullptr;
    }
    // Clicks the item's centre mapped to window coordinates; a null target fails the test before
    // any click.
    void click(QQuickItem* target) {
        ASSERT_NE(target, nullptr);
        QTest::mouseClick(window, Qt::LeftButton, {}, target->mapToScene({target->width() / 2, target->height() / 2}).toPoint());
        settle();
    }
    void press_key(QQuickItem* target, Qt::Key key) {
        ASSERT_NE(target, nullptr);
        // Keys go through the child named FocusRingArea, the last such child if there are several,
        // focused as by Tab, so the key reaches the handler a keyboard user would; a target
        // without one fails the test.
        QQuickItem* ring = nullptr;
        for (QQuickItem* child : target->childItems())
            if (child->objectName() == QLatin1String("FocusRingArea")) ring = child;
        ASSERT_NE(ring, nullptr);
        ring->forceActiveFocus(Qt::TabFocusReason);
        QTest::keyClick(window, key);
        settle();
    }
    // Text of the first visible item of that name, or empty when none shows.
    std::string text_of(const char* name) {
        QQuickItem* found = item(name);
        return found ? found->property("text").toString().toStdString() : std::string();
    }
};


// The last sensor section's status text, the board's line in these tests, or empty when there are
// no sections.
std::string board_status(SummaryPageData& page) {
    const auto& rows = page.part_sensors().rows();
    return rows.empty() ? std::string() : rows.back().status;
}

}  // namespace

TEST(SystemInfoView, ANewUserReadsThePartsAndChoosesDrives) {
    // Drains warnings left by earlier tests so the final check sees only this test's.
    take_qt_warnings();
    SystemWindow w;
    // Holding the inventory keeps the page in its reading state for the first checks.
    w.hardware->hold();
    w.show_page();
    ASSERT_NE(w.item("SystemInfoPage"), nullptr);
    EXPECT_EQ(w.page().section_title(), "Summary");
    EXPECT_EQ(w.text_of("PartHeading"), "Summary");
    EXPECT_EQ(w.text_of("PartStatus"), "Reading the hardware.");
    EXPECT_NE(w.item("HardwareLoading"), nullptr);
    EXPECT_EQ(w.item("StatusLine"), nullptr);
    EXPECT_EQ(w.text_of("SystemInfoSentence"), "What this PC is made of, and how each part is doing.");

    w.hardware->release();
    // Once released the reader lists the parts; one applied sample is enough for the full page.
    ASSERT_TRUE(w.wait_for_samples(1));
    EXPECT_EQ(w.item("HardwareLoading"), nullptr);
    EXPECT_NE(w.item("StatusLine"), nullptr);
    EXPECT_EQ(w.text_of("SystemInfoSentence"), w.page().sensors_text().toStdString());
    // Eight part tabs, and no Battery tab since test_inventory has no battery.
    EXPECT_EQ(w.items("PartListItem").size(), 8u);
    EXPECT_EQ(w.part_tab("Battery"), nullptr);
    EXPECT_EQ(w.items("SummaryTile").size(), w.page().summary_rows().rows().size());
    EXPECT_EQ(w.items("SummaryTile").size(), 5u);
    EXPECT_EQ(w.items("PartOverview").size(), 7u);
    EXPECT_EQ(w.item("ClosingNote"), nullptr);

    // Each way of choosing writes the key before the app hears of it.
    std::vector<QString> seen_at_emit;
    // Records the section as it stands when section_chosen fires: an entry of drives proves the
    // key was written before the signal.
    QObject::connect(&w.page(), &SummaryPageData::section_chosen, &w.page(),
                     [&](const QString&) { seen_at_emit.push_back(w.page().section()); });
    const auto check_drives = [&](const char* how) {
        EXPECT_EQ(w.page().section(), "drives") << how;
        EXPECT_EQ(seen_at_emit.back(), "drives") << how;
        EXPECT_EQ(w.text_of("PartHeading"), w.page().section_title().toStdString()) << how;
        EXPECT_NE(w.page().section_title(), "Drives") << how;  // the drives' name line
        EXPECT_EQ(w.text_of("PartStatus"), w.page().hardware_status().toStdString()) << how;
        EXPECT_FALSE(w.items("PartFactLine").empty()) << how;
        EXPECT_NE(w.item("PartFactsFrame"), nullptr) << how;
        EXPECT_EQ(w.item("SummaryTileRow"), nullptr) << how;
    };
    const auto back_to_summary = [&] {
        w.click(w.part_tab("Summary"));
        EXPECT_EQ(w.page().section(), "summary");
    };
    w.click(w.part_tab("Drives"));
    check_drives("tab click");
    // Choosing the part already shown must still emit once more.
    const size_t emitted = seen_at_emit.size();
    w.click(w.part_tab("Drives"));
    EXPECT_EQ(seen_at_emit.size(), emitted + 1) << "the same part again emits again";
    check_drives("the same tab again");
    back_to_summary();
    w.press_key(w.part_tab("Drives"), Qt::Key_Space);
    check_drives("Space on the tab");
    back_to_summary();
    w.press_key(w.part_tab("Drives"), Qt::Key_Return);
    check_drives("Return on the tab");
    back_to_summary();
    // Runs the tab's accessible default action, the path a screen reader takes, found by role and
    // name.
    ASSERT_TRUE(do_accessible_default_action(*w.window, QAccessible::PageTab, QStringLiteral("Drives")));
    w.settle();
    check_drives("the tab's accessible action");
    back_to_summary();
    w.click(w.card("Drives"));
    check_drives("card click");
    back_to_summary();
    w.press_key(w.card("Drives"), Qt::Key_Space);
    check_drives("Space on the card");
    back_to_summary();
    w.press_key(w.card("Drives"), Qt::Key_Return);
    check_drives("Return on the card");
    back_to_summary();
    // The Drives card is fourth in the overview; the key check guards that index.
    const SummaryPartRow drives = w.page().part_overview().rows()[3];
    ASSERT_EQ(drives.key, "drives");
    // The card's accessible name is title, detail and headline joined as title: detail. headline,
    // with ". note" only when a note exists, the format PartsPageGeometry pins down.
    const QString label = QString::fromStdString(drives.title + ": " + drives.detail + ". " + drives.headline +
                                                 (drives.note.empty() ? "" : ". " + drives.note));
    ASSERT_TRUE(do_accessible_default_action(*w.window, QAccessible::Button, label)) << label.toStdString();
    w.settle();
    check_drives("the card's accessible action");
    // Any Qt warning raised while choosing fails the test.
    EXPECT_TRUE(take_qt_warnings().isEmpty());
}

// The Drives part weighs the reported kind against the drive test's latest figures on the drive.
TEST(SystemInfoView, ADriveFasterThanItsReportedKindIsNotCalledThatKind) {
    SystemWindow w;
    // The fake reports the drive as an SSD, while drive test figures with reads up to about 3.5
    // GB/s are handed to the view before the page opens; the expected Kind line begins with
    // Reported as rather than stating the kind outright.
    w.hardware->info.drives[0].kind = DriveKind::Ssd;
    DriveResult fast{1'700'000'000, "C:", "Samsung SSD 980", {}, {}};
    fast.reads = {3'500'000'000.0, 2'000'000'000.0, 400'000'000.0, 60'000'000.0};
    w.act([&](View& view) {
        view.tests.drive.results = {fast};
        view.tests.drive.loaded = true;
    });
    w.show_page();
    ASSERT_TRUE(w.wait_for_samples(1));
    // Sets the key and then emits, the same order the page's own choosing keeps.
    w.page().set_section("drives");
    emit w.page().section_chosen("drives");
    // Looks for the Kind row's value across every facts section; empty while no such row exists,
    // so the wait below keeps polling.
    const auto kind = [&] {
        for (const PartSection& section : w.page().part_facts().rows())
            for (const PartRow& row : section.rows)
                if (row.label == "Kind") return row.value;
        return std::string();
    };
    // Polled rather than checked once; on failure the last value read is printed.
    EXPECT_TRUE(w.wait_for([&] { return kind() == "Reported as a SATA solid-state drive, 1 TB"; })) << kind();
}

// A part's test section waits for the parts to be listed: none while the hardware is read.
TEST(SystemInfoView, NoTestSectionBeforeThePartsAreListed) {
    SystemWindow w;
    w.hardware->hold();
    w.show_page();
    // Each part with a test: its key, the caption its test section carries and the objectName of
    // its panel.
    const struct {
        const char* key;
        const char* caption;
        const char* panel;
    } parts[] = {{"memory", "MEMORY SPEED", "BenchPanel"}, {"processor", "STRESS TEST", "BenchPanel"},
                 {"drives", "DRIVE SPEED", "BenchPanel"}, {"network", "SPEED TEST", "SpeedTestPanel"}};
    const auto captions = [&] {
        QStringList texts;
        for (QQuickItem* caption : w.items("CaptionLabel")) texts.append(caption->property("text").toString());
        return texts;
    };
    // Chooses the way the page does: key first, then the signal, then a settle.
    const auto choose = [&](const char* key) {
        w.page().set_section(QString::fromLatin1(key));
        emit w.page().section_chosen(QString::fromLatin1(key));
        w.settle();
    };
    for (const auto& part : parts) {
        SCOPED_TRACE(part.key);
        choose(part.key);
        // With the inventory held nothing is listed yet, so no part may show its test section.
        EXPECT_EQ(w.page().part_list().rows().size(), 0u);
        EXPECT_FALSE(captions().contains(QString::fromLatin1(part.caption)));
        EXPECT_EQ(w.item(part.panel), nullptr);
    }
    // After the release each part's caption and panel must appear.
    w.hardware->release();
    ASSERT_TRUE(w.wait_for_samples(1));
    for (const auto& part : parts) {
        SCOPED_TRACE(part.key);
        choose(part.key);
        EXPECT_TRUE(captions().contains(QString::fromLatin1(part.caption)));
        EXPECT_NE(w.item(part.panel), nullptr);
    }
}

TEST(SystemInfoView, ChoosingAPartByName) {
    SystemWindow w;
    w.hardware->release();
    w.show_page();
    ASSERT_TRUE(w.wait_for_samples(1));
    // Names a user may give and the section each should leave shown; the cases run in order, so
    // foo is judged against the drives left by disks.
    const struct {
        const char* name;
        const char* shown;
    } cases[] = {
        {"ram", "memory"},           {"graphics card", "graphics"}, {"disks", "drives"},
        {"foo", "drives"},           // unknown: nothing changes
        {"Summary", "summary"},      {"processor", "processor"},
        {"battery", "summary"},      // no battery in this PC
    };
    for (const auto& c : cases) {
        w.act([&](View& v) { choose_part(v, c.name); });
        EXPECT_EQ(w.page().section(), c.shown) << c.name;
        // The memory, processor and drives end with their test panel, the others with none.
        w.settle();
        const std::string shown = c.shown;
        // The panel kind expected for the section: memory, stress or drive, and an empty string,
        // meaning no panel, for the rest.
        const char* kind = shown == "memory" ? "memory" : shown == "processor" ? "stress" : shown == "drives" ? "drive" : "";
        QQuickItem* panel = w.item("BenchPanel");
        // A panel shows exactly when a kind is expected.
        EXPECT_EQ(panel != nullptr, *kind != '\0') << c.name;
        if (panel) {
            EXPECT_EQ(panel->property("kind").toString(), QString::fromLatin1(kind)) << c.name;
        }
    }
}

TEST(SystemInfoView, TheReaderRunsOnlyWhileThePageShows) {
    SystemWindow w;
    w.show_page();
    // Opening the page starts one reader thread.
    EXPECT_EQ(w.threads_started, 1);
    ASSERT_TRUE(w.wait_for_samples(3));
    // Each sample on the page keeps the one reader.
    w.act([](View& v) { switch_page(v, PageId::SystemInfo); });
    EXPECT_EQ(w.threads_started, 1);

    // Leaving stops it; what it still sends changes nothing.
    const std::shared_ptr<std::atomic<bool>> ended = w.view().system_info.readers.front().ended;
    const HardwareSample kept = *w.view().system_info.sample;
    w.act([](View& v) { switch_page(v, PageId::Monitor); });
    // Leaving clears reader_stop at once; the thread itself ends later.
    EXPECT_FALSE(w.view().system_info.reader_stop);
    EXPECT_TRUE(w.wait_for([&] { return ended->load(); }));
    // A sample arriving after the stop, with a load none of the fake's samples give (0.99 against
    // 0.20 to 0.35), so any effect would show.
    HardwareSampleMessage late;
    late.sample.cpu_load = 0.99f;
    w.act([&](View& v) { apply_hardware_sample(v, std::move(late)); });
    EXPECT_EQ(w.view().system_info.sample->cpu_load, kept.cpu_load);

    // Back after more than 5 s: every ring starts again from its last value, then takes the new one.
    double now = 1000;
    // A test clock fixed at 1000 s with the last read at 994 s, 6 s ago, past the 5 s limit.
    w.act([&](View& v) {
        v.system_info.clock = [&now] { return now; };
        v.system_info.read_at = now - 6;
    });
    w.show_page();
    EXPECT_EQ(w.threads_started, 2);
    ASSERT_TRUE(w.wait_for_samples(1));
    // Each history ring holds at most its re-seeded last value and the new one; the processor load
    // ring has exactly both.
    for (const auto& [id, ring] : w.view().system_info.history.rings) EXPECT_LE(ring.values.size(), 2u) << id;
    EXPECT_EQ(w.view().system_info.history.rings.at("cpu.load").values.size(), 2u);

    // A sample while the window is hidden stops the reader.
    w.act([](View& v) {
        v.window_hidden = true;
        SampleMessage message;
        apply_sample(v, std::move(message));
    });
    EXPECT_FALSE(w.view().system_info.reader_stop);
}

TEST(SystemInfoView, AReaderThatCannotStartIsTriedAgain) {
    SystemWindow w;
    // start_thread refuses threads named hardware, so opening the page cannot start its reader.
    w.refused_thread = "hardware";
    w.show_page();
    // The failure leaves no stop handle and no waiting flag, so a later visit tries again.
    EXPECT_FALSE(w.view().system_info.reader_stop);
    EXPECT_FALSE(w.view().system_info.waiting);
    w.refused_thread.clear();
    // The same page again, now that threads may start.
    w.act([](View& v) { switch_page(v, PageId::SystemInfo); });
    EXPECT_TRUE(w.view().system_info.reader_stop);
}

TEST(SystemInfoView, LandingOnAPart) {
    // Command-line cases: the page the start options should name and the section expected once
    // that page shows; a null shown means no part is stored.
    const struct {
        std::vector<std::string> args;
        std::optional<PageId> page;
        const char* shown;
    } cases[] = {
        {{"--page", "system", "--tab", "drives"}, PageId::SystemInfo, "drives"},
        {{"--tab", " Graphics Card "}, PageId::SystemInfo, "graphics"},
        {{"--page", "monitor", "--tab", "drives"}, PageId::Monitor, nullptr},
        {{"--tab", "battery"}, PageId::SystemInfo, "summary"},
        {{"--page", "system", "--tab", "disk"}, PageId::SystemInfo, "summary"},
    };
    for (const auto& c : cases) {
        // A fresh window per case, built from its arguments; the last argument labels failures.
        SystemWindow w(c.args);
        EXPECT_EQ(w.view().start.page, c.page) << c.args.back();
        // With another page named, the tab is not stored.
        if (!c.shown) {
            EXPECT_FALSE(w.view().system_part) << c.args.back();
            continue;
        }
        // Opens the page the start options chose.
        w.act([](View& v) { switch_page(v, *v.start.page); });
        // The first case waits out three samples: each rebuild keeps the part.
        ASSERT_TRUE(w.wait_for_samples(&c == &cases[0] ? 3 : 1)) << c.args.back();
        EXPECT_EQ(w.page().section(), c.shown) << c.args.back();
    }
}

namespace {

// A set-up whose steps wait for the test's go-ahead, one step at a time.
struct SetupScript {
    // Guards allowed.
    std::mutex lock;
    std::condition_variable changed;
    // The highest step released so far.
    int allowed = 0;
    // Holds the set-up folder, whose removal SettingUpTheSensorDriver checks.
    ScratchFolder scratch;

    // Releases every step up to step; each waiting step rechecks under the lock.
    void allow(int step) {
        {
            std::lock_guard hold(lock);
            allowed = step;
        }
        changed.notify_all();
    }
    // Blocks the set-up thread until the test has allowed this step or a later one.
    void wait_turn(int step) {
        std::unique_lock hold(lock);
        changed.wait(hold, [&] { return allowed >= step; });
    }
    // Builds the set-up's callbacks over a shared script: the download waits at steps 1 and 2 and
    // the installer run at step 3, so each progress line can be seen before the next step may go
    // on.
    static DriverSetupSteps steps(const std::shared_ptr<SetupScript>& self, std::function<bool(const std::string&)> progress,
                                  std::function<bool(const DriverInstallOutcome&)> outcome) {
        DriverSetupSteps steps;
        steps.folder = self->scratch.file("Varnoke-sensors");
        steps.download = [self, progress](const std::string& folder) -> InstallerDownload {
            self->wait_turn(1);
            progress("Checking that tervalk signed the download.");
            self->wait_turn(2);
            (void)create_folders(folder);
            // Writes a small file named as the installer into the folder and reports its path as
            // downloaded.
            const std::string path = join_path(folder, "PawnIO_setup.exe");
            (void)write_file_atomically(path, "MZ");
            return DownloadedInstaller{path, {}};
        };
        // The check returns no message, so the run goes on to the installer.
        steps.check_before_start = [](const std::string&) { return std::optional<std::string>(); };
        steps.run_installer = [self](const std::string&) {
            self->wait_turn(3);
            return InstallerRun{InstallerRun::Kind::Ran, {}};
        };
        // A fixed library path, so the set-up finds the library once installed.
        steps.find_library = [] { return std::optional<std::string>("/opt/pawnio"); };
        // progress was copied into the download lambda above, so moving it here leaves that copy
        // working.
        steps.post_progress = std::move(progress);
        steps.post_outcome = std::move(outcome);
        return steps;
    }
};

}  // namespace

TEST(SystemInfoView, SettingUpTheSensorDriver) {
    SystemWindow w;
    auto script = std::make_shared<SetupScript>();
    w.act([&](View& v) {
        v.system_info.modules = true;
        v.system_info.setup_steps = [script](auto progress, auto outcome) {
            return SetupScript::steps(script, std::move(progress), std::move(outcome));
        };
        // Lands on the Board part, whose sensor section carries the set-up action.
        v.system_part = static_cast<uint8_t>(PartKind::Board);
    });
    w.show_page();
    ASSERT_TRUE(w.wait_for_samples(1));
    const OverviewSection before = w.page().part_sensors().rows().back();
    EXPECT_EQ(before.action_label, "Set up sensors (downloads from GitHub)");
    EXPECT_EQ(before.action, 1);
    // Reader threads started so far, to tell the set-up's thread apart.
    const int readers = w.threads_started;

    // Action 1 starts the set-up on one more thread.
    w.act([](View& v) { set_up_sensors(v, 1); });
    EXPECT_EQ(w.threads_started, readers + 1);
    EXPECT_EQ(board_status(w.page()), "Downloading PawnIO from GitHub.");
    // No action label while the set-up runs.
    EXPECT_EQ(w.page().part_sensors().rows().back().action_label, "");
    // A second press while it runs starts nothing.
    w.act([](View& v) { set_up_sensors(v, 1); });
    EXPECT_EQ(w.threads_started, readers + 1);

    const char* lines[] = {"Checking that tervalk signed the download.",
                           "Waiting for the PawnIO installer. Windows asks for permission first.",
                           "PawnIO is installed. Windows lets Varnoke use it only with administrator rights."};
    // Releases each step in turn and waits for its line; step n's expected line is lines[n - 1].
    for (int step = 1; step <= 3; ++step) {
        script->allow(step);
        EXPECT_TRUE(w.wait_for([&] { return board_status(w.page()) == lines[step - 1]; }))
            << lines[step - 1] << " / " << board_status(w.page());
    }
    // After installing, the view's reset flag is set and the download folder is gone.
    EXPECT_TRUE(w.view().system_info.reset->load());
    EXPECT_EQ(path_kind(script->scratch.file("Varnoke-sensors")), PathKind::Missing);
}

TEST(SystemInfoView, SetUpOutcomesAndTheRestart) {
    // Starts with no-admin, a page, a tab and a data folder, to see which of them the restart
    // passes on.
    SystemWindow w({"--no-admin", "--page", "system", "--tab", "memory", "--data-dir", "D"});
    w.act([](View& v) {
        v.system_info.modules = true;
        v.system_part = static_cast<uint8_t>(PartKind::Board);
    });
    w.show_page();
    ASSERT_TRUE(w.wait_for_samples(1));
    using Kind = DriverInstallOutcome::Kind;
    // For each outcome: whether the app runs elevated, the status line expected and whether the
    // set-up button is offered again.
    const struct {
        DriverInstallOutcome outcome;
        bool elevated;
        const char* line;
        bool button;
    } cases[] = {
        {{Kind::Installed, {}}, true, "PawnIO is installed. Reading the sensors.", false},
        {{Kind::Declined, {}}, false, "Windows' permission prompt was declined, so nothing was installed.", true},
        {{Kind::InstallerClosed, {}}, true, "The installer closed without installing PawnIO.", true},
        {{Kind::BadSignature, {}}, false,
         "The download did not carry tervalk's signature, so Varnoke deleted it and installed nothing.", true},
        {{Kind::DownloadFailed, "no connection"}, true, "The download did not finish (no connection). Nothing was installed.",
         true},
        {{Kind::InstallerNotStarted, "Windows error 2"}, false,
         "The installer did not start (Windows error 2). Nothing was installed.", true},
    };
    for (const auto& c : cases) {
        w.act([&](View& v) {
            v.elevated = c.elevated;
            show_driver_setup_outcome(v, c.outcome);
        });
        EXPECT_EQ(board_status(w.page()), c.line);
        // A button shows exactly when its label is non-empty.
        EXPECT_EQ(w.page().part_sensors().rows().back().action_label.empty(), !c.button) << c.line;
    }

    // A set-up whose thread cannot start says so and can be tried again.
    w.act([](View& v) { v.elevated = false; });
    w.refused_thread = "sensor-setup";
    w.act([](View& v) { set_up_sensors(v, 1); });
    EXPECT_EQ(board_status(w.page()), "Varnoke could not start the set-up.");
    // The failure is reported and action 1 is offered again.
    EXPECT_EQ(w.page().part_sensors().rows().back().action, 1);

    // The restart: declined keeps this copy; started quits it.
    w.act([](View& v) { set_up_sensors(v, 2); });
    ASSERT_EQ(w.restarts.size(), 1u);
    EXPECT_EQ(w.restarts[0], (std::vector<std::string>{"--page", "system", "--tab", "board"}));
    EXPECT_FALSE(w.quit_asked);
    // Started this time, so the next press asks the app to quit.
    w.restart_answer = AdminRestartResult::Started;
    w.act([](View& v) { set_up_sensors(v, 2); });
    EXPECT_TRUE(w.quit_asked);
    // Other codes do nothing.
    w.act([](View& v) { set_up_sensors(v, 0); });
    EXPECT_EQ(w.restarts.size(), 2u);
}

// One answer to "is a network connected" for the summary's tile and the Network part's sensor
// line; the speed is not always known (a virtual adapter).
TEST(SystemInfoView, TheNetworkTileAndSensorLineAgree) {
    NetworkAdapter wired;
    wired.alias = "eth0";
    wired.kind = AdapterKind::Wired;
    wired.connected = true;
    // The same adapter with a known link speed of 1 Gbps; wifi_off never sets connected.
    NetworkAdapter fast = wired;
    fast.link_bits_per_second = 1'000'000'000;
    NetworkAdapter wifi_off;
    wifi_off.alias = "wlan0";
    wifi_off.kind = AdapterKind::WiFi;
    const struct {
        const char* what;
        std::vector<NetworkAdapter> adapters;
        std::string tile;
        std::string line;
    } cases[] = {
        {"speed unknown", {wired}, "Online", "Ethernet."},
        {"speed known", {wifi_off, fast}, "1 Gbps", "Ethernet at 1 Gbps."},
        {"nothing connected", {wifi_off}, "Offline", "No network is connected."},
    };
    // The speed known case lists the unconnected Wi-Fi first, so the answer must come from the
    // connected adapter rather than the first one.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // A window of its own per case, so the reader collects that case's adapters.
        SystemWindow w;
        w.hardware->info.network_adapters = c.adapters;
        // 2048 bytes per second in every sample gives the traffic meter its figures.
        w.hardware->net_rate = 2048;
        w.show_page();
        ASSERT_TRUE(w.wait_for_samples(2));
        std::string tile;
        for (const SummaryRow& row : w.page().summary_rows().rows())
            if (row.caption == "Network") tile = row.value;
        EXPECT_EQ(tile, c.tile);
        w.click(w.part_tab("Network"));
        // One more sample after choosing Network before its sensors are read.
        ASSERT_TRUE(w.wait_for_samples(1));
        const auto& sensors = w.page().part_sensors().rows();
        ASSERT_EQ(sensors.size(), 1u);
        EXPECT_EQ(sensors.front().note, c.line);
        EXPECT_EQ(sensors.front().meters.size(), 1u);  // the traffic meter, after two samples
        EXPECT_NE(w.text_of("PartHeading"), "");
    }
}

// Each Summary tile agrees with its part's row and fits: the Memory tile rounds as the Memory row
// does, a PC without drives reads "None" and "No drives reported" (never "0 drives"), and the
// Network tile of a link whose speed is not known shows its value whole.
TEST(SystemInfoView, TheSummaryTilesAgreeWithTheirRowsAndFit) {
    SystemWindow w;
    NetworkAdapter wired;
    wired.alias = "eth0";
    wired.kind = AdapterKind::Wired;
    wired.connected = true;
    w.hardware->info.network_adapters = {wired};
    w.hardware->info.drives.clear();
    // 23.5 GiB in total with 6 GiB used per sample gives the note 6.0 of 23.5 GB.
    w.hardware->mem_total = 23 * gib + gib / 2;
    w.hardware->net_rate = 2048;
    w.show_page();
    ASSERT_TRUE(w.wait_for_samples(2));
    w.settle();
    std::map<std::string, SummaryRow> tiles;
    for (const SummaryRow& row : w.page().summary_rows().rows()) tiles[row.caption] = row;
    std::map<std::string, SummaryPartRow> parts;
    for (const SummaryPartRow& row : w.page().part_overview().rows()) parts[row.key] = row;
    EXPECT_EQ(tiles["Memory"].note, "6.0 of 23.5 GB");
    // The Memory card's headline is the tile's note plus in use, so both round alike.
    EXPECT_EQ(parts["memory"].headline, tiles["Memory"].note + " in use");
    EXPECT_EQ(tiles["Drives"].value, "None");
    EXPECT_EQ(tiles["Drives"].note, "No drives reported");
    EXPECT_EQ(parts["drives"].detail, "No drives reported");
    // Every tile's texts are shown whole.
    std::vector<QQuickItem*> texts;
    // Collects every descendant at any depth that has a truncated property, the text items.
    std::function<void(QQuickItem*)> collect = [&](QQuickItem* item) {
        for (QQuickItem* child : item->childItems()) {
            if (child->property("truncated").isValid()) texts.push_back(child);
            collect(child);
        }
    };
    const std::vector<QQuickItem*> shown = w.items("SummaryTile");
    ASSERT_EQ(shown.size(), 5u);
    for (QQuickItem* tile : shown) collect(tile);
    ASSERT_FALSE(texts.empty());
    for (QQuickItem* text : texts)
        EXPECT_FALSE(text->property("truncated").toBool()) << text->property("text").toString().toStdString();
}

// The Memory and Network parts show their meter's section only once a sample has given that
// figure: no empty block before, no link line without its meter.
TEST(SystemInfoView, MemoryAndNetworkSectionsWaitForTheirFigures) {
    SystemWindow w;
    {
        // Locked, since the reader thread reads mem_total while sampling.
        std::lock_guard hold(w.hardware->lock);
        w.hardware->mem_total = 0;
    }
    w.show_page();
    ASSERT_TRUE(w.wait_for_samples(2));
    // With mem_total 0 and net_rate unset, neither part has its figure yet.
    for (const char* part : {"Memory", "Network"}) {
        SCOPED_TRACE(part);
        w.click(w.part_tab(QString::fromLatin1(part)));
        ASSERT_TRUE(w.wait_for_samples(1));
        EXPECT_TRUE(w.page().part_sensors().rows().empty());
        EXPECT_TRUE(w.items("SensorSection").empty());
    }
    {
        // Gives both figures; the sections appear on a later sample.
        std::lock_guard hold(w.hardware->lock);
        w.hardware->mem_total = 16 * gib;
        w.hardware->net_rate = 2048;
    }
    for (const char* part : {"Memory", "Network"}) {
        SCOPED_TRACE(part);
        w.click(w.part_tab(QString::fromLatin1(part)));
        // Polls until the part's sensor rows appear.
        ASSERT_TRUE(w.wait_for([&] { return !w.page().part_sensors().rows().empty(); }));
        const auto& sensors = w.page().part_sensors().rows();
        ASSERT_EQ(sensors.size(), 1u);
        ASSERT_EQ(sensors.front().meters.size(), 1u);
        EXPECT_EQ(sensors.front().meters.front().label, part == std::string("Memory") ? "In use" : "Traffic");
        EXPECT_EQ(w.items("SensorSection").size(), 1u);
    }
}

// A graphics card whose figures were read shows them on its tile and counts in the headline.
TEST(SystemInfoView, AGraphicsCardsFiguresReachTheSummary) {
    SystemWindow w;
    // One card with 8 GiB of its own memory; each sample reports 71 °C, 2 GiB used and a 0.4 power
    // share, shown as 40%.
    GraphicsCard card;
    card.name = "Test Graphics 9000";
    card.dedicated_bytes = 8 * gib;
    w.hardware->info.graphics = {card};
    GpuFigures figures;
    figures.temperature = 71.0f;
    figures.dedicated_used = 2 * gib;
    figures.power_share = 0.4f;
    w.hardware->gpus = {figures};
    w.show_page();
    ASSERT_TRUE(w.wait_for_samples(2));
    std::optional<SummaryRow> tile;
    for (const SummaryRow& row : w.page().summary_rows().rows())
        if (row.caption == "Graphics card") tile = row;
    ASSERT_TRUE(tile);
    EXPECT_EQ(tile->value, "71 °C");
    EXPECT_EQ(tile->note, "40% power");
    // The card is the warmest part, so the sentence names it.
    EXPECT_EQ(w.page().sensors_text().toStdString(),
              "Everything runs cool. The warmest part is the graphics card, at 71 °C.");
    // The pill beside that sentence is read once by a screen reader.
    const QString pill = w.page().sensors_detail();
    ASSERT_FALSE(pill.isEmpty());
    w.settle();
    // Counts nodes named as the pill: exactly one means it is neither missing nor read twice.
    const std::vector<AccessibleNode> nodes = accessible_tree(*w.window);
    EXPECT_EQ(std::count_if(nodes.begin(), nodes.end(), [&](const AccessibleNode& n) { return n.name == pill; }), 1)
        << accessible_lines(nodes).toStdString();
}

TEST(SystemInfoView, TheReaderKeepsTheProcessorClockQuery) {
    SystemWindow w;
    w.show_page();
    ASSERT_TRUE(w.wait_for_samples(2));
    // The lock is held to the end of the test so the reader cannot change the count while it is
    // read.
    std::lock_guard hold(w.hardware->lock);
    // Two samples taken, at least two refreshes given a processor query.
    EXPECT_GE(w.hardware->refreshes_with_query, 2);
}

TEST(SystemInfoView, TheRealReaderShowsThisMachine) {
    // No fake: the view's own reader reads the machine the test runs on, so only figures any
    // machine has are checked.
    SystemWindow w({}, true);
    w.show_page();
    ASSERT_TRUE(w.wait_for_samples(1));
    const auto& cards = w.page().part_overview().rows();
    ASSERT_FALSE(cards.empty());
    EXPECT_EQ(cards.front().key, "processor");
    EXPECT_FALSE(cards.front().detail.empty());
    for (const SummaryPartRow& card : cards)
        if (card.key == "memory") {
            // The memory card's headline carries its amount in use.
            EXPECT_NE(card.headline.find(" GB in use"), std::string::npos) << card.headline;
        }
}


TEST(SystemInfoView, PartsPageGeometry) {
    take_qt_warnings();
    // Builds single components outside the main window, all sharing the host's SummaryPageData.
    ComponentHost c;
    SummaryPageData& page = c.holder.summary_page_data();
    // The tiles share the detail column's width less 28 px, 10 px apart.
    const struct {
        double view_width;
        int tiles;
        double tile_width;
    } widths[] = {{700, 3, 652.0 / 3}, {600, 4, 135.5}, {828, 4, 192.5}, {700, 1, 672}};
    for (const auto& w : widths) {
        // Fills the tile model with w.tiles empty rows before each page is made.
        page.summary_rows().rewrite(std::vector<SummaryRow>(static_cast<size_t>(w.tiles), SummaryRow{}));
        // The page is made 216 px wider than view_width, and the expected widths take view_width
        // as the detail column: 700 less 28 is 672, less two 10 px gaps is 652, over three tiles
        // 652 / 3; 600 with four tiles gives (572 - 30) / 4 = 135.5.
        QQuickItem* parts = c.make(QStringLiteral("PartsPage { width: %1; height: 500 }").arg(w.view_width + 216));
        ASSERT_NE(parts, nullptr);
        EXPECT_NEAR(parts->property("tile_width").toDouble(), w.tile_width, 1e-9) << w.view_width;
    }
    // The list column is 168 px whatever the page's width.
    page.part_list().rewrite({{"summary", "Summary", 0}, {"processor", "Processor", 2}});
    for (int width : {300, 1500}) {
        QQuickItem* parts = c.make(QStringLiteral("PartsPage { width: %1; height: 500 }").arg(width));
        // 168 px at both 300 and 1500 px wide.
        for (QQuickItem* tab : find_all(parts, "PartListItem")) EXPECT_EQ(tab->width(), 168) << width;
        EXPECT_EQ(find_child(parts, "PartList")->width(), 168);
    }

    // Tiles at 0, 210, 420 in a row 92 px high; the picture from 150 px on.
    page.summary_rows().rewrite({{false, "Processor", "", "3 GHz", "12 %"}, {}, {}});
    QQuickItem* row = c.make(QStringLiteral("SummaryTileRow { width: 700; tile_width: 200; model: SummaryPageData.summary_rows }"));
    const auto tiles = find_all(row, "SummaryTile");
    ASSERT_EQ(tiles.size(), 3u);
    EXPECT_EQ(row->height(), 92);
    // x = 210 times i: the 200 px tile_width plus a 10 px gap.
    for (size_t i = 0; i < 3; ++i) EXPECT_EQ(tiles[i]->x(), 210.0 * static_cast<double>(i));
    // 150 px is the edge: 149.9 shows no graph, 150 shows one.
    for (double width : {149.9, 150.0}) {
        QQuickItem* tile = c.make(QStringLiteral("SummaryTile { tile_width: %1; row: ({caption: \"a\", value: \"b\", "
                                                 "note: \"c\", graph: \"\", has_graph: true}) }").arg(width));
        QQuickItem* picture = find_child(tile, "TileGraph");
        EXPECT_EQ(picture != nullptr, width >= 150) << width;
        if (picture) {
            // The graph sits 68 px in from the tile's right edge and 14 px down: at 82 on a 150 px
            // tile.
            EXPECT_EQ(picture->mapToItem(tile, {0, 0}), QPointF(width - 68, 14));
        }
    }

    // Part tabs: the label's room beside the dot, the dot's colour by level.
    const struct {
        int level;
        const char* dot;  // dark scheme; none below 2
    } dots[] = {{0, nullptr}, {1, nullptr}, {2, "#e0b050"}, {3, "#ef7070"}, {4, "#ef7070"}};
    // Scheme 1, the one the dot colours below are given for.
    c.holder.color_scheme_data().set_color_scheme(1);
    for (const auto& d : dots) {
        QQuickItem* tab = c.make(QStringLiteral("PartListItem { item: ({key: \"memory\", title: \"Memory\", level: %1}) }").arg(d.level));
        // The label gives up 15 px when a dot shows, 142 without and 127 with, and the dot sits at
        // x 149.
        EXPECT_EQ(find_child(tab, "PartListLabel")->width(), d.dot ? 127 : 142) << d.level;
        QQuickItem* dot = find_child(tab, "PartListDot");
        EXPECT_EQ(dot != nullptr, d.dot != nullptr) << d.level;
        if (dot) {
            EXPECT_EQ(dot->property("color").value<QColor>().name(), d.dot) << d.level;
            EXPECT_EQ(dot->x(), 149);
        }
    }

    // Overview cards: at least 46 px, one button each with its label.
    const struct {
        SummaryPartRow row;
        const char* label;
    } cards[] = {
        {{0, "2.1 of 16 GB in use", "memory", "Memory", "16 GB", ""}, "Memory: 16 GB. 2.1 of 16 GB in use"},
        {{0, "", "board", "Board", "ASUS PRIME", ""}, "Board: ASUS PRIME. "},
        {{3, "", "processor", "Processor", "Test 8000", "Package 95 °C, hot"},
         "Processor: Test 8000. . Package 95 °C, hot"},
    };
    for (const auto& card : cards) {
        // One card at a time in the overview model.
        page.part_overview().rewrite({card.row});
        QQuickItem* frame = c.make(QStringLiteral("PartOverviewFrame { width: 700; model: SummaryPageData.part_overview }"));
        QQuickItem* item = find_child(frame, "PartOverview");
        ASSERT_NE(item, nullptr);
        EXPECT_GE(item->height(), 46);
        // The frame is 8 px taller than its single card.
        EXPECT_EQ(frame->height(), item->height() + 8);
        // The third case shows an empty headline leaving two dots between detail and note.
        EXPECT_EQ(accessible_name(item), QString::fromUtf8(card.label));
        QQuickItem* dot = find_child(item, "PartOverviewDot");
        // A dot shows only when the row has a note.
        EXPECT_EQ(dot != nullptr, !card.row.note.empty());
        if (dot) {
            EXPECT_EQ(dot->property("color").value<QColor>().name(), "#ef7070");
        }
    }

    // Facts: an empty block is 32 px; the caption is upper-cased in full.
    QQuickItem* empty = c.make(QStringLiteral("PartFacts { block_width: 600; section: ({title: \"\", subtitle: \"\", rows: []}) }"));
    // 32 px even with no title and no rows.
    EXPECT_EQ(empty->height(), 32);
    // größe in full upper case is GRÖSSE: ß becomes two letters, so a character-by-character
    // mapping would not match.
    QQuickItem* facts = c.make(QStringLiteral(
        "PartFacts { block_width: 600; section: ({title: \"größe\", subtitle: \"\", rows: [{label: \"Speed\", value: "
        "\"2400 MT/s\", note: \"\", tone: 2}]}) }"));
    bool caption_found = false;
    for (QQuickItem* text : find_all(facts, ""))
        if (text->property("text").toString() == QStringLiteral("GRÖSSE")) caption_found = true;
    EXPECT_TRUE(caption_found);
    // The tone 2 row carries a dot.
    EXPECT_NE(find_child(facts, "PartFactDot"), nullptr);
    EXPECT_EQ(find_all(facts, "PartFactLine").size(), 1u);
    // Covers the whole test, since the warnings were drained at its start.
    const QStringList warnings = take_qt_warnings();
    EXPECT_TRUE(warnings.isEmpty()) << warnings.join('\n').toStdString();
}

TEST(SystemInfoView, WhatAScreenReaderAndTheScreenShow) {
    SystemWindow w;
    w.show_page();
    ASSERT_TRUE(w.wait_for_samples(1));
    // Rebuilds the accessible tree on each call, so each check sees the page as it is now.
    const auto has = [&](QAccessible::Role role, const QString& name) {
        return find_accessible(accessible_tree(*w.window), role, name) != nullptr;
    };
    EXPECT_TRUE(has(QAccessible::StaticText, "System info"));
    EXPECT_TRUE(has(QAccessible::StaticText, w.page().sensors_detail()));
    EXPECT_TRUE(has(QAccessible::StaticText, w.page().sensors_text()));
    EXPECT_TRUE(has(QAccessible::PageTabList, "Parts"));
    const std::vector<AccessibleNode> tree = accessible_tree(*w.window);
    const AccessibleNode* summary = find_accessible(tree, QAccessible::PageTab, "Summary");
    const AccessibleNode* drives = find_accessible(tree, QAccessible::PageTab, "Drives");
    ASSERT_TRUE(summary && drives);
    // The Summary tab is selected at first, Drives is not.
    EXPECT_TRUE(summary->states.contains("selected"));
    EXPECT_FALSE(drives->states.contains("selected"));
    // Every card is a button named in the title: detail. headline format.
    for (const SummaryPartRow& card : w.page().part_overview().rows())
        EXPECT_TRUE(has(QAccessible::Button, QString::fromStdString(card.title + ": " + card.detail + ". " + card.headline +
                                                                    (card.note.empty() ? "" : ". " + card.note))))
            << card.key;

    // A part with facts has its caption. Memory known only by its total has its amount in the
    // heading and its sensors, and no caption over an empty block. One with nothing to show has
    // the closing note.
    w.act([](View& v) { choose_part(v, "processor"); });
    EXPECT_TRUE(has(QAccessible::StaticText, "WHAT IT IS"));
    w.act([](View& v) { choose_part(v, "memory"); });
    // Memory here has no facts, so no WHAT IT IS caption, but its SENSORS caption shows.
    EXPECT_TRUE(w.page().part_facts().rows().empty());
    EXPECT_FALSE(has(QAccessible::StaticText, "WHAT IT IS"));
    EXPECT_TRUE(has(QAccessible::StaticText, "SENSORS"));
    w.act([](View& v) { choose_part(v, "graphics"); });
    // The closing note must show exactly when the graphics part has neither facts nor sensors,
    // whichever the reader produced.
    const bool nothing = w.page().part_facts().rows().empty() && w.page().part_sensors().rows().empty();
#ifdef _WIN32
    const QString closing = "Windows tells Varnoke nothing more about this part.";
#else
    const QString closing = "This system tells Varnoke nothing more about this part.";
#endif
    EXPECT_EQ(has(QAccessible::StaticText, closing), nothing);

    // The processor part is drawn in both schemes.
    w.act([](View& v) { choose_part(v, "processor"); });
    // Both colour schemes, 1 and 2, in turn.
    for (int scheme : {1, 2}) {
        w.holder.color_scheme_data().set_color_scheme(scheme);
        w.settle();
        const QImage shot = w.window->grabWindow();
        ASSERT_FALSE(shot.isNull());
        // Compares every seventh pixel in both directions with the centre pixel; any difference
        // means something is drawn, so a blank or single-colour window fails.
        const QRgb first = shot.pixel(shot.width() / 2, shot.height() / 2);
        bool varied = false;
        for (int y = 0; y < shot.height() && !varied; y += 7)
            for (int x = 0; x < shot.width() && !varied; x += 7) varied = shot.pixel(x, y) != first;
        EXPECT_TRUE(varied) << scheme;
    }
}
