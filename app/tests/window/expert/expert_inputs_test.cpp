// The expert view's panes in the window as the program joins it (the app's glue, its data
// folder, the real workers), fed with synthetic samples and a hardware source of the test's own:
// every page's pane gets what the program holds for it, not an empty input.
#include <QCoreApplication>
#include <QQmlApplicationEngine>
#include <QQuickWindow>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include <fstream>

#include "../../../engine/tests/scratch_folder.h"
#include "base/times.h"
#include "cards/cards.h"
#include "hardware/driver_library.h"
#include "hardware/part_sections.h"
#include "qt_test_support.h"
#include "synthetic_samples.h"
#include "sys/clock.h"
#include "window/shared/history_recording.h"
#include "window/disk_and_network/traffic_glue.h"
#include "window/expert/expert_glue.h"
#include "window/expert/expert_view_data.h"
#include "window/history/history_glue.h"
#include "window/locked_files/locked_files_page_data.h"
#include "window/processes/process_list_glue.h"
#include "window/report/report_page_data.h"
#include "window/shared/main_window.h"
#include "window/shell/app_life.h"
#include "window/shell/ui_globals_holder.h"
#include "window/shell/view.h"
#include "window/shell/window_setup.h"
#include "window/system_info/summary_page_data.h"
#include "window/system_info/system_info_glue.h"
#include "window_glue_stop.h"

namespace {

uint64_t unix_now() { return static_cast<uint64_t>(std::max<int64_t>(file_time_to_unix_seconds(file_time_now()), 0)); }

// The hardware reader's source: a fixed inventory and samples with a processor temperature.
HardwareReaderEnv fake_hardware() {
    HardwareReaderEnv env;
    env.collect_inventory = [] {
        HardwareInfo info;
        ProcessorInfo processor;
        processor.name = "Test Processor 8000";
        processor.threads = 8;
        info.processor = processor;
        info.total_memory = 16ull << 30;
        NetworkAdapter wired;
        wired.alias = "eth0";
        wired.kind = AdapterKind::Wired;
        wired.connected = true;
        info.network_adapters = {wired};
        return std::pair<HardwareInfo, HardwareKeys>{info, HardwareKeys{}};
    };
    env.refresh = [](HardwareInfo&, const HardwareKeys&, CounterQuery*) {};
    env.read_facts = [] { return WindowsFacts{}; };
    env.sample = [](HardwareMonitor&, const HardwareInfo&, const HardwareKeys&) {
        HardwareSample sample;
        sample.driver.kind = DriverStatus::Kind::NotInstalled;
        sample.cpu_load = 0.25f;
        sample.cpu_temp = 61.4f;
        sample.mem_total = 16ull << 30;
        sample.mem_used = 6ull << 30;
        return sample;
    };
    return env;
}

struct InputsWindow {
    ScratchFolder folder;
    UiGlobalsHolder holder;
    QQmlApplicationEngine engine;
    QQuickWindow* window = nullptr;
    UiThread ui;
    int step = 0;
    int hardware_samples = 0;
    // The samples' clock: whole periods of the history's finest files, all in one file and before now.
    uint64_t first_second = unix_now() / 600 * 600 - 590;

    InputsWindow() {
        window = start_main_window(engine, holder, StartOptions{});
        if (!window) return;
        std::unique_ptr<View> view = start_view(holder, {}, folder.file("data"), load_card_library(), nullptr, 7, std::nullopt);
        view->run_later = [this](std::function<void(View&)> f, uint32_t ms) {
            QTimer::singleShot(static_cast<int>(ms), [this, f = std::move(f)] { ui.post_to_ui(f); });
        };
        view->system_info.reader_env = fake_hardware;
        view->system_info.sample_applied = [this] { ++hardware_samples; };
        // One startup entry of the test's own in place of Windows' lists.
        view->startup_ops.list = [](const StartupKeys&, const std::vector<std::string>&) {
            StartupItem item;
            item.id = "approved|HKCU|Test\\StartupApproved\\Run|Chat";
            item.name = "Chat";
            item.command = "C:\\Apps\\chat.exe --quiet";
            return std::vector<StartupItem>{item};
        };
        ui.set_view(std::move(view));
        connect_pages(ui, holder);
        ui.open_posting();
        window->resize(1200, 800);
        window->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(window, 120'000));
        feed(3);
    }
    ~InputsWindow() {
        stop_window_glue(ui);
    }

    MainWindow& main() { return holder.main_window(); }
    ExpertViewData& data() { return holder.expert_view_data(); }
    View& view() { return *ui.view_for_tests(); }
    void settle(int ms = 20) {
        QCoreApplication::processEvents();
        QTest::qWait(ms);
        window->grabWindow();  // lays the items out as the next frame would
    }
    // Samples five seconds apart; from `more_lines` on, each has one line more than before.
    void feed(int samples, int lines = 40) {
        for (int i = 0; i < samples; ++i) {
            SampleMessage message = synthetic_sample(step, lines, 2, 5.0);
            message.unix_time = first_second + 5 * static_cast<uint64_t>(step);
            ui.with_view([&](View& view) {
                // As the sampler does: every tick but the first goes into the history.
                if (message.not_first)
                    record_sampled_tick(*view.history_recorder, message.snapshot, message.unix_time,
                                        message.tick_start - 5.0, message.tick_start);
                apply_sample(view, std::move(message));
            });
            ++step;
            settle(5);
        }
        settle();
    }
    void show(int page) {
        main().set_current_page(page);
        emit main().page_changed(page);
        settle(60);
        feed(1);
    }
    void nerd_out() {
        if (!data().nerd_out()) emit main().toggle_nerd_out();
        settle(60);
    }
    bool wait_for(const std::function<bool()>& done) {
        const bool met = QTest::qWaitFor(done, 120'000);
        settle();
        return met;
    }
    std::vector<std::string> column(size_t index) {
        std::vector<std::string> out;
        for (const ExpertTableRow& row : data().rows().rows()) out.push_back(index < row.cells.size() ? row.cells[index] : "");
        return out;
    }
    std::optional<std::string> fact(const std::string& label) {
        for (RecordListModel<ExpertFact>* side : {&data().facts_left(), &data().facts_right()})
            for (const ExpertFact& f : side->rows())
                if (f.label == label) return f.value;
        return std::nullopt;
    }
    std::vector<std::string> sub_tabs() { return data().sub_tabs().rows(); }
};

bool has(const std::vector<std::string>& list, const std::string& text) {
    return std::find(list.begin(), list.end(), text) != list.end();
}

}  // namespace

// The Rules pane lists the rule the Rules page made; the Report pane names the three sections a
// saved report gains; the Startup pane shows what the startup loader read; the costs pane
// carries the build line.
TEST(ExpertInputs, RulesReportStartupAndBuild) {
    take_qt_warnings();
    InputsWindow w;
    ASSERT_NE(w.window, nullptr);
    w.nerd_out();

    w.show(3);
    EXPECT_EQ(w.data().empty_text(), "No rules yet.");
    emit w.main().new_rule();
    w.feed(1);
    ASSERT_EQ(w.data().rows().rows().size(), 1u);
    EXPECT_FALSE(w.column(0).front().empty());
    // The rule as the Rules page wrote it to rules.txt.
    const std::string written = read_bytes(w.folder.file("data/rules.txt"));
    EXPECT_NE(written.find("\n" + w.column(4).front() + "\n"), std::string::npos) << written;

    w.show(9);
    EXPECT_EQ(w.data().table_caption(), "The report, with the detail");
    size_t added = 0;
    for (RecordListModel<ExpertFact>* side : {&w.data().facts_left(), &w.data().facts_right()})
        for (const ExpertFact& f : side->rows()) added += f.label == "Added";
    EXPECT_EQ(added, 3u);

    w.show(6);
    ASSERT_TRUE(w.wait_for([&] { return !w.data().rows().rows().empty(); }));
    EXPECT_EQ(w.column(0), std::vector<std::string>{"Chat"});

    w.show(11);
    const std::optional<std::string> build = w.fact("Build");
    ASSERT_TRUE(build);
    EXPECT_TRUE(build->starts_with("1.0.0 from commit ")) << *build;
    EXPECT_NE(build->find(", Qt " + std::string(qVersion()) + ", "), std::string::npos) << *build;
    EXPECT_TRUE(build->ends_with("software renderer")) << *build;
    EXPECT_EQ(take_qt_warnings(), QStringList());
}

// The Locked files pane shows the page's last check; before one it asks for a check.
TEST(ExpertInputs, HoldersOfTheLastCheck) {
    take_qt_warnings();
    InputsWindow w;
    ASSERT_NE(w.window, nullptr);
    w.nerd_out();
    w.show(8);
    EXPECT_EQ(w.data().empty_text(), "Check a file or folder first.");
    const std::string file = w.folder.file("held.txt");
    write_bytes(file, "x");
    emit w.holder.locked_files_page_data().look_up_path(QString::fromStdString(file));
    ASSERT_TRUE(w.wait_for([&] {
        w.feed(1);
        return w.data().empty_text() != "Check a file or folder first.";
    }));
    EXPECT_EQ(w.data().summary(), "1 file asked about.");
}

// The History page's Events: the timeline is read for the page's span and carries the program's
// own events (a program that started, the action log's entry) beside Windows' ones.
TEST(ExpertInputs, HistoryTimelineIsReadAndSeeded) {
    take_qt_warnings();
    InputsWindow w;
    ASSERT_NE(w.window, nullptr);
    w.feed(4);
    w.feed(6, 41);  // "Program 0040" starts
    w.nerd_out();
    // A repair that cannot be done here still writes its entry in the action log.
    emit w.data().expert_command(10);
    w.settle();
    emit w.data().expert_command(20);
    ASSERT_TRUE(w.wait_for([&] { return !w.view().action_log.entries.empty() && !w.view().expert.tool_running; }));

    w.show(1);
    ASSERT_TRUE(w.wait_for([&] {
        w.feed(1, 41);
        return w.data().empty_text() != "Reading Windows' logs.";
    }));
    const std::vector<std::string> kinds = w.column(1), texts = w.column(2);
    bool started = false, logged = false;
    for (size_t i = 0; i < kinds.size(); ++i) {
        started = started || (kinds[i] == "Started" && texts[i] == "Program 0040");
        logged = logged || (kinds[i] == "Varnoke" && texts[i] == w.view().action_log.entries.back().name);
    }
    EXPECT_TRUE(started) << testing::PrintToString(texts);
    EXPECT_TRUE(logged) << testing::PrintToString(texts);
}

// System info: the Sensors section has the hardware reader's rows and the driver's line; the
// Speed test section is offered on the Network part only; the report reads the same inventory;
// the process pane counts crashes.
TEST(ExpertInputs, SensorsDriverSpeedTestAndCrashes) {
    take_qt_warnings();
    InputsWindow w;
    ASSERT_NE(w.window, nullptr);
    w.nerd_out();
    w.show(7);
    ASSERT_TRUE(w.wait_for([&] { return w.hardware_samples >= 2; }));
    EXPECT_EQ(w.data().table_caption(), "Honest numbers");
    EXPECT_FALSE(w.data().rows().rows().empty());
    // Without the driver's modules this copy says once that it reads no such sensors.
    EXPECT_EQ(w.data().summary(), driver_modules_built_in() ? QStringLiteral("Sensor driver: PawnIO is not installed.")
                                                            : QStringLiteral("Sensors: ") + QString::fromUtf8(no_sensor_modules_text));
    EXPECT_FALSE(has(w.sub_tabs(), "Speed test"));
    emit w.holder.summary_page_data().section_chosen(QStringLiteral("network"));
    w.settle(60);
    EXPECT_TRUE(has(w.sub_tabs(), "Speed test"));

    // The report describes the PC from the inventory the window already holds.
    w.show(9);
    EXPECT_TRUE(w.wait_for([&] {
        return w.holder.report_page_data().report_text().contains(QStringLiteral("Test Processor 8000"));
    }));

    // The process pane of a line reads its 30-day crashes with the deep details: a count where
    // Windows' events can be read, no fact where they cannot (Wine refuses every event query) or
    // the system keeps none (Linux).
    w.show(0);
    w.ui.with_view([](View& view) { select_row_key(view.list, RowTarget{"line0001", 0}); });
    const auto deep_read = [&] {
        bool read = false;
        w.ui.with_view([&](View& view) { read = view.expert_pane.deep.has_value(); });
        return read;
    };
    ASSERT_TRUE(w.wait_for([&] {
        w.feed(1);
        return deep_read();
    }));
    w.feed(1);
    const RecentProblems problems = system_problem_events(30);
    EXPECT_EQ(w.fact("Crashes, 30 days").has_value(), !problems.failure && !problems.absent);
}

// Turning the view on rebuilds the shown report with the expert detail; turning it off forgets
// the process the pane showed.
TEST(ExpertInputs, TurningOnAndOffFollowsTheReportAndForgetsTheProcess) {
    take_qt_warnings();
    InputsWindow w;
    ASSERT_NE(w.window, nullptr);
    w.show(9);
    const auto report = [&] { return w.holder.report_page_data().report_text(); };
    ASSERT_TRUE(w.wait_for([&] { return !report().isEmpty(); }));
    EXPECT_FALSE(report().contains(QStringLiteral("EXPERT DETAIL (NERD OUT)")));
    w.nerd_out();
    EXPECT_TRUE(w.wait_for([&] { return report().contains(QStringLiteral("EXPERT DETAIL (NERD OUT)")); }));

    w.show(0);
    w.ui.with_view([](View& view) { select_row_key(view.list, RowTarget{"line0001", 0}); });
    w.feed(1);
    ASSERT_TRUE(w.view().expert_pane.shown.has_value());
    emit w.main().toggle_nerd_out();
    w.settle(60);
    EXPECT_FALSE(w.view().expert_pane.shown.has_value());
}
