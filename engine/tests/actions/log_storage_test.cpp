// The action log in memory and in actions.log: loading, reloading, appending, the trims and
// the queries.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <optional>

#include <fmt/format.h>

#include "actions/fake_action_ops.h"
#include "actions/log.h"
#include "actions/undo.h"
#include "child_process.h"
#include "full_disk.h"
#include "processes/grouping.h"
#include "scratch_folder.h"
#include "sys/files.h"

namespace {

constexpr uint64_t far_ahead = 0xF000'0000'0000'0000ULL;

// What a held lock leaves is the same after any wait: these logs try it once.
constexpr LogLockWait once{0, 0};

ActionLog trying_the_lock_once(const std::string& path) {
    ActionLog log = load_action_log(path);
    log.lock_wait = once;
    return log;
}

LogEntry plain(std::string text) {
    LogEntry entry;
    entry.when = 133'485'408'000'000'000ULL;
    entry.text = std::move(text);
    return entry;
}

LogEntry with_id(uint64_t id, LogEntry entry) {
    entry.id = id;
    return entry;
}

LogEntry timed_pause(uint64_t until, ProcessId target = {4242, 1}) {
    LogEntry entry = plain("Paused Notes for 15 minutes.");
    entry.action = LogAction{ActionKind::Pause, 15};
    entry.pids = {target};
    entry.until = until;
    entry.undo = UndoResume{};
    return entry;
}

// The file text of entries 1 to count made by make(id), headed by the header line.
template <class Make>
std::string file_of(uint64_t count, Make make) {
    std::string text = std::string(log_header) + "\n";
    for (uint64_t id = 1; id <= count; ++id) text += write_log_line(with_id(id, make(id))) + "\n";
    return text;
}

std::vector<uint64_t> ids(const std::vector<LogEntry>& entries) {
    std::vector<uint64_t> out;
    for (const LogEntry& entry : entries) out.push_back(entry.id);
    return out;
}

std::vector<std::string> texts(const std::vector<LogEntry>& entries) {
    std::vector<std::string> out;
    for (const LogEntry& entry : entries) out.push_back(entry.text);
    return out;
}

std::vector<uint64_t> range(uint64_t first, uint64_t last) {
    std::vector<uint64_t> out;
    for (uint64_t id = first; id <= last; ++id) out.push_back(id);
    return out;
}

// A log in memory made of the given entries, as loading would make it.
ActionLog memory_log(std::vector<LogEntry> entries) {
    ActionLog log;
    for (LogEntry& entry : entries) {
        if (entry.undoes != 0) log.undone_by[entry.undoes] = entry.id;
        log.entries.push_back(std::move(entry));
    }
    return log;
}

}  // namespace

TEST(LogStorage, FirstAppendToAMissingFileWritesTheHeaderAndIdOne) {
    ScratchFolder folder;
    const std::string path = join_path(folder.file("Varnoke"), "actions.log");  // folder missing too
    ActionLog log = load_action_log(path);
    EXPECT_TRUE(log.entries.empty());
    EXPECT_FALSE(log.file_size);

    const uint64_t id = log_append(log, plain("Ended Notes."));
    EXPECT_EQ(id, 1u);
    EXPECT_FALSE(log.not_saved);
    EXPECT_EQ(read_bytes(path), std::string(log_header) + "\n" + write_log_line(log.entries[0]) + "\n");
    EXPECT_EQ(log.file_size, read_bytes(path).size());
    EXPECT_FALSE(exists(join_path(folder.file("Varnoke"), "actions.lock")));
    EXPECT_EQ(temporary_siblings(folder.file("Varnoke"), "actions.log"), std::vector<std::string>{});
}

TEST(LogStorage, AnExistingEmptyFileGetsNoHeader) {
    ScratchFolder folder;
    const std::string path = folder.file("actions.log");
    write_bytes(path, "");
    ActionLog log = load_action_log(path);
    EXPECT_EQ(log.file_size, 0u);
    log_append(log, plain("Ended Notes."));
    EXPECT_EQ(read_bytes(path), write_log_line(log.entries[0]) + "\n");
}

TEST(LogStorage, AppendAfterALastLineWithoutItsLineEnd) {
    ScratchFolder folder;
    const std::string path = folder.file("actions.log");
    write_bytes(path, "id=1\ttext=one");
    ActionLog log = load_action_log(path);
    ASSERT_EQ(log.entries.size(), 1u);
    EXPECT_EQ(log_append(log, plain("two")), 2u);
    EXPECT_EQ(read_bytes(path), "id=1\ttext=one\n" + write_log_line(log.entries[1]) + "\n");
    EXPECT_EQ(ids(load_action_log(path).entries), (std::vector<uint64_t>{1, 2}));
}

TEST(LogStorage, A599EntryFileIsRewrittenTo500UnderTheHeader) {
    ScratchFolder folder;
    const std::string path = folder.file("actions.log");
    write_bytes(path, file_of(599, [](uint64_t id) { return plain(fmt::format("entry {}", id)); }));
    write_bytes(folder.file("actions.tmp"), "left by a crash");

    ActionLog log = load_action_log(path);
    EXPECT_EQ(log.file_entries, 599u);
    EXPECT_EQ(ids(log.entries), range(100, 599));  // the count trim; loading never writes
    EXPECT_EQ(log_append(log, plain("entry 600")), 600u);
    EXPECT_FALSE(log.not_saved);
    EXPECT_EQ(log.file_entries, 500u);

    const std::string text = read_bytes(path);
    EXPECT_EQ(text.substr(0, log_header.size() + 1), std::string(log_header) + "\n");
    EXPECT_EQ(ids(read_log_text(text).entries), range(101, 600));
    EXPECT_EQ(read_bytes(folder.file("actions.tmp")), "left by a crash");
}

TEST(LogStorage, A598EntryFileIsStillAppendedTo) {
    ScratchFolder folder;
    const std::string path = folder.file("actions.log");
    const std::string before = file_of(598, [](uint64_t id) { return plain(fmt::format("entry {}", id)); });
    write_bytes(path, before);
    ActionLog log = load_action_log(path);
    log_append(log, plain("entry 599"));
    EXPECT_EQ(read_bytes(path), before + write_log_line(log.entries.back()) + "\n");
    EXPECT_EQ(log.file_entries, 599u);
}

// A file of few entries but past 524,288 bytes is rewritten; the size trim then drops the oldest
// entries, each near the longest field read.
TEST(LogStorage, AFileOverTheSizeLimitIsRewritten) {
    struct Case {
        uint64_t size;
        bool rewritten;
    };
    const Case cases[] = {{524'288, false}, {524'289, true}};
    for (const Case& c : cases) {
        ScratchFolder folder;
        const std::string path = folder.file("actions.log");
        std::string before;
        for (uint64_t id = 1; id <= 5; ++id) {
            const std::string head = fmt::format("id={}\ttext=", id);
            const uint64_t length = id < 5 ? c.size / 5 : c.size - before.size();  // with its line end
            before += head + std::string(length - head.size() - 1, 'x') + "\n";
        }
        write_bytes(path, before);
        ActionLog log = load_action_log(path);
        ASSERT_EQ(log.file_size, c.size);
        ASSERT_EQ(log.entries.size(), 5u);
        log_append(log, plain("two"));
        EXPECT_FALSE(log.not_saved);
        std::string after = before;
        if (c.rewritten) {
            after = std::string(log_header) + "\n";
            for (size_t i = 0; i + 1 < log.entries.size(); ++i) after += write_log_line(log.entries[i]) + "\n";
        }
        EXPECT_EQ(read_bytes(path), after + write_log_line(log.entries.back()) + "\n") << c.size;
        EXPECT_EQ(ids(log.entries), c.rewritten ? range(3, 6) : range(1, 6)) << c.size;
    }
}

// Lines that give no entry (a damaged one ended by CR LF, one with a field longer than Varnoke
// reads) stay in the file byte for byte, in their places among the entries, whenever it is written whole: by
// an undo's entry once such a line took the file past the size appends stop at, and by the cut
// to 500 entries. They count for no entry: 598 entries and two such lines are still appended to.
TEST(LogStorage, UnreadableLinesSurviveEveryRewriteInPlace) {
    const std::string damaged = "id=7x\twhen=1\ttext=Ended Notes.";  // a bad number
    struct Case {
        const char* name;
        uint64_t entries;
        size_t long_field;          // the over-long line's field
        uint64_t damaged_after;     // the entry each line follows in the fixture
        uint64_t long_after;
        bool undo;                  // undo entry 1 (a pause) rather than log a plain entry
        bool rewritten;
        std::vector<uint64_t> ids;  // in the file afterwards
        std::string before_damaged, before_long;  // how the lines before them begin afterwards
    };
    const Case cases[] = {
        // The over-long line keeps its id 9: the undo follows it.
        {"an undo past the append size", 3, 600'000, 1, 2, true, true, {1, 2, 3, 10}, "id=1\t", "id=2\t"},
        {"the cut to 500", 599, largest_line_field + 1, 300, 50, false, true, range(101, 600), "id=300\t",
         std::string(log_header)},
        {"598 entries appended to", 598, largest_line_field + 1, 300, 50, false, false, range(1, 599), "id=300\t",
         "id=50\t"},
    };
    const ProcessId notes{4242, 1};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScratchFolder folder;
        const std::string path = folder.file("actions.log");
        const std::string over_long = "id=9\ttext=" + std::string(c.long_field, 'x');
        std::string before = std::string(log_header) + "\n";
        for (uint64_t id = 1; id <= c.entries; ++id) {
            LogEntry entry = id == 1 && c.undo ? timed_pause(0, notes) : plain(fmt::format("entry {}", id));
            before += write_log_line(with_id(id, entry)) + "\n";
            if (id == c.damaged_after) before += damaged + "\r\n";
            if (id == c.long_after) before += over_long + "\n";
        }
        write_bytes(path, before);

        ActionLog log = load_action_log(path);
        EXPECT_EQ(log.file_entries, c.entries);
        ASSERT_EQ(log.unreadable_lines.size(), 2u);
        if (c.undo) {
            auto fake = std::make_shared<FakeSystem>();
            ActionContext context{log};
            context.own_pid = 1;
            context.ops = fake_ops(fake);
            ASSERT_TRUE(undo_entry(context, 1, std::nullopt, false));
            EXPECT_EQ(log.entries.back().undoes, 1u);
        } else {
            log_append(log, plain("the newest"));
        }
        EXPECT_FALSE(log.not_saved) << log.save_error;

        const std::string after = read_bytes(path);
        if (!c.rewritten) {
            EXPECT_EQ(after, before + write_log_line(log.entries.back()) + "\n");
            continue;
        }
        EXPECT_EQ(ids(read_log_text(after).entries), c.ids);
        ASSERT_TRUE(after.ends_with('\n'));
        std::vector<std::string> lines;
        for (size_t start = 0; start < after.size();) {
            const size_t lf = after.find('\n', start);
            lines.push_back(after.substr(start, lf - start));
            start = lf + 1;
        }
        // The damaged line keeps the CR it was written with.
        for (const auto& [line, before_it] : {std::pair{damaged + "\r", c.before_damaged},
                                              std::pair{over_long, c.before_long}}) {
            const auto at = std::find(lines.begin(), lines.end(), line);
            ASSERT_NE(at, lines.end()) << line.substr(0, 40);
            ASSERT_NE(at, lines.begin());
            EXPECT_EQ(std::count(lines.begin(), lines.end(), line), 1);
            EXPECT_TRUE(at[-1].starts_with(before_it)) << at[-1].substr(0, 40);
        }
        EXPECT_EQ(lines.size(), c.ids.size() + 3);  // the header, the entries and the two kept lines
        std::vector<std::string> kept;
        for (const UnreadableLogLine& line : load_action_log(path).unreadable_lines) kept.push_back(line.text);
        std::sort(kept.begin(), kept.end());
        EXPECT_EQ(kept, (std::vector<std::string>{damaged + "\r", over_long}));
    }
}

// A file the user deleted takes its unreadable lines with it: they are not written back.
TEST(LogStorage, ADeletedFilesUnreadableLinesStayGone) {
    ScratchFolder folder;
    const std::string path = folder.file("actions.log");
    write_bytes(path, file_of(2, [](uint64_t id) { return plain(fmt::format("entry {}", id)); }) + "damaged\n");
    ActionLog log = load_action_log(path);
    ASSERT_EQ(log.unreadable_lines.size(), 1u);
    std::filesystem::remove(fs_path(path));
    log_append(log, plain("entry 3"));
    EXPECT_TRUE(log.unreadable_lines.empty());
    EXPECT_EQ(read_bytes(path).find("damaged"), std::string::npos);
    EXPECT_EQ(ids(read_log_text(read_bytes(path)).entries), range(1, 3));
}

// A crash between writing actions.tmp and the rename loses nothing.
TEST(LogStorage, AStaleTemporaryFileIsIgnored) {
    ScratchFolder folder;
    const std::string path = folder.file("actions.log");
    const std::string text = file_of(3, [](uint64_t id) { return plain(fmt::format("entry {}", id)); });
    write_bytes(path, text);
    write_bytes(folder.file("actions.tmp"), text.substr(0, text.size() / 2));
    ActionLog log = load_action_log(path);
    EXPECT_EQ(ids(log.entries), range(1, 3));
    EXPECT_EQ(log.entries[2].text, "entry 3");
}

// A file that cannot be written keeps the entry in memory with not_saved; the next good append
// clears it, and a file the user deleted comes back with every entry of memory.
TEST(LogStorage, AnUnwritableFileGivesNotSavedUntilTheNextGoodAppend) {
    ScratchFolder folder;
    const std::string path = folder.file("actions.log");
    ActionLog log = load_action_log(path);
    log_append(log, plain("one"));

    // A folder standing where the file was.
    std::filesystem::remove(fs_path(path));
    std::filesystem::create_directory(fs_path(path));
    EXPECT_EQ(log_append(log, plain("two")), 2u);
    EXPECT_TRUE(log.not_saved);
    EXPECT_EQ(ids(log.entries), range(1, 2));

    std::filesystem::remove(fs_path(path));
    EXPECT_EQ(log_append(log, plain("three")), 3u);
    EXPECT_FALSE(log.not_saved);
    EXPECT_EQ(ids(load_action_log(path).entries), range(1, 3));
}

// A disk that fills part-way through an append: the file stays byte for byte as it was (no
// half line that reads back as the entry without its undo), the entry stays in memory with its
// undo and not_saved says so; the next append with room writes both.
TEST(LogStorage, AnAppendCutShortByAFullDiskLeavesTheFileAsItWas) {
    LogEntry lowered = plain("Lowered the priority of Notes.");
    lowered.action = LogAction{ActionKind::LowerPriority, 0};
    lowered.pids = {{4242, 1}};
    lowered.note = "It had normal priority.";
    lowered.undo = UndoPriority{{{{4242, 1}, 32}}};
    const size_t line_size = write_log_line(with_id(2, lowered)).size() + 1;
    const uint64_t rooms[] = {0, 1, 40, line_size - 30, line_size - 1};
    for (const uint64_t room : rooms) {
        ScratchFolder folder;
        const std::string path = folder.file("actions.log");
        ActionLog log = load_action_log(path);
        log_append(log, plain("one"));
        const std::string before = read_bytes(path);
        {
            FullDisk full(room);
            EXPECT_EQ(log_append(log, lowered), 2u) << room;
        }
        EXPECT_TRUE(log.not_saved) << room;
        EXPECT_EQ(read_bytes(path), before) << room;
        ASSERT_TRUE(log_find_entry(log.entries, 2)) << room;
        EXPECT_EQ(log_find_entry(log.entries, 2)->undo, lowered.undo) << room;
        EXPECT_EQ(ids(load_action_log(path).entries), range(1, 1)) << room;

        EXPECT_EQ(log_append(log, plain("three")), 3u) << room;
        EXPECT_FALSE(log.not_saved) << room;
        const ActionLog reread = load_action_log(path);
        EXPECT_EQ(ids(reread.entries), range(1, 3)) << room;
        ASSERT_TRUE(log_find_entry(reread.entries, 2)) << room;
        EXPECT_EQ(log_find_entry(reread.entries, 2)->undo, lowered.undo) << room;
    }
}

TEST(LogStorage, AReadOnlyFileGivesNotSaved) {
    namespace fs = std::filesystem;
    ScratchFolder folder;
    const std::string path = folder.file("actions.log");
    ActionLog log = load_action_log(path);
    log_append(log, plain("one"));
    const std::string before = read_bytes(path);
    fs::permissions(fs_path(path), fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                    fs::perm_options::remove);
    if (append_to_file(path, "")) {
        fs::permissions(fs_path(path), fs::perms::owner_write, fs::perm_options::add);
        GTEST_SKIP() << "this user may write to read-only files";
    }

    EXPECT_EQ(log_append(log, plain("two")), 2u);
    EXPECT_TRUE(log.not_saved);
    EXPECT_EQ(read_bytes(path), before);

    fs::permissions(fs_path(path), fs::perms::owner_write, fs::perm_options::add);
    EXPECT_EQ(log_append(log, plain("three")), 3u);
    EXPECT_FALSE(log.not_saved);
    // The entry kept in memory goes into the file with the next append.
    EXPECT_EQ(ids(load_action_log(path).entries), (std::vector<uint64_t>{1, 2, 3}));
}

TEST(LogStorage, ALogWithoutAPathStaysInMemory) {
    ActionLog log;
    EXPECT_EQ(log_append(log, plain("one")), 1u);
    EXPECT_EQ(log_append(log, plain("two")), 2u);
    EXPECT_FALSE(log.not_saved);
    EXPECT_FALSE(log_reload(log));
    EXPECT_EQ(log.own_ids, (std::set<uint64_t>{1, 2}));
}

TEST(LogStorage, ReloadTakesInAnotherWritersEntries) {
    ScratchFolder folder;
    const std::string path = folder.file("actions.log");
    ActionLog window = load_action_log(path);
    ActionLog console = load_action_log(path);
    EXPECT_EQ(log_append(window, plain("from the window")), 1u);
    EXPECT_EQ(log_append(console, plain("from --act")), 2u);
    EXPECT_FALSE(log_reload(console));

    EXPECT_TRUE(log_reload(window));
    ASSERT_EQ(ids(window.entries), range(1, 2));
    EXPECT_EQ(window.entries[1].text, "from --act");
    EXPECT_FALSE(log_reload(window));
    EXPECT_EQ(log_append(window, plain("again")), 3u);
}

// An entry whose write found another writer's lock held is written once the lock is free,
// without waiting for a new entry (the window tries at each sample and once more at exit).
TEST(LogStorage, AnEntryKeptUnderAHeldLockIsSavedWithoutANewOne) {
    ScratchFolder folder;
    const std::string path = folder.file("actions.log");
    ActionLog log = trying_the_lock_once(path);
    ASSERT_EQ(log_append(log, plain("one")), 1u);
    EXPECT_TRUE(log_save_unsaved(log, once));
    {
        Result<FileLock> held = try_lock_file(folder.file("actions.lock"));
        ASSERT_TRUE(held);
        EXPECT_EQ(log_append(log, plain("a rule fired")), 2u);
        EXPECT_TRUE(log.not_saved);
        EXPECT_FALSE(log_save_unsaved(log, once));
    }
    EXPECT_TRUE(log_save_unsaved(log, once));
    EXPECT_FALSE(log.not_saved);
    EXPECT_TRUE(log.unsaved_ids.empty());
    const ActionLog back = load_action_log(path);
    ASSERT_EQ(ids(back.entries), range(1, 2));
    EXPECT_EQ(back.entries[1].text, "a rule fired");
}

TEST(LogStorage, ReloadKeepsThisProcesssOwnEntries) {
    ScratchFolder folder;
    const std::string path = folder.file("actions.log");
    ActionLog log = load_action_log(path);
    log_append(log, plain("mine"));
    // Another copy rewrote the file with a different entry 1 and an entry 2.
    write_bytes(path, file_of(2, [](uint64_t id) { return plain(fmt::format("theirs {}", id)); }));
    EXPECT_TRUE(log_reload(log));
    ASSERT_EQ(log.entries.size(), 2u);
    EXPECT_EQ(log.entries[0].text, "mine");
    EXPECT_EQ(log.entries[1].text, "theirs 2");
}

// A file of the same size but a newer write time is read again.
TEST(LogStorage, ReloadNoticesASameSizeRewrite) {
    namespace fs = std::filesystem;
    ScratchFolder folder;
    const std::string path = folder.file("actions.log");
    write_bytes(path, "id=1\ttext=aaa\n");
    ActionLog log = load_action_log(path);
    const auto written = fs::last_write_time(fs_path(path));
    write_bytes(path, "id=1\ttext=bbb\n");
    fs::last_write_time(fs_path(path), written + std::chrono::seconds(5));
    EXPECT_FALSE(log_reload(log));  // the same ids
    EXPECT_EQ(log.entries[0].text, "bbb");
}

// Under the lock the file is read whatever its size and time say, so the new id follows it.
TEST(LogStorage, AppendReadsTheFileUnderTheLockEvenWhenItLooksUnchanged) {
    namespace fs = std::filesystem;
    ScratchFolder folder;
    const std::string path = folder.file("actions.log");
    // Whole seconds: some runtimes set no finer times.
    const auto written = fs::file_time_type(std::chrono::floor<std::chrono::seconds>(fs::file_time_type::clock::now()));
    write_bytes(path, "id=1\ttext=aaa\n");
    fs::last_write_time(fs_path(path), written);
    ActionLog log = load_action_log(path);
    write_bytes(path, "id=7\ttext=aaa\n");
    fs::last_write_time(fs_path(path), written);
    EXPECT_FALSE(log_reload(log));  // looks unchanged
    EXPECT_EQ(log_append(log, plain("next")), 8u);
    EXPECT_EQ(ids(read_log_text(read_bytes(path)).entries), (std::vector<uint64_t>{7, 8}));
}

// What an action reads of the file ahead stands for it under the lock only while the file holds
// those very bytes: a line another writer added, a same-size rewrite at the same time or a
// deleted file is read (or found missing) again, and the new entry follows what is there.
TEST(LogStorage, AReadingAheadIsTakenOnlyWhileTheFileHoldsItsBytes) {
    namespace fs = std::filesystem;
    const std::string before = "id=1\ttext=aaa\nid=2\ttext=bbb\n";
    const struct {
        const char* name;
        std::optional<std::string> meanwhile;  // the file by the append; none: deleted
        std::vector<uint64_t> ids;              // the file's after it
    } cases[] = {
        {"left alone", before, {1, 2, 3}},
        {"a line added", before + "id=3\ttext=ccc\n", {1, 2, 3, 4}},
        {"rewritten to the same size and time", "id=1\ttext=aaa\nid=7\ttext=bbb\n", {1, 7, 8}},
        {"deleted", std::nullopt, {1, 2, 3}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ScratchFolder folder;
        const std::string path = folder.file("actions.log");
        // Whole seconds: some runtimes set no finer times.
        const auto written =
            fs::file_time_type(std::chrono::floor<std::chrono::seconds>(fs::file_time_type::clock::now()));
        write_bytes(path, before);
        fs::last_write_time(fs_path(path), written);
        ActionLog log = load_action_log(path);
        std::optional<LogReadAhead> ahead = log_read_ahead(log);
        ASSERT_TRUE(ahead);
        EXPECT_EQ(ahead->bytes, before);
        if (c.meanwhile) {
            write_bytes(path, *c.meanwhile);
            fs::last_write_time(fs_path(path), written);
        } else {
            fs::remove(fs_path(path));
        }
        EXPECT_EQ(log_append(log, plain("next"), std::move(ahead)), c.ids.back());
        EXPECT_EQ(ids(read_log_text(read_bytes(path)).entries), c.ids);
    }
}

// A save that finds the lock held waits on while the log changes (copies writing it in turn, each
// as slowly as its disk syncs), up to the most in all; a log unchanged for the still bound means a
// stuck holder. A lock file that fails otherwise is tried for about a second in a row, however
// long the wait behind other copies was before.
TEST(LogStorage, TheLockWaitFollowsTheLogsChanges) {
    using std::chrono::milliseconds;
    struct Case {
        const char* what;
        LogLockWait wait;
        int waited_ms, unchanged_ms;
        int refused_ms;  // below 0: the last try found the lock held
        bool goes_on;
    };
    const LogLockWait action;  // an action's wait
    const Case cases[] = {
        {"one try", once, 0, 0, -1, false},
        {"a save taking seconds on a busy disk", action, 4'000, 4'000, -1, true},
        {"a holder stuck on an unchanged log", action, 10'000, 10'000, -1, false},
        {"others writing in turn", action, 25'000, 2'000, -1, true},
        {"others writing in turn for too long", action, 30'000, 0, -1, false},
        {"a lock file being deleted", action, 500, 500, 500, true},
        {"a lock file being deleted after seconds behind others", action, 5'000, 100, 20, true},
        {"a lock file refused for a second", action, 1'000, 0, 1'000, false},
        {"a lock file refused for a second after a wait behind others", action, 6'000, 0, 1'000, false},
        {"a refusal within a short wait", LogLockWait{40, 40}, 40, 0, 40, false},
        {"refused at the end of the whole wait", action, 30'000, 0, 10, false},
    };
    for (const Case& c : cases) {
        const std::optional<milliseconds> refused =
            c.refused_ms < 0 ? std::nullopt : std::optional<milliseconds>(milliseconds(c.refused_ms));
        EXPECT_EQ(log_lock_wait_goes_on(c.wait, milliseconds(c.waited_ms), milliseconds(c.unchanged_ms), refused),
                  c.goes_on)
            << c.what;
    }
}

// While another holder keeps the lock, nothing is written; the entry lives in memory only.
TEST(LogStorage, ALockThatCannotBeHadWritesNothing) {
    ScratchFolder folder;
    const std::string path = folder.file("actions.log");
    ActionLog log = trying_the_lock_once(path);
    log_append(log, plain("one"));
    const std::string before = read_bytes(path);
    {
        Result<FileLock> held = try_lock_file(folder.file("actions.lock"));
        ASSERT_TRUE(held);
        EXPECT_EQ(log_append(log, plain("two")), 2u);
        EXPECT_TRUE(log.not_saved);
        EXPECT_EQ(read_bytes(path), before);
    }
    EXPECT_EQ(log_append(log, plain("three")), 3u);
    EXPECT_FALSE(log.not_saved);
}

// Whatever keeps an entry from the file, the log says why, naming the file.
TEST(LogStorage, AnEntryNotSavedSaysWhy) {
    namespace fs = std::filesystem;
    struct Case {
        const char* what;
        std::function<void(const ScratchFolder&)> make;
        std::string says;  // in the reason, after the folder's path
    };
    std::vector<Case> cases = {
        {"a lock file held by another", [](const ScratchFolder&) {}, "actions.lock: another process holds it."},
        {"a folder as the lock file",
         [](const ScratchFolder& folder) { fs::create_directory(fs_path(folder.file("actions.lock"))); },
         "actions.lock is a folder, where Varnoke keeps a file of that name."},
        {"a folder as the log",
         [](const ScratchFolder& folder) { fs::create_directory(fs_path(folder.file("actions.log"))); },
         "actions.log is a folder, where Varnoke keeps a file of that name."},
    };
#ifndef _WIN32
    cases.push_back({"a link to nothing as the lock file",
                     [](const ScratchFolder& folder) {
                         fs::create_symlink(fs_path(folder.file("nowhere")), fs_path(folder.file("actions.lock")));
                     },
                     "actions.lock: it is a link or not a plain file"});
#endif
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ScratchFolder folder;
        c.make(folder);
        const bool held = std::string_view(c.what).starts_with("a lock file held");
        Result<FileLock> other = held ? try_lock_file(folder.file("actions.lock")) : Result<FileLock>(Error{});
        ActionLog log = load_action_log(folder.file("actions.log"));
        log.lock_wait = {40, 40};
        EXPECT_EQ(log_append(log, plain("one")), 1u);
        EXPECT_TRUE(log.not_saved);
        EXPECT_NE(log.save_error.find(c.says), std::string::npos) << log.save_error;
    }
}

// An entry this process could not save moves to a free id once another process has written its
// id: on a rewrite, both entries are in the file, each once.
TEST(LogStorage, ARewriteMovesAnUnsavedEntryPastAnotherProcesssEntry) {
    ScratchFolder folder;
    const std::string path = folder.file("actions.log");
    // 599 timed pauses, still pending: the trims keep them all, so every append rewrites.
    write_bytes(path, file_of(599, [](uint64_t) { return timed_pause(far_ahead); }));
    const auto pause = [](const char* text) {
        LogEntry entry = timed_pause(far_ahead);
        entry.text = text;
        return entry;
    };
    ActionLog window = trying_the_lock_once(path);
    ASSERT_EQ(window.entries.size(), 599u);
    {
        Result<FileLock> held = try_lock_file(folder.file("actions.lock"));
        ASSERT_TRUE(held);
        EXPECT_EQ(log_append(window, pause("window, not saved")), 600u);
        EXPECT_TRUE(window.not_saved);
    }
    ActionLog console = load_action_log(path);
    EXPECT_EQ(log_append(console, pause("console")), 600u);
    EXPECT_FALSE(console.not_saved);

    EXPECT_EQ(log_append(window, pause("window, saved")), 602u);
    EXPECT_FALSE(window.not_saved);
    const std::vector<LogEntry> in_file = read_log_text(read_bytes(path)).entries;
    ASSERT_EQ(in_file.size(), 602u);
    EXPECT_EQ(in_file[599].text, "console");
    EXPECT_EQ(in_file[600].text, "window, not saved");
    EXPECT_EQ(in_file[601].text, "window, saved");
    EXPECT_EQ(log_current_id(window, 600), 601u);
    EXPECT_EQ(log_find_entry(window.entries, 601)->text, "window, not saved");
}

// One process appends while another holds the lock, a third appends once it is free, then the
// first appends an entry that undoes its earlier one: each entry is in the file once, with
// distinct ids, and the undo names the entry it undid.
TEST(LogStorage, AnUnsavedEntryKeepsItsUndoAcrossAnotherProcesssAppend) {
    ScratchFolder folder;
    const std::string path = folder.file("actions.log");
    ActionLog first = trying_the_lock_once(path);
    log_append(first, plain("one"));
    uint64_t paused = 0;
    {
        Result<FileLock> held = try_lock_file(folder.file("actions.lock"));
        ASSERT_TRUE(held);
        paused = log_append(first, plain("first's pause"));
        EXPECT_TRUE(first.not_saved);
    }
    ActionLog third = load_action_log(path);
    EXPECT_EQ(log_append(third, plain("third's action")), paused);

    LogEntry undo = plain("first's resume");
    undo.undoes = paused;
    const uint64_t resumed = log_append(first, undo);
    EXPECT_FALSE(first.not_saved);

    const std::vector<LogEntry> in_file = read_log_text(read_bytes(path)).entries;
    EXPECT_EQ(texts(in_file), (std::vector<std::string>{"one", "third's action", "first's pause", "first's resume"}));
    EXPECT_EQ(ids(in_file), range(1, 4));
    EXPECT_EQ(in_file[3].id, resumed);
    EXPECT_EQ(in_file[3].undoes, in_file[2].id);
    EXPECT_EQ(log_current_id(first, paused), in_file[2].id);
    EXPECT_EQ(log_undone_by(first, in_file[2].id)->text, "first's resume");
    EXPECT_FALSE(log_undone_by(first, paused));
    EXPECT_EQ(first.own_ids, (std::set<uint64_t>{1, 3, 4}));
}

// Two unsaved entries move at once, the first onto the id the second was given: each id
// log_append gave still leads to its own entry, and an undo names the entry it undid.
TEST(LogStorage, EntriesMovedOntoEachOthersIdsKeepTheirOwnIds) {
    ScratchFolder folder;
    const std::string path = folder.file("actions.log");
    ActionLog first = trying_the_lock_once(path);
    const auto unsaved = [&](const char* text) {
        Result<FileLock> held = try_lock_file(folder.file("actions.lock"));
        EXPECT_TRUE(held);
        const uint64_t id = log_append(first, plain(text));
        EXPECT_TRUE(first.not_saved);
        return id;
    };
    const uint64_t a = unsaved("a");
    ActionLog other = load_action_log(path);
    log_append(other, plain("other"));
    const uint64_t b = unsaved("b");
    ASSERT_EQ(a, 1u);
    ASSERT_EQ(b, 2u);

    LogEntry undo = plain("undoes a");
    undo.undoes = a;
    log_append(first, undo);
    EXPECT_FALSE(first.not_saved);

    const std::vector<LogEntry> in_file = read_log_text(read_bytes(path)).entries;
    EXPECT_EQ(texts(in_file), (std::vector<std::string>{"other", "a", "b", "undoes a"}));
    EXPECT_EQ(ids(in_file), range(1, 4));
    EXPECT_EQ(log_current_id(first, a), 2u);
    EXPECT_EQ(log_current_id(first, b), 3u);
    EXPECT_EQ(in_file[3].undoes, 2u);
}

// One process cannot have the lock; by the time it looks at the file again, others have written
// 500 entries past the id it took. Its entry is not lost to the trim: it is written, after
// theirs, at the next append that has the lock.
TEST(LogStorage, AnUnsavedEntryOutlastsTheTrimWhileOthersWrite) {
    ScratchFolder folder;
    const std::string path = folder.file("actions.log");
    ActionLog window = trying_the_lock_once(path);
    {
        Result<FileLock> held = try_lock_file(folder.file("actions.lock"));
        ASSERT_TRUE(held);
        EXPECT_EQ(log_append(window, plain("window, not saved")), 1u);
        EXPECT_TRUE(window.not_saved);
    }
    // What the other processes left: entries 1 to 501, theirs.
    write_bytes(path, file_of(501, [](uint64_t id) { return plain(fmt::format("other #{}", id)); }));
    EXPECT_TRUE(log_reload(window));
    EXPECT_EQ(window.entries.size(), 500u);
    EXPECT_EQ(log_find_entry(window.entries, 1)->text, "window, not saved");

    EXPECT_EQ(log_append(window, plain("window, saved")), 503u);
    EXPECT_FALSE(window.not_saved);
    EXPECT_TRUE(window.unsaved_ids.empty());
    const std::vector<LogEntry> in_file = read_log_text(read_bytes(path)).entries;
    ASSERT_EQ(in_file.size(), 503u);
    EXPECT_EQ(in_file[500].text, "other #501");
    EXPECT_EQ(in_file[501].text, "window, not saved");
    EXPECT_EQ(in_file[502].text, "window, saved");
    EXPECT_EQ(log_current_id(window, 1), 502u);
    EXPECT_FALSE(window.own_ids.contains(1));
}

// A line whose id no id could follow is skipped, as id 0 is; the next entry follows the others.
// Past the largest id an entry can have, no entry is kept and nothing is written.
TEST(LogStorage, IdsNeverWrapRound) {
    ScratchFolder folder;
    const std::string path = folder.file("actions.log");
    write_bytes(path, "# h\nid=5\ttext=five\nid=18446744073709551615\ttext=damaged\n");
    ActionLog log = load_action_log(path);
    EXPECT_EQ(ids(log.entries), (std::vector<uint64_t>{5}));
    EXPECT_EQ(log_append(log, plain("six")), 6u);
    EXPECT_FALSE(log.not_saved);
    EXPECT_EQ(texts(read_log_text(read_bytes(path)).entries), (std::vector<std::string>{"five", "six"}));

    // The file another process left: its largest id is the largest an entry can have.
    write_bytes(path, "id=18446744073709551613\ttext=near the top\n");
    EXPECT_EQ(log_append(log, plain("the last id")), 18446744073709551614u);
    EXPECT_FALSE(log.not_saved);
    const std::string full = read_bytes(path);
    for (const char* text : {"no id left", "nor now"}) {
        EXPECT_EQ(log_append(log, plain(text)), 0u) << text;
        EXPECT_TRUE(log.not_saved) << text;
        EXPECT_EQ(read_bytes(path), full) << text;
        EXPECT_EQ(log.entries.back().text, "the last id") << text;
    }
    EXPECT_EQ(texts(load_action_log(path).entries), (std::vector<std::string>{"near the top", "the last id"}));

    // An entry kept in memory for want of the lock needs an id too when it is written.
    write_bytes(path, "id=18446744073709551612\ttext=near the top\n");
    ActionLog window = trying_the_lock_once(path);
    {
        Result<FileLock> held = try_lock_file(folder.file("actions.lock"));
        ASSERT_TRUE(held);
        EXPECT_EQ(log_append(window, plain("kept in memory")), 18446744073709551613u);
    }
    write_bytes(path, "id=18446744073709551613\ttext=another's\n");
    EXPECT_EQ(log_append(window, plain("no room for both")), 0u);
    EXPECT_TRUE(window.not_saved);
    EXPECT_EQ(texts(read_log_text(read_bytes(path)).entries), (std::vector<std::string>{"another's"}));
    EXPECT_EQ(window.unsaved_ids, (std::set<uint64_t>{18446744073709551613u}));

    ActionLog memory_only;
    memory_only.entries.push_back(with_id(18446744073709551614u, plain("top")));
    EXPECT_EQ(log_append(memory_only, plain("past the top")), 0u);
    EXPECT_EQ(memory_only.entries.size(), 1u);
}

// A writer killed between taking the old file away and putting its new one in place leaves the
// log only in its sibling, beside actions.lock: the load puts the sibling back, and the next
// entry follows its entries.
TEST(LogStorage, ALogLeftOnlyInAGoneWritersSiblingIsPutBack) {
    ScratchFolder folder;
    const std::string path = folder.file("actions.log");
    const uint32_t dead = ended_process_id();
    ASSERT_NE(dead, 0u);
    const std::string text = file_of(3, [](uint64_t id) { return plain(fmt::format("entry {}", id)); });
    write_bytes(writer_sibling_name(path, dead, 0), text);
    write_bytes(folder.file("actions.lock"), "");

    remove_stale_siblings(folder.path());  // as at start
    ActionLog log = load_action_log(path);
    EXPECT_EQ(ids(log.entries), range(1, 3));
    EXPECT_TRUE(log.read_error.empty()) << log.read_error;
    EXPECT_EQ(read_bytes(path), text);
    EXPECT_FALSE(exists(writer_sibling_name(path, dead, 0)));
    EXPECT_EQ(log_append(log, plain("entry 4")), 4u);
    EXPECT_FALSE(log.not_saved) << log.save_error;
    EXPECT_EQ(ids(load_action_log(path).entries), range(1, 4));
}

// The second line of an id and the fields of keys Varnoke does not know are kept through a
// rewrite: the line in its place, the fields on their entry's line.
TEST(LogStorage, ARepeatedIdAndUnknownFieldsSurviveARewrite) {
    ScratchFolder folder;
    const std::string path = folder.file("actions.log");
    const std::string again = "id=2\twhen=1\ttext=another two";
    std::string text = file_of(3, [](uint64_t id) { return plain(fmt::format("entry {}", id)); });
    text.insert(text.find("\n", text.find("id=1\t")), "\tcolour=a\\tb");
    // A blank line, which a rewrite leaves out; a comment past the size appends stop at.
    text += "\n" + again + "\n" + std::string(600'000, '#') + "\n";
    write_bytes(path, text);

    ActionLog log = load_action_log(path);
    EXPECT_EQ(ids(log.entries), range(1, 3));
    EXPECT_EQ(log.entries[1].text, "entry 2");
    const std::string comment(600'000, '#');
    EXPECT_EQ(log.unreadable_lines, (std::vector<UnreadableLogLine>{{3, again}, {3, comment, true}}));
    EXPECT_EQ(log.entries[0].kept_fields, (std::vector<std::string>{"colour=a\\tb"}));
    log_append(log, plain("entry 4"));
    ASSERT_FALSE(log.not_saved) << log.save_error;

    const std::string after = read_bytes(path);
    EXPECT_NE(after.find("\tnote=\tcolour=a\\tb\n"), std::string::npos) << after;
    EXPECT_NE(after.find("entry 3\tnote=\n" + again + "\n" + comment + "\nid=4\t"), std::string::npos);
    const ActionLog reread = load_action_log(path);
    EXPECT_EQ(reread.unreadable_lines, log.unreadable_lines);
    EXPECT_EQ(reread.entries, log.entries);
}

// A rewrite whose file would be larger than Varnoke reads of it writes nothing: the file stays
// readable as it was, the new entry stays in memory with the entries the trim would have taken,
// and not_saved says why.
TEST(LogStorage, ARewriteNeverWritesMoreThanIsRead) {
    ScratchFolder folder;
    const std::string path = folder.file("actions.log");
    std::string text = file_of(1, [](uint64_t) { return plain("entry 1"); });
    const std::string damaged = "id=x\ttext=" + std::string(100'000, 'd') + "\n";
    while (text.size() + damaged.size() < largest_log_to_read) text += damaged;
    text += std::string(largest_log_to_read - text.size() - 20, 'd') + "\n";
    ASSERT_EQ(text.size(), largest_log_to_read - 19);
    write_bytes(path, text);

    ActionLog log = load_action_log(path);
    ASSERT_TRUE(log.read_error.empty());
    // Longer than entry 1 by more than the room left: without entry 1 the file is still too large.
    EXPECT_EQ(log_append(log, plain(std::string(200, 't'))), 2u);
    EXPECT_TRUE(log.not_saved);
    EXPECT_EQ(log.save_error, "Could not save " + path +
                                  ": it would hold 4,194,478 bytes, more than the 4,194,304 bytes Varnoke reads of "
                                  "it. It is left as it is. Move it out of its folder so that Varnoke starts a new "
                                  "one, or delete lines from it.");
    EXPECT_EQ(read_bytes(path), text);
    EXPECT_EQ(ids(log.entries), range(1, 2));
    EXPECT_EQ(log.unsaved_ids, (std::set<uint64_t>{2}));
    EXPECT_EQ(ids(load_action_log(path).entries), range(1, 1));
}

// A line that gives no entry keeps the id it was written with: a new entry follows it, so that
// no two lines carry one id and undoing an entry by its number reaches that entry alone. Ids no
// entry could have do not count.
TEST(LogStorage, ADamagedLinesIdIsNeverGivenAgain) {
    struct Case {
        const char* damaged;
        uint64_t next;  // 0: no id left
    };
    const Case cases[] = {
        {"id=7\twhen=oops\ttext=Ended Paint.", 8},
        {"when=1\tid=9\tid=5\ttext=", 10},  // the higher of its ids
        {"id=+1\\2\ttext=" , 13},            // read as an id is: "+12"
        {"id=2\twhen=oops\ttext=x", 4},
        {"id=7x\ttext=x", 4},
        {"id=18446744073709551615\ttext=x", 4},  // past the largest id an entry can have
        {"id=18446744073709551614\twhen=oops\ttext=x", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.damaged);
        ScratchFolder folder;
        const std::string path = folder.file("actions.log");
        const std::string text =
            file_of(3, [](uint64_t id) { return plain(fmt::format("entry {}", id)); }) + c.damaged + "\n";
        write_bytes(path, text);
        ActionLog log = load_action_log(path);
        EXPECT_EQ(log_append(log, plain("new")), c.next);
        const ActionLog reread = load_action_log(path);
        EXPECT_EQ(reread.unreadable_lines, (std::vector<UnreadableLogLine>{{3, c.damaged}}));
        EXPECT_EQ(ids(reread.entries), c.next == 0 ? range(1, 3) : (std::vector<uint64_t>{1, 2, 3, c.next}));
    }
}

// An entry kept in memory while another process held the lock moves past a damaged line's id
// that the file gained meanwhile.
TEST(LogStorage, AnUnsavedEntryMovesPastADamagedLinesId) {
    ScratchFolder folder;
    const std::string path = folder.file("actions.log");
    const std::string text = file_of(3, [](uint64_t id) { return plain(fmt::format("entry {}", id)); });
    write_bytes(path, text);
    ActionLog log = trying_the_lock_once(path);
    {
        Result<FileLock> held = try_lock_file(folder.file("actions.lock"));
        ASSERT_TRUE(held);
        EXPECT_EQ(log_append(log, plain("kept in memory")), 4u);
    }
    write_bytes(path, text + "id=4\twhen=oops\ttext=another's\n");
    EXPECT_EQ(log_append(log, plain("new")), 6u);
    EXPECT_FALSE(log.not_saved) << log.save_error;
    EXPECT_EQ(log_current_id(log, 4), 5u);
    EXPECT_EQ(texts(load_action_log(path).entries),
              (std::vector<std::string>{"entry 1", "entry 2", "entry 3", "kept in memory", "new"}));
}

// When only dropping older entries keeps the file within what Varnoke reads of it (its
// unreadable lines take up most of it), the rewrite drops as many as the new entry needs and
// the log counts them for the user; the new entry is written.
TEST(LogStorage, EntriesDroppedToStayReadableAreCounted) {
    ScratchFolder folder;
    const std::string path = folder.file("actions.log");
    const auto with_note = [](std::string text, size_t note) {
        LogEntry entry = plain(std::move(text));
        entry.note = std::string(note, 'n');
        return entry;
    };
    std::string text = file_of(3, [&](uint64_t id) { return with_note(fmt::format("entry {}", id), 20'000); });
    const std::string damaged = "id=x\ttext=" + std::string(100'000, 'd') + "\n";
    while (text.size() + damaged.size() < largest_log_to_read - 100) text += damaged;
    text += std::string(largest_log_to_read - 100 - text.size() - 1, 'd') + "\n";
    write_bytes(path, text);

    ActionLog log = load_action_log(path);
    ASSERT_EQ(ids(log.entries), range(1, 3));
    // Larger than one old entry, smaller than two.
    EXPECT_EQ(log_append(log, with_note("new", 30'000)), 4u);
    EXPECT_FALSE(log.not_saved) << log.save_error;
    EXPECT_EQ(log.dropped_for_size, 2u);
    EXPECT_EQ(texts(log.entries), (std::vector<std::string>{"entry 3", "new"}));
    const ActionLog reread = load_action_log(path);
    EXPECT_TRUE(reread.read_error.empty()) << reread.read_error;
    EXPECT_EQ(texts(reread.entries), (std::vector<std::string>{"entry 3", "new"}));
    EXPECT_EQ(reread.unreadable_lines.size(), log.unreadable_lines.size());
}

TEST(LogTrim, CountTrimRemovesTheOldestEntries) {
    std::vector<LogEntry> entries;
    for (uint64_t id = 1; id <= 503; ++id) entries.push_back(with_id(id, plain("x")));
    ActionLog log = memory_log(std::move(entries));
    log_count_trim(log);
    EXPECT_EQ(ids(log.entries), range(4, 503));
}

// The 64 newest entries in effect are kept; older ones in effect go before newer plain ones.
TEST(LogTrim, CountTrimKeepsTheNewest64InEffect) {
    std::vector<LogEntry> entries;
    for (uint64_t id = 1; id <= 600; ++id) {
        LogEntry entry = plain("x");
        if (id <= 100) {
            entry.action = LogAction{ActionKind::LimitCores, 2};
            entry.undo = UndoCores{{{ProcessId{static_cast<uint32_t>(id), 1}, 15}}};
        }
        entries.push_back(with_id(id, entry));
    }
    ActionLog log = memory_log(std::move(entries));
    log_count_trim(log);
    std::vector<uint64_t> expected = range(37, 100);
    const std::vector<uint64_t> rest = range(165, 600);
    expected.insert(expected.end(), rest.begin(), rest.end());
    EXPECT_EQ(ids(log.entries), expected);
}

// A timed pause still pending is never trimmed, however many there are: nothing else would
// ever resume its processes.
TEST(LogTrim, CountTrimNeverRemovesAPendingTimedPause) {
    struct Case {
        const char* what;
        uint64_t pauses;     // the oldest entries are pending timed pauses
        uint64_t total;
        size_t kept;
        uint64_t first_plain_kept;
    };
    const Case cases[] = {
        {"70 old pauses among 501", 70, 501, 500, 72},
        {"501 pauses", 501, 501, 501, 0},
        {"600 pauses among 700", 600, 700, 601, 700},
        {"500 pauses and a newer entry", 500, 501, 501, 501},  // never the newest
    };
    for (const Case& c : cases) {
        std::vector<LogEntry> entries;
        for (uint64_t id = 1; id <= c.total; ++id)
            entries.push_back(with_id(id, id <= c.pauses ? timed_pause(id) : plain("x")));
        ActionLog log = memory_log(std::move(entries));
        log_count_trim(log);
        ASSERT_EQ(log.entries.size(), c.kept) << c.what;
        EXPECT_EQ(ids(log.entries).front(), 1u) << c.what;
        EXPECT_EQ(log.entries[c.pauses - 1].id, c.pauses) << c.what;
        if (c.first_plain_kept != 0) {
            EXPECT_EQ(log.entries[c.pauses].id, c.first_plain_kept) << c.what;
        }
    }
}

// Entries not yet saved go after every saved entry the trim may take, oldest first; so a log
// that cannot be written still keeps to 500.
TEST(LogTrim, CountTrimTakesUnsavedEntriesLast) {
    struct Case {
        const char* what;
        uint64_t total;
        std::vector<uint64_t> unsaved;
        std::vector<uint64_t> removed;
    };
    const Case cases[] = {
        {"two old unsaved among 502", 502, {1, 2}, {3, 4}},
        {"unsaved in the middle", 503, {2, 250}, {1, 3, 4}},
        {"all unsaved", 502, range(1, 502), {1, 2}},
        {"only one saved", 503, range(2, 503), {1, 2, 3}},
    };
    for (const Case& c : cases) {
        std::vector<LogEntry> entries;
        for (uint64_t id = 1; id <= c.total; ++id) entries.push_back(with_id(id, plain("x")));
        ActionLog log = memory_log(std::move(entries));
        log.unsaved_ids.insert(c.unsaved.begin(), c.unsaved.end());
        log_count_trim(log);
        std::vector<uint64_t> expected;
        for (uint64_t id = 1; id <= c.total; ++id)
            if (std::find(c.removed.begin(), c.removed.end(), id) == c.removed.end()) expected.push_back(id);
        EXPECT_EQ(ids(log.entries), expected) << c.what;
    }
}

TEST(LogTrim, CountTrimRemovesAnUndoneTimedPause) {
    std::vector<LogEntry> entries;
    entries.push_back(with_id(1, timed_pause(far_ahead)));
    for (uint64_t id = 2; id <= 500; ++id) entries.push_back(with_id(id, plain("x")));
    LogEntry resume = plain("Resumed Notes.");
    resume.undoes = 1;
    entries.push_back(with_id(501, resume));
    ActionLog log = memory_log(std::move(entries));
    log_count_trim(log);
    EXPECT_EQ(ids(log.entries), range(2, 501));
}

TEST(LogTrim, SizeTrimRemovesTheOldestNotInEffect) {
    const std::string big(100'000, 'n');
    const auto big_entry = [&](uint64_t id, bool in_effect) {
        LogEntry entry = plain("x");
        entry.note = big;
        if (in_effect) {
            entry.action = LogAction{ActionKind::LowerPriority, 0};
            entry.undo = UndoPriority{{{{1, 1}, 32}}};
        }
        return with_id(id, entry);
    };
    struct Case {
        const char* what;
        std::vector<bool> in_effect;  // per entry, oldest first
        uint64_t unreadable;          // bytes of the file's unreadable lines
        std::vector<uint64_t> kept;
        size_t for_the_bound;         // of those removed, the ones only largest_log_to_read took
    };
    const uint64_t room_for_two = largest_log_to_read - 250'000;
    const Case cases[] = {
        {"two plain go", {false, false, false, false, false}, 0, {3, 4, 5}, 0},
        {"the one in effect stays", {true, false, false, false, false}, 0, {1, 4, 5}, 0},
        {"all in effect", {true, true, true, true, true}, 0, {1, 2, 3, 4, 5}, 0},
        {"never the newest", {true, true, true, true, false}, 0, {1, 2, 3, 4, 5}, 0},
        {"within the budget", {false, false, false}, 0, {1, 2, 3}, 0},
        {"unreadable lines leave room for two", {false, false, false, false, false}, room_for_two, {4, 5}, 1},
        {"and for no entry", {false, false, false}, largest_log_to_read, {3}, 2},
    };
    for (const Case& c : cases) {
        std::vector<LogEntry> entries;
        for (size_t i = 0; i < c.in_effect.size(); ++i) entries.push_back(big_entry(i + 1, c.in_effect[i]));
        ActionLog log = memory_log(std::move(entries));
        if (c.unreadable != 0) log.unreadable_lines = {{0, std::string(c.unreadable - 1, 'd')}};
        EXPECT_EQ(log_size_trim(log), c.for_the_bound) << c.what;
        EXPECT_EQ(ids(log.entries), c.kept) << c.what;
    }
}

namespace {

const ProcessId notes{4242, 100};
const ProcessId paint{5151, 200};
const ProcessId gone{6161, 300};

// 1 pause of Notes, 2 a newer pause of Notes, 3 resumes 2, 4 lowers Paint's priority,
// 5 limits Notes' cores, 6 and 7 timed pauses of Paint, 8 ends Notes (no undo),
// 9 lowers the priority of a process that is gone, undone by 10.
ActionLog query_log() {
    std::vector<LogEntry> entries;
    LogEntry pause = plain("Paused Notes.");
    pause.action = LogAction{ActionKind::Pause, 0};
    pause.pids = {notes};
    pause.undo = UndoResume{};
    entries.push_back(with_id(1, pause));
    entries.push_back(with_id(2, pause));
    LogEntry resume = plain("Resumed Notes.");
    resume.action = LogAction{ActionKind::Resume, 0};
    resume.pids = {notes};
    resume.undoes = 2;
    entries.push_back(with_id(3, resume));
    LogEntry lower = plain("Lowered Paint's priority.");
    lower.action = LogAction{ActionKind::LowerPriority, 0};
    lower.pids = {paint};
    lower.undo = UndoPriority{{{paint, 32}}};
    entries.push_back(with_id(4, lower));
    LogEntry limit = plain("Limited Notes to 1 core.");
    limit.action = LogAction{ActionKind::LimitCores, 1};
    limit.pids = {notes, paint};
    limit.undo = UndoCores{{{notes, 15}}};
    entries.push_back(with_id(5, limit));
    entries.push_back(with_id(6, timed_pause(1'000, paint)));
    entries.push_back(with_id(7, timed_pause(5'000, paint)));
    LogEntry end = plain("Ended Notes.");
    end.action = LogAction{ActionKind::End, 0};
    end.pids = {notes};
    entries.push_back(with_id(8, end));
    lower.pids = {gone};
    entries.push_back(with_id(9, lower));
    LogEntry restore = plain("Restored the priority.");
    restore.action = LogAction{ActionKind::RestorePriority, 0};
    restore.undoes = 9;
    entries.push_back(with_id(10, restore));
    return memory_log(std::move(entries));
}

std::optional<uint64_t> id_of(const std::optional<LogEntry>& entry) {
    return entry ? std::optional<uint64_t>(entry->id) : std::nullopt;
}

}  // namespace

TEST(LogQueries, UndoneByAndFind) {
    const ActionLog log = query_log();
    EXPECT_EQ(id_of(log_undone_by(log, 2)), 3u);
    EXPECT_EQ(id_of(log_undone_by(log, 1)), std::nullopt);
    EXPECT_EQ(id_of(log_find_entry(log.entries, 7)), 7u);
    EXPECT_EQ(id_of(log_find_entry(log.entries, 11)), std::nullopt);
    EXPECT_EQ(id_of(log_find_entry({}, 1)), std::nullopt);
}

TEST(LogQueries, DueEntries) {
    ActionLog log = query_log();
    EXPECT_EQ(log_due_entries(log, 999), std::vector<uint64_t>{});
    EXPECT_EQ(log_due_entries(log, 1'000), std::vector<uint64_t>{6});
    EXPECT_EQ(log_due_entries(log, 9'000), (std::vector<uint64_t>{6, 7}));
    LogEntry resumed = plain("The pause was over.");
    resumed.undoes = 6;
    log_append(log, resumed);
    EXPECT_EQ(log_due_entries(log, 9'000), std::vector<uint64_t>{7});
}

TEST(LogQueries, InEffectForAndEntryToRestore) {
    const ActionLog log = query_log();
    const auto is = [](ProcessId wanted) { return [wanted](const ProcessId& id) { return id == wanted; }; };
    struct Case {
        ActionKind kind;
        ProcessId target;
        std::optional<uint64_t> in_effect;
    };
    const Case cases[] = {
        {ActionKind::Pause, notes, 1},  // 2 is newer but undone
        {ActionKind::Pause, paint, 7},
        {ActionKind::LimitCores, paint, 5},
        {ActionKind::LowerPriority, paint, 4},
        {ActionKind::LowerPriority, gone, std::nullopt},
        {ActionKind::LowerPriority, notes, std::nullopt},
        {ActionKind::End, notes, std::nullopt},  // not a kind that holds a process
    };
    for (const Case& c : cases)
        EXPECT_EQ(id_of(log_in_effect_for(log, c.kind, is(c.target))), c.in_effect) << static_cast<int>(c.kind);

    EXPECT_EQ(id_of(log_entry_to_restore(ActionKind::Resume, {notes}, log)), 1u);
    EXPECT_EQ(id_of(log_entry_to_restore(ActionKind::Resume, {gone, paint}, log)), 7u);
    EXPECT_EQ(id_of(log_entry_to_restore(ActionKind::RestoreCores, {paint}, log)), 5u);
    EXPECT_EQ(id_of(log_entry_to_restore(ActionKind::RestorePriority, {paint}, log)), 4u);
    EXPECT_EQ(id_of(log_entry_to_restore(ActionKind::RestorePriority, {notes}, log)), std::nullopt);
    EXPECT_EQ(id_of(log_entry_to_restore(ActionKind::End, {notes}, log)), std::nullopt);
    EXPECT_EQ(id_of(log_entry_to_restore(ActionKind::Resume, {}, log)), std::nullopt);
}

TEST(LogQueries, TargetIdentitiesAreTheProcessOrTheWholeLine) {
    AppGroup line;
    for (ProcessId id : {notes, paint}) {
        ProcessInfo member;
        member.pid = id.pid;
        member.start_time = id.start_time;
        line.members.push_back(member);
    }
    EXPECT_EQ(target_identity_set(line, nullptr), (std::set<ProcessId>{notes, paint}));
    EXPECT_EQ(target_identity_set(line, &line.members[1]), (std::set<ProcessId>{paint}));
    // A reused pid is a different identity: the restore finds nothing for it.
    line.members[1].start_time += 1;
    const std::set<ProcessId> reused = target_identity_set(line, &line.members[1]);
    EXPECT_EQ(id_of(log_entry_to_restore(ActionKind::RestoreCores, reused, query_log())), std::nullopt);
}

TEST(LogQueries, HeldProcesses) {
    const ActionLog log = query_log();
    EXPECT_EQ(log_held_processes(log, ActionKind::LowerPriority), std::set<ProcessId>{paint});
    EXPECT_EQ(log_held_processes(log, ActionKind::LimitCores), (std::set<ProcessId>{notes, paint}));
    EXPECT_EQ(log_held_processes(log, ActionKind::Pause), (std::set<ProcessId>{notes, paint}));  // 1, 6 and 7
    EXPECT_TRUE(log_held_processes(log, ActionKind::End).empty());
}

// Once the undoing entry is trimmed away, the queries count the entry as not undone again,
// while the held set goes by the index until it is rebuilt.
TEST(LogQueries, AnUndoingEntryTrimmedAway) {
    ActionLog log = query_log();
    std::erase_if(log.entries, [](const LogEntry& entry) { return entry.id == 10; });
    EXPECT_EQ(id_of(log_undone_by(log, 9)), std::nullopt);
    EXPECT_EQ(id_of(log_in_effect_for(log, ActionKind::LowerPriority, [](const ProcessId& id) { return id == gone; })),
              9u);
    EXPECT_EQ(log_held_processes(log, ActionKind::LowerPriority), std::set<ProcessId>{paint});
}
