// Several processes of the program appending to one actions.log at the same time.
#include <gtest/gtest.h>

#include <chrono>
#include <deque>
#include <map>
#include <set>
#include <sstream>
#include <thread>

#include <fmt/format.h>

#include "actions/log.h"
#include "child_process.h"
#include "scratch_folder.h"
#include "sys/files.h"

namespace {

std::string stress_child() { return helper_program(LOG_STRESS_CHILD); }

struct Reported {
    int number = 0;
    uint64_t id = 0;
    bool not_saved = false;       // when it was appended
    bool unsaved_at_end = false;  // when its process ended
};

std::vector<Reported> read_report(const std::string& path) {
    std::vector<Reported> lines;
    std::istringstream in(read_bytes(path));
    Reported r;
    while (in >> r.number >> r.id >> r.not_saved >> r.unsaved_at_end) lines.push_back(r);
    return lines;
}

// Every line after the header, which must be the only line that does not parse.
std::vector<LogEntry> parse_every_line(const std::string& text) {
    std::vector<LogEntry> entries;
    std::istringstream in(text);
    std::string line;
    bool first = true;
    while (std::getline(in, line)) {
        if (first && line == log_header) {
            first = false;
            continue;
        }
        first = false;
        const auto entry = parse_log_line(line);
        EXPECT_TRUE(entry.has_value()) << "a damaged line: " << line;
        if (entry) entries.push_back(*entry);
    }
    return entries;
}

}  // namespace

namespace {

// Enough appenders and entries to cross the 600-entry rewrite, resting a little between entries.
constexpr int paced_children = 4;
constexpr int paced_per_child = 150;

struct Given {
    std::string text;
    bool not_saved = false;
    bool unsaved_at_end = false;
};

// Runs the appenders at once; gives every report line with the text of its entry. wait: their
// wait for the lock, still and most in ms; none, the program's own.
std::multimap<uint64_t, Given> run_appenders(const ScratchFolder& folder, int pause_ms, int children, int per_child,
                                             const std::vector<std::string>& wait = {}) {
    {
        std::deque<ChildProcess> running;
        for (int c = 0; c < children; ++c) {
            std::vector<std::string> args{"append", folder.path(), fmt::format("c{}", c), std::to_string(per_child),
                                          std::to_string(pause_ms)};
            args.insert(args.end(), wait.begin(), wait.end());
            running.emplace_back(stress_child(), args);
        }
        for (ChildProcess& child : running) {
            EXPECT_TRUE(child.started());
            EXPECT_EQ(child.wait(), 0);
        }
    }
    std::multimap<uint64_t, Given> reported;
    for (int c = 0; c < children; ++c) {
        const std::vector<Reported> report = read_report(folder.file(fmt::format("report-c{}.txt", c)));
        EXPECT_EQ(report.size(), static_cast<size_t>(per_child));
        for (const Reported& r : report)
            reported.emplace(r.id, Given{fmt::format("c{} #{}", c, r.number), r.not_saved, r.unsaved_at_end});
    }
    return reported;
}

// The file holds whole lines only, one per id, each an entry some appender was given that id
// for; never a line of an entry that was reported saved under another id.
std::set<uint64_t> check_file(const ScratchFolder& folder, const std::multimap<uint64_t, Given>& reported) {
    std::set<uint64_t> ids;
    for (const LogEntry& entry : parse_every_line(read_bytes(folder.file("actions.log")))) {
        EXPECT_TRUE(ids.insert(entry.id).second) << "id " << entry.id << " twice in the file";
        EXPECT_EQ(entry.note, "Lowered.\tTab, \\ and\nline end inside.");
        bool known = false;
        const auto [first, last] = reported.equal_range(entry.id);
        for (auto it = first; it != last; ++it) known = known || it->second.text == entry.text;
        EXPECT_TRUE(known) << "id " << entry.id << " holds " << entry.text;
    }
    EXPECT_FALSE(exists(folder.file("actions.lock")));
    EXPECT_EQ(temporary_siblings(folder.path(), "actions.log"), std::vector<std::string>{});
    return ids;
}

}  // namespace

// Appenders resting a little between entries, as the window and --act do: every entry is saved,
// however long the disk takes to sync, since each waits while the others write the log in turn.
TEST(LogStress, ProcessesAppendingAtOnceGetDistinctIdsAndLoseNothing) {
    ScratchFolder folder;
    const auto reported = run_appenders(folder, 60, paced_children, paced_per_child);

    // 600 entries, all saved, with the 600 ids 1 to 600.
    ASSERT_EQ(reported.size(), static_cast<size_t>(paced_children * paced_per_child));
    std::set<uint64_t> ids;
    for (const auto& [id, entry] : reported) {
        EXPECT_FALSE(entry.not_saved) << entry.text << " was not saved";
        EXPECT_TRUE(ids.insert(id).second) << "id " << id << " given twice";
    }
    EXPECT_EQ(*ids.begin(), 1u);
    EXPECT_EQ(*ids.rbegin(), static_cast<uint64_t>(paced_children * paced_per_child));

    // The file holds the newest 500 to 599 of them (older ones are trimmed) without a gap.
    const std::set<uint64_t> in_file = check_file(folder, reported);
    ASSERT_FALSE(in_file.empty());
    EXPECT_GE(in_file.size(), 500u);
    EXPECT_LE(in_file.size(), 599u);
    EXPECT_EQ(*in_file.rbegin(), static_cast<uint64_t>(paced_children * paced_per_child));
    EXPECT_EQ(*in_file.rbegin() - *in_file.begin() + 1, in_file.size());
}

// Eight appenders that never rest, waiting a second at most for the lock, starve each other of
// it now and then, for long enough that the others write hundreds of entries past an id one of
// them is holding, and they cross the trim several times. An entry that could not get the lock
// is written by a later append of its process under a new id; only one still unsaved when its
// process ends is not in the file. The saved entries hold the ids 1 to their number, each once.
TEST(LogStress, AppendersThatNeverRestNeverWriteADuplicateId) {
    ScratchFolder folder;
    constexpr int many = 8;
    constexpr int each = 200;
    const auto reported = run_appenders(folder, 0, many, each, {"1000", "1000"});
    ASSERT_EQ(reported.size(), static_cast<size_t>(many * each));
    std::set<uint64_t> saved;
    for (const auto& [id, entry] : reported) {
        if (!entry.unsaved_at_end) {
            EXPECT_TRUE(saved.insert(id).second) << "id " << id << " saved twice";
        }
    }
    ASSERT_FALSE(saved.empty());
    EXPECT_EQ(*saved.begin(), 1u);
    EXPECT_EQ(*saved.rbegin(), saved.size());
    const std::set<uint64_t> in_file = check_file(folder, reported);
    ASSERT_FALSE(in_file.empty());
    EXPECT_EQ(*in_file.rbegin(), saved.size());
}

TEST(LogStress, LockHeldByAnotherProcessWritesNothingAndSaysSo) {
    ScratchFolder folder;
    const std::string path = folder.file("actions.log");
    {
        ActionLog log = load_action_log(path);
        for (int i = 0; i < 3; ++i) {
            LogEntry entry;
            entry.text = fmt::format("before #{}", i);
            log_append(log, entry);
        }
    }
    const std::string before = read_bytes(path);

    ChildProcess holder(stress_child(), {"hold", folder.path()});
    // However the test ends, the holder is let go before it is waited for.
    struct Release {
        std::string path;
        ~Release() { write_bytes(path, ""); }
    } release{folder.file("release")};
    ASSERT_TRUE(holder.started());
    // Not a timing assertion: only a bound on waiting for a helper that never got going.
    const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(120);
    while (!exists(folder.file("held")) && std::chrono::steady_clock::now() < give_up)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ASSERT_TRUE(exists(folder.file("held")));

    {
        std::deque<ChildProcess> appenders;
        // The log stays as it is while the holder is stuck: each append says so once its
        // (shortened) wait has passed.
        for (const char* tag : {"a", "b"})
            appenders.emplace_back(stress_child(),
                                   std::vector<std::string>{"append", folder.path(), tag, "2", "0", "300", "300"});
        for (ChildProcess& child : appenders) ASSERT_EQ(child.wait(), 0);
    }
    // Both took ids 4 and 5 in memory, said they could not save them, and wrote nothing.
    for (const char* tag : {"a", "b"}) {
        const std::vector<Reported> report = read_report(folder.file(fmt::format("report-{}.txt", tag)));
        ASSERT_EQ(report.size(), 2u);
        EXPECT_EQ(report[0].id, 4u);
        EXPECT_EQ(report[1].id, 5u);
        EXPECT_TRUE(report[0].not_saved);
        EXPECT_TRUE(report[1].not_saved);
    }
    EXPECT_EQ(read_bytes(path), before);

    write_bytes(release.path, "");
    ASSERT_EQ(holder.wait(), 0);

    // With the lock free again the next entry follows the file's own ids.
    ActionLog log = load_action_log(path);
    LogEntry entry;
    entry.text = "after";
    EXPECT_EQ(log_append(log, entry), 4u);
    EXPECT_FALSE(log.not_saved);
    const std::vector<LogEntry> in_file = parse_every_line(read_bytes(path));
    ASSERT_EQ(in_file.size(), 4u);
    EXPECT_EQ(in_file[3].text, "after");
}
