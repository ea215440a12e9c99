/*
 * Exercises the locked-file walk and its wording. Most find_locked_files tests run against
 * FakeDisk, whose LockedReader callbacks answer from maps and log the size of every Restart
 * Manager batch. They pass `record`, so the progress calls land in the shared `calls` vector. The
 * last two tests walk real scratch folders with the default readers. The text helpers (path
 * normalizing, summary, held paths, holder kind) are checked with case tables.
 */
#include "activity/locked_files.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>

#include "scratch_folder.h"

namespace {

// An in-memory tree with the answers of the two queries.
struct FakeDisk {
    std::map<std::string, std::vector<WalkEntry>> folders;  // folder → entries
    std::map<std::string, bool> kinds;                        // path → is folder
    std::vector<std::vector<RmHolder>> rm_answers;             // per batch, in order
    std::map<std::string, std::vector<uint32_t>> users;        // path → pids
    // Length of each batch handed to restart_manager, in call order. Its size before a call also
    // picks which rm_answers entry answers that call.
    std::vector<size_t> batch_sizes;

    // The callbacks capture this, so the FakeDisk must outlive the reader. Each test calls
    // reader() on a disk that lives until the test ends.
    LockedReader reader() {
        LockedReader r;
        r.separator = '\\';
        // A path with no kinds entry answers nullopt, which find_locked_files reports as missing.
        r.path_is_folder = [this](const std::string& p) -> std::optional<bool> {
            const auto k = kinds.find(p);
            if (k == kinds.end()) return std::nullopt;
            return k->second;
        };
        r.list_folder = [this](const std::string& f, const std::function<bool(const WalkEntry&)>& each) {
            // folders[f] inserts an empty list for an unknown folder, so listing one yields
            // nothing. A false from each ends the listing early.
            for (const WalkEntry& e : folders[f])
                if (!each(e)) return;
        };
        r.restart_manager = [this](std::span<const std::string> batch) -> std::optional<std::vector<RmHolder>> {
            const size_t n = batch_sizes.size();
            batch_sizes.push_back(batch.size());
            // The n-th batch gets rm_answers[n]. Batches past the end, or every batch when
            // rm_answers is empty, get no holders.
            if (n < rm_answers.size()) return rm_answers[n];
            return std::vector<RmHolder>{};
        };
        r.pids_using_file = [this](const std::string& p) -> std::optional<std::vector<uint32_t>> {
            const auto u = users.find(p);
            // Unlike path_is_folder, an unknown path is a real answer here: no process uses it.
            if (u == users.end()) return std::vector<uint32_t>{};
            return u->second;
        };
        return r;
    }
    void add_folder(const std::string& path, std::vector<WalkEntry> entries) {
        kinds[path] = true;
        folders[path] = std::move(entries);
    }
};

std::vector<WalkEntry> files_named(size_t n, std::string_view stem = "f") {
    // The . and .. entries come first, so the walk must skip them. files_named(2) gives ., ..,
    // f0.txt and f1.txt.
    std::vector<WalkEntry> entries{{".", true, false}, {"..", true, false}};
    for (size_t i = 0; i < n; ++i) entries.push_back({fmt::format("{}{}.txt", stem, i), false, false});
    return entries;
}

// Shared by every test that passes record. Each of those tests clears it before the call it
// checks.
std::vector<std::pair<uint64_t, uint64_t>> calls;
bool record(uint64_t done, uint64_t total) {
    calls.emplace_back(done, total);
    // Always true, so a walk fed by record never stops early.
    return true;
}

}  // namespace

TEST(NormalizeLockedPath, Cases) {
    const std::pair<std::string_view, std::string_view> cases[] = {
        {"  \"file:///C:/A%2fB/\"  ", "C:\\A\\B"},
        {"file:///C:/My%20Files/a.txt", "C:\\My Files\\a.txt"},
        {"file:///C:/x%zz%4", "C:\\x%zz%4"},
        {"file:///C:/%e2%82%ac%ff", "C:\\\u20ac\ufffd"},
        {"FILE:///C:/a%20b", "FILE:///C:/a%20b"},
        {"C:\\Users\\", "C:\\Users"},
        {"C:\\Users\\\\//", "C:\\Users"},
        {"C:\\", "C:\\"},
        {"C:\\\\", "C:\\"},
        {"ab\\", "ab\\"},
        {"C:/Users/a", "C:/Users/a"},
        {" \" \"\" ", ""},
        {"\u3000\"C:\\x\"\u00a0", "C:\\x"},
    };
    for (const auto& [in, out] : cases) EXPECT_EQ(normalize_locked_path(in), out) << in;
}

TEST(FindLockedFiles, MissingPathCallsNothing) {
    FakeDisk disk;
    calls.clear();
    const LockedResult r = find_locked_files("C:\\gone", 7, record, disk.reader());
    EXPECT_TRUE(r.missing);
    EXPECT_EQ(r.files_checked, 0u);
    EXPECT_TRUE(r.holders.empty());
    EXPECT_TRUE(calls.empty());
    EXPECT_TRUE(disk.batch_sizes.empty());
}

TEST(FindLockedFiles, FileNobodyHolds) {
    FakeDisk disk;
    disk.kinds["C:\\a.txt"] = false;
    calls.clear();
    // The quotes are stripped before the lookup. A single file is reported through one progress
    // call, (0, 1).
    const LockedResult r = find_locked_files("\"C:\\a.txt\"", 7, record, disk.reader());
    EXPECT_EQ(r.path, "C:\\a.txt");
    EXPECT_FALSE(r.is_folder);
    EXPECT_EQ(r.files_checked, 1u);
    EXPECT_TRUE(r.holders.empty());
    EXPECT_EQ(calls, (std::vector<std::pair<uint64_t, uint64_t>>{{0, 1}}));
}

TEST(FindLockedFiles, EmptyFolderStillAsksForTheFolder) {
    FakeDisk disk;
    disk.add_folder("C:\\Work", files_named(0));
    // With no files the walk makes no progress call, yet the folder itself still goes to
    // pids_using_file. Holders found that way carry start time 0.
    disk.users["C:\\Work"] = {12};
    calls.clear();
    const LockedResult r = find_locked_files("C:\\Work", 7, record, disk.reader());
    EXPECT_TRUE(calls.empty());
    ASSERT_EQ(r.holders.size(), 1u);
    EXPECT_EQ(r.holders[0].paths, std::vector<std::string>{"C:\\Work"});
    EXPECT_EQ(r.holders[0].start_time, 0u);
}

TEST(FindLockedFiles, LimitAndBatches) {
    for (const size_t n : {size_t{3000}, size_t{3001}}) {
        FakeDisk disk;
        disk.add_folder("C:\\W\\", files_named(n));
        calls.clear();
        const LockedResult r = find_locked_files("C:\\W\\", 7, record, disk.reader());
        EXPECT_EQ(r.path, "C:\\W");
        // The trailing separator is gone, so the listing is of "C:\W": nothing there.
        EXPECT_EQ(r.files_checked, 0u);
        // Copies the listing to the normalized key so the second walk finds the files.
        disk.folders["C:\\W"] = disk.folders["C:\\W\\"];
        disk.kinds["C:\\W"] = true;
        calls.clear();
        const LockedResult full = find_locked_files("C:\\W", 7, record, disk.reader());
        EXPECT_EQ(full.files_checked, 3000u);
        // The walk counts at most 3000 files. With 3001 present, it marks the result truncated.
        EXPECT_EQ(full.truncated, n == 3001);
        // Progress comes every 250 files against the capped total: done = 0, 250, ..., 2750 makes
        // 12 calls, for both 3000 and 3001 files.
        ASSERT_EQ(calls.size(), 12u);
        EXPECT_EQ(calls[0], (std::pair<uint64_t, uint64_t>{0, 3000}));
        EXPECT_EQ(calls[11], (std::pair<uint64_t, uint64_t>{2750, 3000}));
    }
}

TEST(FindLockedFiles, DepthLinksAndJoins) {
    FakeDisk disk;
    std::string path = "C:\\";
    disk.kinds[path] = true;
    // Builds C:\, C:\d, C:\d\d and so on: 14 folders for depths 0 to 13, each with one file, a
    // link entry and the next folder.
    for (int depth = 0; depth <= 13; ++depth) {
        std::vector<WalkEntry> entries{{"f.txt", false, false}, {"link", true, true}, {"d", true, false}};
        disk.folders[path] = entries;
        // No backslash is added after the root, so the second folder is C:\d rather than a path
        // with a doubled separator.
        path += (path.back() == '\\' ? "" : "\\") + std::string("d");
    }
    const LockedResult r = find_locked_files("C:\\", 7, always_continue, disk.reader());
    EXPECT_EQ(r.files_checked, 13u);  // depths 0 to 12
    ASSERT_FALSE(disk.batch_sizes.empty());
    // All 13 files fit in the first batch, well under the 250 per batch seen in MergeAndOrder.
    EXPECT_EQ(disk.batch_sizes[0], 13u);
}

TEST(FindLockedFiles, MergeAndOrder) {
    FakeDisk disk;
    disk.add_folder("C:\\Work", files_named(300));
    // pid 20 is reported in both batches with the same start time: listed once.
    disk.rm_answers = {{{"Editor", "", 111, 20, 1}, {"Self", "", 5, 7, 1}, {"Idle", "", 0, 0, 0}},
                       {{"Editor", "", 111, 20, 1}, {"Sync", "SyncSvc", 222, 30, 3}}};
    disk.users["C:\\Work\\f0.txt"] = {30, 7, 40};
    disk.users["C:\\Work\\f1.txt"] = {50};
    disk.users["C:\\Work\\f2.txt"] = {30, 30};
    disk.users["C:\\Work\\f299.txt"] = {30};
    // Own pid 7 is dropped from both the Restart Manager and the per-file answers, and so is pid
    // 0. Pid 30 collects f0, f2 (its duplicate pid counted once) and f299.
    const LockedResult r = find_locked_files("C:\\Work", 7, always_continue, disk.reader());
    // Holders are ordered by how many paths they hold: 30 with 3, then 40 and 50 with 1 each, then
    // 20, which only the Restart Manager reported and so holds none.
    ASSERT_EQ(r.holders.size(), 4u);
    EXPECT_EQ(r.holders[0].pid, 30u);
    // The Restart Manager's names for pid 30 stay on the holder that the per-file queries also
    // found.
    EXPECT_EQ(r.holders[0].app_name, "Sync");
    EXPECT_EQ(r.holders[0].service_name, "SyncSvc");
    EXPECT_EQ(r.holders[0].paths,
              (std::vector<std::string>{"C:\\Work\\f0.txt", "C:\\Work\\f2.txt", "C:\\Work\\f299.txt"}));
    // Equal counts keep the order found: the Restart Manager's first, then per-file ones.
    EXPECT_EQ(r.holders[1].pid, 40u);
    EXPECT_EQ(r.holders[2].pid, 50u);
    EXPECT_EQ(r.holders[3].pid, 20u);
    EXPECT_EQ(r.files_checked, 300u);
    // 300 files go to the Restart Manager in batches of at most 250.
    EXPECT_EQ(disk.batch_sizes, (std::vector<size_t>{250, 50}));
}

TEST(FindLockedFiles, StopAtFirstCall) {
    FakeDisk disk;
    disk.add_folder("C:\\Work", files_named(5));
    disk.users["C:\\Work"] = {12};
    disk.users["C:\\Work\\f0.txt"] = {13};
    const auto stop = [](uint64_t, uint64_t) { return false; };
    const LockedResult r = find_locked_files("C:\\Work", 7, stop, disk.reader());
    EXPECT_TRUE(r.stopped);
    EXPECT_EQ(r.files_checked, 0u);
    // The folder's own query runs before the first progress call, so pid 12 is kept. F0's holder,
    // pid 13, is never reached, and no file counts as checked.
    ASSERT_EQ(r.holders.size(), 1u);
    EXPECT_EQ(r.holders[0].pid, 12u);

    disk.kinds["C:\\f0.txt"] = false;
    disk.users["C:\\f0.txt"] = {13};
    // For a single file, the query comes after its one progress call, so stopping there leaves no
    // holders.
    const LockedResult file = find_locked_files("C:\\f0.txt", 7, stop, disk.reader());
    EXPECT_TRUE(file.stopped);
    EXPECT_TRUE(file.holders.empty());
}

TEST(LockedSummaryText, Cases) {
    auto holders = [](size_t n) { return std::vector<HolderRecord>(n, HolderRecord{}); };
    struct Case {
        LockedResult result;
        std::string_view text;
    };
    const Case cases[] = {
        {{"p", holders(2), 9, true, true, true, true},
         "Nothing is there. Check the path; it may have moved or been deleted."},
        {{"p", holders(2), 500, true, false, false, true},
         "2 programs hold this folder open. Stopped after 500 files; a program holding one of the others is not listed."},
        {{"p", holders(0), 3000, true, false, true, false},
         "Nothing holds the files Varnoke looked at in this folder. Varnoke looked at the first 3000 files in it; a "
         "program holding one of the others is not listed."},
        {{"p", holders(0), 3, true, false, false, false},
         "Nothing holds this folder open. If Windows still says it is in use, try again in a moment."},
        {{"p", holders(0), 0, false, false, false, true},
         "Nothing holds this file open. If Windows still says it is in use, try again in a moment."},
        {{"p", holders(1), 1, false, false, true, true}, "1 program holds this file open."},
    };
    // Fields in order: path, holders, files checked, is folder, missing, truncated, stopped.
    // Missing outranks every other flag. For a folder, a stop or a truncation adds a sentence; for
    // a file, neither changes the text.
    for (const Case& c : cases) EXPECT_EQ(locked_summary_text(c.result, OwnSystem::Windows), c.text);
    // Linux has no message of its own about a file in use.
    EXPECT_EQ(locked_summary_text(cases[4].result, OwnSystem::Linux),
              "Nothing holds this file open. If a program still says it is in use, try again in a moment.");
}

TEST(HeldPathsText, Cases) {
    const std::string folder = "C:\\Work";
    struct Case {
        std::vector<std::string> paths;
        std::string_view text;
    };
    const Case cases[] = {
        {{}, ""},
        {{"C:\\Work\\a.txt", "C:\\Work\\sub\\b.txt"}, "Holds a.txt and sub\\b.txt."},
        {{"C:\\Work\\a.txt", "x", "y", "z"}, "Holds a.txt and 3 more."},
        {{"c:\\work"}, "Holds the folder itself, often as its working folder."},
        {{"D:\\Other\\c.txt"}, "Holds D:\\Other\\c.txt."},
        {{"C:\\Work\\\\\\d.txt"}, "Holds d.txt."},
        {{"C:\\Work\\a.txt", "C:\\Work"}, "Holds a.txt and the folder itself."},
        {{"C:\\Work\\", "C:\\Work\\a.txt", "x"}, "Holds the folder itself and 2 more."},
        {{"C:\\Work\\"}, "Holds the folder itself, often as its working folder."},
    };
    // Paths inside the folder show relative to it, with extra separators dropped; other paths show
    // whole. Two paths are both named, while more than two show the first and a count of the rest.
    // The folder itself is matched regardless of case or trailing separators, and it gets the
    // working-folder note only when it is the sole path.
    for (const Case& c : cases) EXPECT_EQ(held_paths_text(c.paths, folder), c.text);
    // relative_to_folder compares case exactly, so c:\work comes back unchanged. Trailing
    // separators after the folder give an empty remainder, and a shorter prefix is not inside the
    // folder.
    EXPECT_EQ(relative_to_folder(folder, "c:\\work"), "c:\\work");
    EXPECT_EQ(relative_to_folder(folder, "C:\\Work\\\\"), "");
    EXPECT_EQ(relative_to_folder(folder, "C:\\Wor"), "C:\\Wor");
}

TEST(HolderKindText, Table) {
    // The numbers follow the Restart Manager's application types. 1 and 2 share a sentence, and 0
    // and 6 give empty text.
    EXPECT_EQ(holder_kind_text(1), "An app with a window");
    EXPECT_EQ(holder_kind_text(2), "An app with a window");
    EXPECT_EQ(holder_kind_text(3), "A Windows service");
    EXPECT_EQ(holder_kind_text(4), "Windows Explorer");
    EXPECT_EQ(holder_kind_text(5), "A program in a console window");
    EXPECT_EQ(holder_kind_text(1000), "Windows needs it to keep running");
    EXPECT_EQ(holder_kind_text(0), "");
    EXPECT_EQ(holder_kind_text(6), "");
}

// The walk on real trees, with the system's readers.
namespace {

void write_files(const std::string& folder, size_t n) {
    // Each file gets one byte so it exists on disk.
    for (size_t i = 0; i < n; ++i) std::ofstream(fs_path(join_path(folder, fmt::format("f{}.txt", i)))) << "x";
}

}  // namespace

TEST(FindLockedFilesOnDisk, FileLimit) {
    for (const size_t n : {size_t{3000}, size_t{3001}}) {
        ScratchFolder scratch;
        write_files(scratch.path(), n);
        // Uses own pid 0 and the default readers; the real walk keeps the same 3000-file cap.
        const LockedResult r = find_locked_files(scratch.path(), 0, always_continue);
        EXPECT_TRUE(r.is_folder);
        EXPECT_EQ(r.files_checked, 3000u);
        EXPECT_EQ(r.truncated, n == 3001);
        EXPECT_TRUE(r.holders.empty());
    }
}

TEST(FindLockedFilesOnDisk, DepthAndLinks) {
    ScratchFolder scratch;
    std::string folder = scratch.path();
    // Nests 13 folders under the scratch folder, one file each; the scratch folder itself holds no
    // file.
    for (int depth = 1; depth <= 13; ++depth) {
        folder = join_path(folder, "d");
        std::filesystem::create_directory(fs_path(folder));
        write_files(folder, 1);
    }
    // Creating links may be refused, so the non-throwing overloads are used. The outcome is only
    // printed on failure, because the count is 12 either way.
    std::error_code error;
    // A link to the deepest folder and one to a file: neither is followed nor counted.
    std::filesystem::create_directory_symlink(fs_path(folder), fs_path(scratch.file("to-deep")), error);
    const bool linked = !error;
    std::filesystem::create_symlink(fs_path(join_path(folder, "f0.txt")), fs_path(scratch.file("to-file")), error);
    const LockedResult r = find_locked_files(scratch.path(), 0, always_continue);
    // Only the files at depths 1 to 12 count; as in DepthLinksAndJoins, the deepest level is not
    // listed.
    EXPECT_EQ(r.files_checked, 12u) << "linked: " << linked;
}
