#include "history/recorder.h"

#include <filesystem>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "full_disk.h"
#include "history/upkeep.h"
#include "history_fixture.h"

namespace {

std::vector<std::string> history_names(const std::string& folder) {
    std::vector<std::string> names;
    std::optional<HistoryListing> listing = list_history_folder(folder);
    if (!listing) return names;
    while (auto file = next_history_file(*listing)) names.push_back(file->path.substr(folder.size() + 1));
    std::sort(names.begin(), names.end());
    return names;
}

const AppPoint* app_in(const LoadedHistory& loaded, const HistoryPoint& point, std::string_view key) {
    for (const AppPoint& app : point.apps)
        if (loaded.apps[app.app].key == key) return &app;
    return nullptr;
}

}  // namespace

TEST(HistoryRecorder, KeepDaysAreClamped) {
    EXPECT_EQ(make_history_recorder("x", 0).keep_days, 1u);
    EXPECT_EQ(make_history_recorder("x", 7).keep_days, 7u);
    EXPECT_EQ(make_history_recorder("x", 90).keep_days, 30u);
}

TEST(HistoryRecorder, AveragesRoundTrip) {
    RecorderRig rig;
    HistorySample a = pc_sample({app_sample("c:\\apps\\edit.exe", 0.1f, 100 << 20, 4096)});
    a.apps[0].path = "C:\\Apps\\Edit.exe";
    a.apps[0].gpu = 0.2f;
    a.apps[0].net = 64'000;
    a.gpu = 0.5f;
    a.net = true;
    a.net_down = 6'400;
    a.net_up = 640;
    a.cpu = 0.1f;
    HistorySample b = a;
    b.weight = 3;
    b.cpu = 0.5f;
    b.apps[0].cpu = 0.3f;
    b.apps[0].memory = 300 << 20;
    b.apps[0].gpu.reset();
    rig.tick(history_t0, a);
    rig.tick(history_t0 + 1, b);
    close_history(rig.recorder);

    const LoadedHistory loaded = load_history(rig.folder, HistoryKind::Fine, 0, UINT64_MAX);
    ASSERT_EQ(loaded.apps.size(), 1u);
    EXPECT_EQ(loaded.apps[0].name, "App c:\\apps\\edit.exe");
    EXPECT_EQ(loaded.apps[0].path, "c:\\apps\\edit.exe");  // "=": the key, whatever its case
    ASSERT_EQ(loaded.points.size(), 1u);
    const HistoryPoint& p = loaded.points[0];
    EXPECT_EQ(p.time, history_t0);
    EXPECT_EQ(p.seconds, 4u);  // the seconds the ticks stood for, not the period's 5
    EXPECT_FLOAT_EQ(p.cpu, 0.4f);  // (0.1 + 3 * 0.5) / 4
    EXPECT_EQ(p.memory_used, uint64_t{4} << 30);
    EXPECT_EQ(p.memory_total, uint64_t{16} << 30);
    EXPECT_EQ(p.disk, 10 * 1024.0);
    EXPECT_FLOAT_EQ(*p.gpu, 0.5f);
    EXPECT_TRUE(p.net);
    EXPECT_EQ(p.net_down, 6'400.0);
    EXPECT_EQ(p.net_up, 640.0);
    EXPECT_TRUE(p.first_in_file);
    EXPECT_EQ(std::vector<uint32_t>(p.started.begin(), p.started.end()), std::vector<uint32_t>{0});
    ASSERT_EQ(p.apps.size(), 1u);
    EXPECT_FLOAT_EQ(p.apps[0].cpu, 0.25f);       // (0.1 + 0.9) / 4
    EXPECT_EQ(p.apps[0].memory, 250u << 20);      // (100 + 900) / 4 MiB
    EXPECT_EQ(p.apps[0].disk, 4096.0);
    EXPECT_FLOAT_EQ(*p.apps[0].gpu, 0.05f);       // 0.2 over the period's 4 seconds
    EXPECT_EQ(p.apps[0].net, 64'000.0);

    for (const HistoryKind kind : {HistoryKind::Minute, HistoryKind::Five}) {
        const LoadedHistory other = load_history(rig.folder, kind, 0, UINT64_MAX);
        ASSERT_EQ(other.points.size(), 1u);
        EXPECT_EQ(other.points[0].seconds, 4u);
        EXPECT_FLOAT_EQ(other.points[0].cpu, 0.4f);
    }
}

TEST(HistoryRecorder, BadFiguresCountAsZero) {
    RecorderRig rig;
    HistorySample s = pc_sample({app_sample("a", std::nanf(""), 1 << 20, -5)});
    s.cpu = std::numeric_limits<float>::infinity();
    s.disk = std::nan("");
    s.gpu = -1.0f;
    s.net = true;
    s.net_down = -3;
    s.net_up = std::numeric_limits<double>::infinity();
    rig.tick(history_t0, s);
    close_history(rig.recorder);
    const LoadedHistory loaded = load_history(rig.folder, HistoryKind::Fine, 0, UINT64_MAX);
    ASSERT_EQ(loaded.points.size(), 1u);
    const HistoryPoint& p = loaded.points[0];
    EXPECT_EQ(p.cpu, 0.0f);
    EXPECT_EQ(p.disk, 0.0);
    EXPECT_EQ(p.gpu, 0.0f);
    EXPECT_TRUE(p.net);
    EXPECT_EQ(p.net_down, 0.0);
    EXPECT_EQ(p.net_up, 0.0);
    EXPECT_EQ(p.apps[0].cpu, 0.0f);
    EXPECT_EQ(p.apps[0].disk, 0.0);
}

TEST(HistoryRecorder, HiddenWindowTicksWeighTen) {
    RecorderRig rig;
    rig.ticks(history_t0, history_t0 + 60, 10, pc_sample({}, 10));
    close_history(rig.recorder);
    const LoadedHistory fine = load_history(rig.folder, HistoryKind::Fine, 0, UINT64_MAX);
    ASSERT_EQ(fine.points.size(), 6u);
    for (const HistoryPoint& p : fine.points) EXPECT_EQ(p.seconds, 10u);
    const LoadedHistory minute = load_history(rig.folder, HistoryKind::Minute, 0, UINT64_MAX);
    ASSERT_EQ(minute.points.size(), 1u);
    EXPECT_EQ(minute.points[0].seconds, 60u);
}

TEST(HistoryRecorder, ShutdownWritesTheUnfinishedPeriod) {
    RecorderRig rig;
    HistorySample busy = pc_sample();
    busy.cpu = 0.8f;
    rig.ticks(history_t0, history_t0 + 20, 1, busy);
    close_history(rig.recorder);
    const LoadedHistory minute = load_history(rig.folder, HistoryKind::Minute, 0, UINT64_MAX);
    ASSERT_EQ(minute.points.size(), 1u);
    EXPECT_EQ(minute.points[0].seconds, 20u);     // it stands for the 20 seconds recorded, not the minute
    EXPECT_FLOAT_EQ(minute.points[0].cpu, 0.8f);  // over the 20 seconds summed
    EXPECT_EQ(load_history(rig.folder, HistoryKind::Fine, 0, UINT64_MAX).points.size(), 4u);
}

TEST(HistoryRecorder, RecordsReachTheDiskAboutOnceAMinute) {
    RecorderRig rig;
    rig.ticks(history_t0, history_t0 + 60, 1, pc_sample());
    EXPECT_TRUE(load_history(rig.folder, HistoryKind::Fine, 0, UINT64_MAX).points.empty());
    rig.tick(history_t0 + 60, pc_sample());  // 60 s after the first tick's flush
    EXPECT_EQ(history_names(rig.folder).size(), 2u);  // fine and minute; no five-minute period closed
    EXPECT_EQ(load_history(rig.folder, HistoryKind::Fine, 0, UINT64_MAX).points.size(), 12u);
    EXPECT_GT(rig.recorder.stats.bytes_written, 32u);
}

TEST(HistoryRecorder, ClockSetBackStartsNewFiles) {
    RecorderRig rig;
    rig.ticks(history_t0, history_t0 + 30, 1, pc_sample());
    const uint64_t back = history_t0 + 30 - 3'600;
    rig.ticks(back, back + 30, 1, pc_sample());
    close_history(rig.recorder);
    const std::vector<std::string> names = history_names(rig.folder);
    for (const HistoryKind kind : {HistoryKind::Fine, HistoryKind::Minute, HistoryKind::Five}) {
        const uint64_t length = history_period_length(kind);
        const uint64_t first = history_t0 - history_t0 % length;
        const uint64_t after = back - back % length;
        EXPECT_NE(std::find(names.begin(), names.end(), history_file_name(kind, first)), names.end());
        EXPECT_NE(std::find(names.begin(), names.end(), history_file_name(kind, after)), names.end())
            << history_file_name(kind, after);
    }
    const LoadedHistory fine = load_history(rig.folder, HistoryKind::Fine, 0, UINT64_MAX);
    ASSERT_EQ(fine.points.size(), 12u);
    EXPECT_EQ(fine.points.front().time, back);  // sorted by time across the files
}

// The clock set forty days ahead while recording: no file ages by the jump, new files start at
// the new time, and the recorder says once that the clock jumped. Time that then passes ages
// the history as before.
TEST(HistoryRecorder, AClockJumpAheadKeepsTheHistory) {
    RecorderRig rig;
    rig.ticks(history_t0, history_t0 + 900, 1, pc_sample());
    flush_history(rig.recorder);
    const std::vector<std::string> before = history_names(rig.folder);
    ASSERT_EQ(before.size(), 4u);  // two ten-minute files, a two-hour one, a day's

    const uint64_t ahead = history_t0 + 900 + 40 * 86'400;
    rig.ticks(ahead, ahead + 1'200, 1, pc_sample());  // two prunes at the new time
    flush_history(rig.recorder);
    const std::vector<std::string> after = history_names(rig.folder);
    for (const std::string& name : before)
        EXPECT_NE(std::find(after.begin(), after.end(), name), after.end()) << name;
    EXPECT_NE(std::find(after.begin(), after.end(), history_file_name(HistoryKind::Fine, ahead)), after.end());
    EXPECT_EQ(rig.recorder.stats.clock_jump, clock_jump_text(40 * 86'400));
    EXPECT_EQ(clock_jump_text(40 * 86'400),
              "The PC's clock jumped 40 days ahead while Varnoke recorded: the history from before the jump is kept, "
              "and recording goes on from the new time.");

    // A week and a day later the five-minute file of before the jump has aged out.
    rig.clock += 8 * 86'400;
    rig.tick(ahead + 1'200 + 8 * 86'400, pc_sample());
    EXPECT_FALSE(exists(join_path(rig.folder, history_file_name(HistoryKind::Five, history_t0))));
    EXPECT_EQ(rig.recorder.stats.clock_jump, clock_jump_text(40 * 86'400));
}

// The jump is kept in the folder: a restart with the clock still ahead ages nothing by it, and
// one after the clock was set back while Varnoke was closed forgets it. The sentence rounds the
// jump to the nearest day, though the tick that saw it took a little longer than a second.
TEST(HistoryRecorder, AClockJumpIsRememberedAcrossARestart) {
    RecorderRig rig;
    rig.ticks(history_t0, history_t0 + 900, 1, pc_sample());
    flush_history(rig.recorder);
    const std::vector<std::string> before = history_names(rig.folder);
    const uint64_t ahead = history_t0 + 900 + 40 * 86'400;
    rig.clock += 0.25;
    rig.tick(ahead, pc_sample());
    EXPECT_EQ(rig.recorder.stats.clock_jump,
              "The PC's clock jumped 40 days ahead while Varnoke recorded: the history from before the jump is kept, "
              "and recording goes on from the new time.");
    close_history(rig.recorder);
    EXPECT_TRUE(exists(clock_ahead_path(rig.folder)));

    double clock = 50;
    HistoryRecorder restarted = make_history_recorder(rig.folder, 7);
    restarted.monotonic = [&clock] { return clock; };
    for (uint64_t t = ahead + 600; t < ahead + 1'300; ++t, ++clock) add_history_tick(restarted, pc_sample(), t);
    close_history(restarted);
    const std::vector<std::string> after = history_names(rig.folder);
    for (const std::string& name : before)
        EXPECT_NE(std::find(after.begin(), after.end(), name), after.end()) << name;
    EXPECT_TRUE(restarted.stats.clock_jump.empty());  // said in the run that saw it

    HistoryRecorder set_back = make_history_recorder(rig.folder, 7);
    set_back.monotonic = [&clock] { return clock; };
    add_history_tick(set_back, pc_sample(), history_t0 + 1'000);
    EXPECT_EQ(set_back.clock_ahead, 0u);
    EXPECT_FALSE(exists(clock_ahead_path(rig.folder)));
    EXPECT_TRUE(exists(join_path(rig.folder, history_file_name(HistoryKind::Five, history_t0))));
}

TEST(HistoryRecorder, ClockJumpDaysAreRounded) {
    const struct {
        uint64_t seconds;
        const char* days;
    } cases[] = {{86'400, "1 day"}, {86'400 + 43'199, "1 day"}, {86'400 + 43'200, "2 days"}, {40 * 86'400 - 1, "40 days"}};
    for (const auto& c : cases)
        EXPECT_NE(clock_jump_text(c.seconds).find(fmt::format("jumped {} ahead", c.days)), std::string::npos) << c.seconds;
}

TEST(HistoryRecorder, ClockAheadNoteReadsBackOnlyAsWritten) {
    EXPECT_EQ(parse_clock_ahead(clock_ahead_text({3'456'000, 1'700'000'000})), (ClockAhead{3'456'000, 1'700'000'000}));
    for (const std::string_view text : {"", "ahead=5\n", "ahead=5\nat=\n", "ahead=x\nat=1\n", "ahead=5\nat=1", "at=1\nahead=5\n"})
        EXPECT_FALSE(parse_clock_ahead(text)) << text;
    EXPECT_EQ(clock_ahead_at({100, 5'000}, 4'950), 100u);  // a drift correction
    EXPECT_EQ(clock_ahead_at({100, 5'000}, 4'930), 30u);   // set back 70 s
    EXPECT_EQ(clock_ahead_at({100, 5'000}, 1'000), 0u);
}

TEST(HistoryRecorder, TakenNameGetsTheNextNumber) {
    RecorderRig rig;
    std::filesystem::create_directories(fs_path(rig.folder));
    const std::string taken = join_path(rig.folder, history_file_name(HistoryKind::Fine, history_t0));
    const std::string old_bytes = history_file_header(HistoryKind::Fine, history_t0);
    write_bytes(taken, old_bytes);
    rig.tick(history_t0 + 2, pc_sample());
    close_history(rig.recorder);
    EXPECT_EQ(read_bytes(taken), old_bytes);  // never appended to
    EXPECT_TRUE(exists(join_path(rig.folder, history_file_name(HistoryKind::Fine, history_t0 + 1))));
    const LoadedHistory fine = load_history(rig.folder, HistoryKind::Fine, 0, UINT64_MAX);
    ASSERT_EQ(fine.points.size(), 1u);
    EXPECT_EQ(fine.points[0].time, history_t0 + 1);  // offset 0 from the file's number
}

// Two copies on one folder, started together and flushing in turn: each makes its own files, so
// every file holds one header and reads back whole, with each copy's records.
TEST(HistoryRecorder, TwoCopiesOnOneFolderNeverShareAFile) {
    RecorderRig rig;
    HistoryRecorder other = make_history_recorder(rig.folder, 7);
    other.monotonic = [&rig] { return rig.clock; };
    for (uint64_t t = history_t0; t < history_t0 + 400; ++t) {
        rig.tick(t, pc_sample({app_sample("a", 0.5f)}));
        add_history_tick(other, pc_sample({app_sample("b", 0.5f)}), t);
        if (t % 30 == 0) flush_history(t % 60 == 0 ? other : rig.recorder);
    }
    close_history(rig.recorder);
    close_history(other);

    const std::vector<std::string> names = history_names(rig.folder);
    EXPECT_EQ(names.size(), 6u);  // each copy's fine, minute and five-minute file
    for (const std::string& name : names) {
        const std::string bytes = read_bytes(join_path(rig.folder, name));
        ASSERT_GT(bytes.size(), history_header_size) << name;
        EXPECT_EQ(bytes.find(bytes.substr(0, history_header_size), 1), std::string::npos) << name;
    }
    const struct {
        HistoryKind kind;
        size_t periods;
    } cases[] = {{HistoryKind::Fine, 80}, {HistoryKind::Minute, 7}, {HistoryKind::Five, 2}};
    for (const auto& c : cases) {
        const LoadedHistory loaded = load_history(rig.folder, c.kind, 0, UINT64_MAX);
        for (const std::string_view key : {"a", "b"}) {
            size_t with_app = 0;
            for (const HistoryPoint& p : loaded.points) with_app += app_in(loaded, p, key) != nullptr;
            EXPECT_EQ(with_app, c.periods) << key << " " << static_cast<int>(c.kind);
        }
    }
}

TEST(HistoryRecorder, IdleAppsAreListedOnlyWhenTheyChange) {
    RecorderRig rig;
    // idle: steady; busy: always above the processor floor; grower: memory moves by 3 MiB a period.
    for (uint64_t t = history_t0; t < history_t0 + 25; ++t) {
        const uint64_t period = (t - history_t0) / 5;
        rig.tick(t, pc_sample({app_sample("idle", 0.001f, 500 << 20), app_sample("busy", 0.01f),
                               app_sample("grower", 0, (100 + 3 * period) << 20)}));
    }
    // Then idle goes away for a period and comes back.
    rig.ticks(history_t0 + 25, history_t0 + 30, 1, pc_sample({app_sample("busy", 0.01f)}));
    rig.ticks(history_t0 + 30, history_t0 + 35, 1, pc_sample({app_sample("idle", 0, 500 << 20)}));
    close_history(rig.recorder);

    const LoadedHistory fine = load_history(rig.folder, HistoryKind::Fine, 0, UINT64_MAX);
    ASSERT_EQ(fine.points.size(), 7u);
    for (size_t i = 0; i < 5; ++i) {
        const HistoryPoint& p = fine.points[i];
        EXPECT_EQ(app_in(fine, p, "idle") != nullptr, i == 0) << i;
        EXPECT_NE(app_in(fine, p, "busy"), nullptr) << i;
        EXPECT_NE(app_in(fine, p, "grower"), nullptr) << i;
    }
    EXPECT_EQ(fine.points[0].started.size(), 3u);
    EXPECT_TRUE(fine.points[1].started.empty());
    EXPECT_EQ(fine.points[5].ended.size(), 2u);  // idle and grower
    const AppPoint* back = app_in(fine, fine.points[6], "idle");
    ASSERT_NE(back, nullptr);  // returned: listed again
    EXPECT_EQ(back->memory, 500u << 20);
    EXPECT_EQ(fine.points[6].started.size(), 1u);
}

TEST(HistoryRecorder, OneKeyTwiceInATickAddsUp) {
    RecorderRig rig;
    rig.tick(history_t0, pc_sample({app_sample("a", 0.1f, 100 << 20), app_sample("a", 0.1f, 300 << 20)}));
    close_history(rig.recorder);
    const LoadedHistory fine = load_history(rig.folder, HistoryKind::Fine, 0, UINT64_MAX);
    ASSERT_EQ(fine.apps.size(), 1u);
    ASSERT_EQ(fine.points[0].apps.size(), 1u);
    EXPECT_FLOAT_EQ(fine.points[0].apps[0].cpu, 0.2f);
    EXPECT_EQ(fine.points[0].apps[0].memory, 200u << 20);
}

TEST(HistoryRecorder, DeletedFolderIsNoticedAndRecreated) {
    RecorderRig rig;
    rig.ticks(history_t0, history_t0 + 61, 1, pc_sample({app_sample("a", 0.5f)}));
    ASSERT_FALSE(history_names(rig.folder).empty());
    std::filesystem::remove_all(fs_path(rig.folder));
    rig.ticks(history_t0 + 61, history_t0 + 125, 1, pc_sample({app_sample("a", 0.5f)}));
    EXPECT_FALSE(rig.recorder.stats.last_write_failed);
    rig.ticks(history_t0 + 125, history_t0 + 185, 1, pc_sample({app_sample("a", 0.5f)}));
    close_history(rig.recorder);
    const LoadedHistory fine = load_history(rig.folder, HistoryKind::Fine, 0, UINT64_MAX);
    ASSERT_FALSE(fine.points.empty());
    EXPECT_TRUE(fine.points[0].first_in_file);
    EXPECT_EQ(fine.points[0].apps.size(), 1u);  // defined again in the new file
    EXPECT_EQ(fine.points.back().time, history_t0 + 180);
}

TEST(HistoryRecorder, FailedAppendsKeepRecordingBounded) {
    RecorderRig rig;
    write_bytes(rig.folder, "not a folder");  // every append fails
    for (uint64_t t = history_t0; t < history_t0 + 600; ++t) {
        rig.tick(t, pc_sample({app_sample("a", 0.5f)}));
        for (const HistoryWriter& writer : rig.recorder.writers) ASSERT_LT(writer.buffer.size(), 4'096u);
    }
    EXPECT_TRUE(rig.recorder.stats.last_write_failed);
    EXPECT_EQ(rig.recorder.stats.bytes_written, 0u);

    std::filesystem::remove(fs_path(rig.folder));
    rig.ticks(history_t0 + 600, history_t0 + 700, 1, pc_sample({app_sample("b", 0.5f)}));
    EXPECT_FALSE(rig.recorder.stats.last_write_failed);
    close_history(rig.recorder);
    const LoadedHistory fine = load_history(rig.folder, HistoryKind::Fine, 0, UINT64_MAX);
    ASSERT_FALSE(fine.points.empty());
    EXPECT_GE(fine.points.front().time, history_t0 + 540);  // what failed is lost, nothing more
    EXPECT_EQ(fine.points.back().time, history_t0 + 695);
    for (const HistoryPoint& p : fine.points) EXPECT_EQ(p.apps.empty(), false);
}

// A full disk leaves no file per attempt: an append that fails takes back the file it made, and
// the writer tries the same name again. With room again each kind writes one file that reads
// back, and the failure and its reason are gone.
TEST(HistoryRecorder, AFullDiskLeavesNoFilePerAttempt) {
    RecorderRig rig;
    std::filesystem::create_directories(fs_path(rig.folder));
    for (const uint64_t room : {uint64_t{0}, uint64_t{100}}) {
        FullDisk full(room);
        const uint64_t from = history_t0 + (room == 0 ? 0 : 300);
        rig.ticks(from, from + 300, 1, pc_sample({app_sample("a", 0.5f)}));  // five flushes
        EXPECT_TRUE(rig.recorder.stats.last_write_failed) << room;
        EXPECT_FALSE(rig.recorder.stats.last_write_error.empty()) << room;
        EXPECT_EQ(history_names(rig.folder), std::vector<std::string>{}) << room;
    }
    rig.ticks(history_t0 + 600, history_t0 + 700, 1, pc_sample({app_sample("a", 0.5f)}));
    EXPECT_FALSE(rig.recorder.stats.last_write_failed);
    EXPECT_EQ(rig.recorder.stats.last_write_error, "");
    close_history(rig.recorder);
    // At most the file each kind had when the disk filled and the fine file of the next span,
    // each holding records.
    const std::vector<std::string> names = history_names(rig.folder);
    EXPECT_LE(names.size(), 4u);
    for (const std::string& name : names)
        EXPECT_GT(read_bytes(join_path(rig.folder, name)).size(), history_header_size) << name;
    const LoadedHistory fine = load_history(rig.folder, HistoryKind::Fine, 0, UINT64_MAX);
    std::vector<uint64_t> times;
    for (const HistoryPoint& p : fine.points)
        if (p.time >= history_t0 + 600) times.push_back(p.time);
    ASSERT_EQ(times.size(), 20u);
    EXPECT_EQ(times.front(), history_t0 + 600);
    EXPECT_EQ(times.back(), history_t0 + 695);
    for (const HistoryPoint& p : fine.points) EXPECT_EQ(p.apps.size(), 1u) << p.time;
}

// A refused append to a file written before: the writer must not go on appending records that
// name apps whose definitions were lost with it.
TEST(HistoryRecorder, FailedAppendToAWrittenFileStartsANewFile) {
    RecorderRig rig;
    rig.ticks(history_t0, history_t0 + 61, 1, pc_sample({app_sample("a", 0.5f)}));
    const std::string first = join_path(rig.folder, history_file_name(HistoryKind::Fine, history_t0));
    ASSERT_TRUE(exists(first));
    const std::string kept = rig.scratch.file("kept");
    std::filesystem::rename(fs_path(first), fs_path(kept));
    std::filesystem::create_directory(fs_path(first));  // still there, but refuses the append
    // "b" is defined in the buffer that the full disk refuses.
    rig.ticks(history_t0 + 61, history_t0 + 121, 1, pc_sample({app_sample("a", 0.5f), app_sample("b", 0.5f)}));
    EXPECT_TRUE(std::filesystem::is_empty(fs_path(first)));
    std::filesystem::remove(fs_path(first));
    std::filesystem::rename(fs_path(kept), fs_path(first));

    rig.ticks(history_t0 + 121, history_t0 + 300, 1, pc_sample({app_sample("a", 0.5f), app_sample("b", 0.5f)}));
    EXPECT_FALSE(rig.recorder.stats.last_write_failed);
    close_history(rig.recorder);
    const LoadedHistory fine = load_history(rig.folder, HistoryKind::Fine, 0, UINT64_MAX);
    // Everything after the failure reads back: the periods from the one after the refused
    // append up to the last.
    std::vector<uint64_t> times;
    for (const HistoryPoint& p : fine.points) times.push_back(p.time);
    ASSERT_FALSE(times.empty());
    EXPECT_EQ(times.back(), history_t0 + 295);
    const auto after = std::find(times.begin(), times.end(), history_t0 + 120);
    ASSERT_NE(after, times.end());
    EXPECT_EQ(static_cast<size_t>(times.end() - after), 36u);
    for (const HistoryPoint& p : fine.points)
        if (p.time >= history_t0 + 120) {
            EXPECT_EQ(p.apps.size(), 2u) << p.time;
        }
}

TEST(HistoryRecorder, PrunesAtTheFirstTickThenEveryTenMinutes) {
    RecorderRig rig;
    std::filesystem::create_directories(fs_path(rig.folder));
    const auto old_file = [&](uint64_t number) {
        const std::string path = join_path(rig.folder, history_file_name(HistoryKind::Fine, number));
        write_bytes(path, history_file_header(HistoryKind::Fine, number));
        return path;
    };
    const std::string a = old_file(history_t0 - 5'000);
    rig.tick(history_t0, pc_sample());
    EXPECT_FALSE(exists(a));
    const std::string b = old_file(history_t0 - 5'000);
    rig.tick(history_t0 + 599, pc_sample());
    EXPECT_TRUE(exists(b));
    rig.tick(history_t0 + 600, pc_sample());
    EXPECT_FALSE(exists(b));
    const std::string c = old_file(history_t0 - 5'000);
    rig.tick(history_t0 + 100, pc_sample());  // the clock went back
    EXPECT_FALSE(exists(c));
    const std::string d = old_file(history_t0 - 5'000);
    rig.tick(history_t0 + 101, pc_sample());
    EXPECT_TRUE(exists(d));
    set_history_keep_days(rig.recorder, 7);  // unchanged: no prune
    rig.tick(history_t0 + 102, pc_sample());
    EXPECT_TRUE(exists(d));
    set_history_keep_days(rig.recorder, 3);
    rig.tick(history_t0 + 103, pc_sample());
    EXPECT_FALSE(exists(d));
    EXPECT_EQ(rig.recorder.keep_days, 3u);
}

TEST(HistoryRecorder, TickWeight) {
    struct Case {
        std::optional<double> previous;
        double now;
        uint32_t weight;
    };
    const Case cases[] = {
        {std::nullopt, 100, 1}, {99, 100, 1},    {99.6, 100, 1},  {97.4, 100, 3},
        {90, 100, 10},          {101, 100, 1},  {0, 1e12, 4'294'967'295u},
    };
    for (const Case& c : cases) EXPECT_EQ(history_tick_weight(c.previous, c.now), c.weight) << c.now;
}
