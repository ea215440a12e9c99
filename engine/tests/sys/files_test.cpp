#include "sys/files.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <thread>
#include <vector>

#include "child_process.h"
#include "full_disk.h"
#include "scratch_folder.h"
#include "sys/env.h"
#include "sys/folders.h"
#include "sys/held_data_folder.h"
#include "sys/system.h"
#include "unreadable_file.h"

TEST(Files, SiblingWithExtension) {
    struct Case {
        std::string path;
        const char* extension;
        std::string sibling;
    };
    const Case cases[] = {
        {"actions.log", ".tmp", "actions.tmp"},
        {"seen.txt", ".tmp", "seen.tmp"},
        {"actions.log", ".lock", "actions.lock"},
        {join_path("data", "rules.txt"), ".tmp", join_path("data", "rules.tmp")},
        {join_path("a.b", "actions"), ".tmp", join_path("a.b", "actions.tmp")},
        {join_path("home", ".profile"), ".tmp", join_path("home", ".profile.tmp")},
        {"archive.tar.gz", ".tmp", "archive.tar.tmp"},
        // Never the file itself.
        {"x.tmp", ".tmp", "x.tmp.tmp"},
        {"x.TMP", ".tmp", "x.TMP.tmp"},
    };
    for (const Case& c : cases) EXPECT_EQ(sibling_with_extension(c.path, c.extension), c.sibling) << c.path;
    EXPECT_EQ(writer_sibling_name("seen.txt", 4120, 0), "seen.4120-0.tmp");
    EXPECT_EQ(writer_sibling_name(join_path("data", "actions.log"), 7, 12), join_path("data", "actions.7-12.tmp"));

    EXPECT_EQ(parent_folder(join_path(join_path("a", "b"), "c.log")), join_path("a", "b"));
    EXPECT_EQ(parent_folder("c.log"), "");
}

// A refused rename is tried again with growing waits for about a second, the time a scanner or
// the indexer may hold a new file on Windows (Wine has neither to hold it).
TEST(Files, RenameRetryWaits) {
    uint32_t total = 0;
    uint32_t before = 0;
    for (const uint32_t wait : rename_retry_waits_ms) {
        EXPECT_GE(wait, before);
        before = wait;
        total += wait;
    }
    EXPECT_GT(rename_retry_waits_ms[std::size(rename_retry_waits_ms) - 1], 10 * rename_retry_waits_ms[0]);
    EXPECT_GE(total, 900u);
    EXPECT_LE(total, 1500u);
}

// What a refused rename does next: only a moment's refusal (access denied, sharing violation)
// waits, whatever stands at the target but a folder; once the waits are used up a file there is
// replaced and anything else fails.
TEST(Files, RefusedRenameSteps) {
    constexpr size_t waits = std::size(rename_retry_waits_ms);
    const struct {
        uint32_t error;
        RenameTarget target;
        size_t tries;
        RefusedRename next;
    } cases[] = {
        {5, RenameTarget::Absent, 1, RefusedRename::Wait},  // a scanner holds the new file: a first save
        {32, RenameTarget::Absent, 1, RefusedRename::Wait},
        {5, RenameTarget::File, 1, RefusedRename::Wait},
        {32, RenameTarget::File, waits, RefusedRename::Wait},
        {32, RenameTarget::File, waits + 1, RefusedRename::Replace},
        {5, RenameTarget::Absent, waits + 1, RefusedRename::Fail},
        {5, RenameTarget::Folder, 1, RefusedRename::Fail},
        {2, RenameTarget::Absent, 1, RefusedRename::Fail},  // no such file
        {3, RenameTarget::File, 1, RefusedRename::Fail},    // no such folder
    };
    for (const auto& c : cases)
        EXPECT_EQ(after_refused_rename(c.error, c.target, c.tries), c.next)
            << c.error << " " << static_cast<int>(c.target) << " " << c.tries;
}

TEST(Files, AtomicWriteCreatesAndReplaces) {
    ScratchFolder folder;
    const std::string path = folder.file("seen.txt");
    ASSERT_TRUE(write_file_atomically(path, "first\r\nsecond\n"));
    EXPECT_EQ(read_bytes(path), "first\r\nsecond\n");
    ASSERT_TRUE(write_file_atomically(path, std::string("x\0y", 3)));
    EXPECT_EQ(read_bytes(path), std::string("x\0y", 3));
    EXPECT_EQ(temporary_siblings(folder.path(), "seen.txt"), std::vector<std::string>{});
}

// A write that fails half-way leaves the old file byte for byte as it was, and says so.
TEST(Files, FailedAtomicWriteKeepsTheOldFile) {
    ScratchFolder folder;
    const std::string path = folder.file("seen.txt");
    const std::string old_bytes = "# Varnoke apps seen.\nkeep me\n";
    write_bytes(path, old_bytes);

    // The disk fills half-way through the sibling.
    {
        FullDisk full(4);
        const Result<void> written = write_file_atomically(path, "new text");
        ASSERT_FALSE(written);
        EXPECT_NE(written.error().code, 0u);
        EXPECT_NE(written.error().message.find(path), std::string::npos) << written.error().message;
        EXPECT_NE(written.error().message.find("The old file is unchanged."), std::string::npos);
    }
    EXPECT_EQ(read_bytes(path), old_bytes);
    EXPECT_EQ(temporary_siblings(folder.path(), "seen.txt"), std::vector<std::string>{});

    // A new file: nothing is said of an old one.
    const std::string new_path = folder.file("new.txt");
    {
        FullDisk full(4);
        const Result<void> written = write_file_atomically(new_path, "new text");
        ASSERT_FALSE(written);
        EXPECT_EQ(written.error().message.find("old file"), std::string::npos) << written.error().message;
    }
    EXPECT_FALSE(exists(new_path));

    // The file itself a folder: the rename fails after the sibling was written.
    const std::string folder_path = folder.file("rules.txt");
    std::filesystem::create_directory(fs_path(folder_path));
    write_bytes(join_path(folder_path, "inside"), "x");
    EXPECT_FALSE(write_file_atomically(folder_path, "new text"));
    EXPECT_EQ(read_bytes(join_path(folder_path, "inside")), "x");
    EXPECT_EQ(temporary_siblings(folder.path(), "rules.txt"), std::vector<std::string>{});
}

// Writers of one file at once (two copies of the program saving it) each put a whole file in
// place: none fails for the other's sake, and no sibling stays behind.
TEST(Files, WritersOfOneFileAtOnceEachWriteAWholeFile) {
    ScratchFolder folder;
    const std::string path = folder.file("memorytests.txt");
    constexpr int writers = 4;
    constexpr int rounds = 40;
    std::vector<std::string> texts;
    for (int w = 0; w < writers; ++w) texts.push_back(std::string(64 * 1024 + w, static_cast<char>('a' + w)));
    std::vector<std::vector<std::string>> failures(writers);
    std::vector<std::thread> threads;
    for (int w = 0; w < writers; ++w)
        threads.emplace_back([&, w] {
            for (int round = 0; round < rounds; ++round)
                if (const Result<void> written = write_file_atomically(path, texts[w]); !written)
                    failures[w].push_back(fmt::format("{} ({})", written.error().message, written.error().code));
        });
    for (std::thread& thread : threads) thread.join();
    for (const std::vector<std::string>& failed : failures)
        EXPECT_TRUE(failed.empty()) << failed.size() << " failed, first: " << failed.front();
    EXPECT_NE(std::find(texts.begin(), texts.end(), read_bytes(path)), texts.end());
    EXPECT_EQ(temporary_siblings(folder.path(), "memorytests.txt"), std::vector<std::string>{});
}

// A save that fails at its rename removes its own sibling only: other writers' siblings, whatever
// their names, stay as they are.
TEST(Files, AFailedSaveLeavesOtherWritersSiblingsAlone) {
    ScratchFolder folder;
    const std::string path = folder.file("seen.txt");
    std::filesystem::create_directory(fs_path(path));  // the rename over it fails
    const std::vector<std::string> others = {"seen.tmp", fmt::format("seen.{}-999.tmp", current_process_id()),
                                             "seen.txt.0.tmp"};
    for (const std::string& name : others) write_bytes(folder.file(name), "another writer's " + name);

    EXPECT_FALSE(write_file_atomically(path, "new"));
    for (const std::string& name : others) EXPECT_EQ(read_bytes(folder.file(name)), "another writer's " + name);
    std::vector<std::string> left = temporary_siblings(folder.path(), "seen.txt");
    std::sort(left.begin(), left.end());
    std::vector<std::string> expected = others;
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(left, expected);
}

// A missing file reads as none; one that exists but cannot be read gives the error.
TEST(Files, ReadIfPresentTellsMissingFromUnreadable) {
    ScratchFolder folder;
    const std::string path = folder.file("rules.txt");
    const Result<std::optional<std::string>> missing = read_file_if_present(path);
    ASSERT_TRUE(missing);
    EXPECT_FALSE(missing->has_value());

    write_bytes(path, "id=1");
    const Result<std::optional<std::string>> present = read_file_if_present(path);
    ASSERT_TRUE(present);
    EXPECT_EQ(*present, std::optional<std::string>("id=1"));

    UnreadableFile unreadable(path);
    EXPECT_FALSE(read_file_if_present(path));
    EXPECT_TRUE(unreadable.restore());

    ASSERT_TRUE(create_folders(folder.file("folder.txt")));
    EXPECT_FALSE(read_file_if_present(folder.file("folder.txt")));
}

// An append that breaks off part-way (a full disk) leaves the file exactly as it was: no half
// line that could read back as an entry without its end. One the file layer makes is removed.
TEST(Files, AnAppendThatBreaksOffLeavesTheFileAsItWas) {
    ScratchFolder folder;
    const std::string text = "id=7\ttext=Lowered the priority\tnote=It had normal priority\tundo=priority\n";
    struct Case {
        const char* before;
        uint64_t room;  // bytes the disk takes of the append
    };
    const Case cases[] = {{"id=1\n", 0}, {"id=1\n", 1}, {"id=1\n", 20}, {"id=1\n", 60}, {"id=1", 3}, {"", 10}};
    for (const Case& c : cases) {
        const std::string path = folder.file("actions.log");
        write_bytes(path, c.before);
        {
            FullDisk full(c.room);
            const Result<void> added = append_to_file(path, text);
            ASSERT_FALSE(added) << c.room;
            EXPECT_NE(added.error().code, 0u);
        }
        EXPECT_EQ(read_bytes(path), c.before) << c.room;

        const std::string history = folder.file("fine.vnh");
        write_bytes(history, c.before);
        {
            FullDisk full(c.room);
            EXPECT_FALSE(append_creating(history, text)) << c.room;
        }
        EXPECT_EQ(read_bytes(history), c.before) << c.room;
        std::filesystem::remove(fs_path(history));
        {
            FullDisk full(c.room);
            EXPECT_FALSE(append_creating(history, text)) << c.room;
        }
        EXPECT_FALSE(exists(history)) << c.room;
    }

    // With room again both append whole.
    const std::string path = folder.file("actions.log");
    write_bytes(path, "id=1\n");
    ASSERT_TRUE(append_to_file(path, text));
    EXPECT_EQ(read_bytes(path), "id=1\n" + text);
}

TEST(Files, AtomicWriteIntoAReadOnlyFolderFails) {
    namespace fs = std::filesystem;
    ScratchFolder folder;
    const std::string inner = folder.file("data");
    const std::string path = join_path(inner, "seen.txt");
    fs::create_directory(fs_path(inner));
    write_bytes(path, "old");
    fs::permissions(fs_path(inner), fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                    fs::perm_options::remove);
    write_bytes(join_path(inner, "probe"), "p");
    if (exists(join_path(inner, "probe"))) GTEST_SKIP() << "this user may write into read-only folders";

    const Result<void> written = write_file_atomically(path, "new");
    ASSERT_FALSE(written);
    EXPECT_NE(written.error().code, 0u);
    EXPECT_EQ(read_bytes(path), "old");
}

TEST(Files, ReadShared) {
    ScratchFolder folder;
    const std::string path = folder.file("actions.log");
    const std::string bytes = std::string("line\r\n\0\xff end", 12);
    write_bytes(path, bytes);
    const Result<std::string> read = read_file_shared(path);
    ASSERT_TRUE(read);
    EXPECT_EQ(*read, bytes);

    const Result<std::string> missing = read_file_shared(folder.file("missing.log"));
    ASSERT_FALSE(missing);
    EXPECT_EQ(missing.error().code, 2u);  // ERROR_FILE_NOT_FOUND and ENOENT alike
}

TEST(Files, AppendKeepsAnUnfinishedLastLineWhole) {
    ScratchFolder folder;
    const std::string path = folder.file("actions.log");
    struct Case {
        const char* before;
        const char* after;
    };
    const Case cases[] = {
        {"", "new\n"},
        {"old\n", "old\nnew\n"},
        {"old", "old\nnew\n"},
        {"old\r", "old\r\nnew\n"},
    };
    for (const Case& c : cases) {
        write_bytes(path, c.before);
        ASSERT_TRUE(append_to_file(path, "new\n")) << c.before;
        EXPECT_EQ(read_bytes(path), c.after) << c.before;
    }

    const std::string missing = folder.file("missing.log");
    EXPECT_FALSE(append_to_file(missing, "new\n"));
    EXPECT_FALSE(exists(missing));
}

TEST(Files, StampGivesSizeAndWriteTime) {
    namespace fs = std::filesystem;
    ScratchFolder folder;
    const std::string path = folder.file("actions.log");
    write_bytes(path, "12345");
    const Result<FileStamp> first = file_stamp(path);
    ASSERT_TRUE(first);
    EXPECT_EQ(first->size, 5u);
    EXPECT_GT(first->modified, 133'485'408'000'000'000ULL);  // after 2024

    // The same size written an hour later is a different stamp.
    fs::last_write_time(fs_path(path), fs::last_write_time(fs_path(path)) + std::chrono::hours(1));
    const Result<FileStamp> later = file_stamp(path);
    ASSERT_TRUE(later);
    EXPECT_EQ(later->size, 5u);
    // Some runtimes set whole seconds only.
    EXPECT_GT(later->modified - first->modified, 35'990'000'000ULL);
    EXPECT_LT(later->modified - first->modified, 36'010'000'000ULL);

    EXPECT_FALSE(file_stamp(folder.file("missing.log")));
}

TEST(Files, CreateFolders) {
    ScratchFolder folder;
    const std::string deep = join_path(join_path(folder.file("a"), "b"), "c");
    ASSERT_TRUE(create_folders(deep));
    EXPECT_TRUE(std::filesystem::is_directory(fs_path(deep)));
    EXPECT_TRUE(create_folders(deep));

    write_bytes(folder.file("file"), "x");
    const Result<void> blocked = create_folders(join_path(folder.file("file"), "below"));
    ASSERT_FALSE(blocked);
    EXPECT_NE(blocked.error().code, 0u);
}

TEST(Files, LockFileIsExclusiveAndGoesWhenReleased) {
    ScratchFolder folder;
    const std::string path = folder.file("actions.lock");
    Result<FileLock> first = try_lock_file(path);
    ASSERT_TRUE(first);
    EXPECT_TRUE(first->held());
    EXPECT_FALSE(try_lock_file(path));

    FileLock moved = std::move(*first);
    EXPECT_FALSE(first->held());
    EXPECT_FALSE(try_lock_file(path));

    moved.release();
    EXPECT_FALSE(exists(path));
    Result<FileLock> again = try_lock_file(path);
    ASSERT_TRUE(again);

    // A lock file left behind by a process that is gone is taken over.
    again->release();
    write_bytes(path, "");
    EXPECT_TRUE(try_lock_file(path));
}

TEST(Files, SiblingWriter) {
    struct Case {
        const char* name;
        const char* stem;  // none: not a sibling
        uint32_t process;
    };
    const Case cases[] = {
        {"seen.4120-0.tmp", "seen", 4120},
        {"actions.7-12.tmp", "actions", 7},
        {"open-request.33-1.tmp", "open-request", 33},
        {"report.txt.96-3.tmp", "report.txt", 96},
        {"archive.tar.5-0.tmp", "archive.tar", 5},
        {"seen.tmp", nullptr, 0},
        {"seen.txt.0.tmp", nullptr, 0},
        {"seen.4120-.tmp", nullptr, 0},
        {"seen.-0.tmp", nullptr, 0},
        {"seen.41a0-0.tmp", nullptr, 0},
        {".4120-0.tmp", nullptr, 0},
        {"seen.4120-0.txt", nullptr, 0},
        {"seen.99999999999-0.tmp", nullptr, 0},
    };
    for (const Case& c : cases) {
        const std::optional<SiblingWriter> writer = sibling_writer(c.name);
        ASSERT_EQ(writer.has_value(), c.stem != nullptr) << c.name;
        if (!writer) continue;
        EXPECT_EQ(writer->stem, c.stem) << c.name;
        EXPECT_EQ(writer->process, c.process) << c.name;
    }
    // Both kinds of sibling name read back.
    EXPECT_EQ(sibling_writer(writer_sibling_name("seen.txt", 4120, 3))->process, 4120u);
    EXPECT_EQ(sibling_writer(new_sibling_name("report.txt", 3))->stem, "report.txt");
}

TEST(Files, WriterGone) {
    constexpr uint64_t written = 133'485'408'000'000'000ULL;
    constexpr uint64_t second = 10'000'000ULL;
    struct Case {
        WriterReading writer;
        bool gone;
    };
    const Case cases[] = {
        {{false, std::nullopt}, true},            // no process has the id
        {{false, written - second}, true},        // it has ended
        {{true, written - 60 * second}, false},   // the writer, still running
        {{true, std::nullopt}, false},            // running; start unknown
        {{true, written + second}, false},        // within the start time's slack
        {{true, written + 3 * second}, true},     // a later process with the id
    };
    for (const Case& c : cases)
        EXPECT_EQ(writer_gone(c.writer, written), c.gone) << c.writer.runs << " " << c.writer.started.value_or(0);
}

// A writer killed during a save leaves its sibling: the next save of that file removes it, as
// does the sweep at start; a running writer's sibling, this process's own and other files stay.
TEST(Files, SiblingsOfKilledWritersGoAtTheNextSave) {
    ScratchFolder folder;
    const std::string path = folder.file("seen.txt");
    const std::string report = folder.file("report.txt");
    std::optional<RunningChild> killed(std::in_place, spinner_path(), std::vector<std::string>{spinner_path(), "60"});
    RunningChild running(spinner_path(), {spinner_path(), "60"});
    ASSERT_NE(killed->pid(), 0u);
    ASSERT_NE(running.pid(), 0u);
    ASSERT_NE(started_identity(running.pid()).pid, 0u);
    const uint32_t dead = killed->pid();
    const std::vector<std::string> left = {writer_sibling_name(path, dead, 0), writer_sibling_name(path, dead, 5),
                                           fmt::format("{}.{}-0.tmp", report, dead)};
    for (const std::string& name : left) write_bytes(name, std::string(4096, 'x'));
    killed.reset();  // killed, and waited for

    const std::vector<std::string> kept = {
        writer_sibling_name(path, running.pid(), 0),
        writer_sibling_name(path, current_process_id(), 999),
        writer_sibling_name(folder.file("rules.txt"), dead, 0),  // another file's: its own save's
        folder.file("seen.tmp"),
        folder.file("report.txt.0.tmp"),
    };
    for (const std::string& name : kept) write_bytes(name, "kept");
    // The files are there, so that no sibling holds the only copy of its file's text.
    write_bytes(folder.file("rules.txt"), "rules");
    write_bytes(report, "old report");

    ASSERT_TRUE(write_file_atomically(path, "new"));
    EXPECT_FALSE(exists(left[0]));
    EXPECT_FALSE(exists(left[1]));
    EXPECT_TRUE(exists(left[2]));  // another file's
    ASSERT_TRUE(write_file_through_new_sibling(report, "report"));
    EXPECT_FALSE(exists(left[2]));
    for (const std::string& name : kept) EXPECT_EQ(read_bytes(name), "kept") << name;

    // At start every stem is swept.
    remove_stale_siblings(folder.path());
    EXPECT_FALSE(exists(kept[2]));
    for (const std::string& name : {kept[0], kept[1], kept[3], kept[4]}) EXPECT_EQ(read_bytes(name), "kept") << name;
}

// A lock file beside a sibling is no copy of the file, whatever the case of its extension: the
// sweep leaves the sibling, which alone holds the text, for the put-back.
TEST(Files, ALockFileNeverCountsAsTheFile) {
    ScratchFolder folder;
    const uint32_t dead = ended_process_id();
    ASSERT_NE(dead, 0u);
    const std::string path = folder.file("actions.log");
    const std::string left = writer_sibling_name(path, dead, 0);
    write_bytes(left, "entries");
    write_bytes(folder.file("actions.lock"), "");
    write_bytes(folder.file("actions.LOCK"), "");

    remove_stale_siblings(folder.path());
    EXPECT_EQ(read_bytes(left), "entries");
    EXPECT_EQ(read_file_if_present(path).value(), std::optional<std::string>("entries"));
    EXPECT_FALSE(exists(left));
}

// The sibling that puts back a missing file: the newest whose writer is gone, of either kind of
// sibling, never another file's or a running writer's.
TEST(Files, SiblingToPutBackIsTheNewestOfAGoneWriter) {
    const struct {
        std::vector<LeftSibling> siblings;
        std::optional<std::string> chosen;
    } cases[] = {
        {{}, std::nullopt},
        {{{"seen.7-0.tmp", 10, true}}, "seen.7-0.tmp"},
        {{{"seen.7-0.tmp", 10, false}}, std::nullopt},
        {{{"seen.7-0.tmp", 10, true}, {"seen.8-3.tmp", 30, true}, {"seen.9-1.tmp", 20, true}}, "seen.8-3.tmp"},
        {{{"seen.7-0.tmp", 10, true}, {"seen.8-3.tmp", 30, false}}, "seen.7-0.tmp"},
        {{{"seen.txt.7-0.tmp", 10, true}}, "seen.txt.7-0.tmp"},
        {{{"rules.7-0.tmp", 10, true}, {"seen.tmp", 40, true}, {"seen.txt", 50, true}}, std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(sibling_to_put_back("seen.txt", c.siblings), c.chosen);
}

// ReplaceFileW took the old file away and the move of the new one failed: at the next start
// the sweep leaves the sibling and the load puts it in place, while a sibling beside a file
// that is there still goes.
TEST(Files, AMissingFileIsPutBackFromAGoneWritersSibling) {
    ScratchFolder folder;
    std::optional<RunningChild> killed(std::in_place, spinner_path(), std::vector<std::string>{spinner_path(), "60"});
    ASSERT_NE(killed->pid(), 0u);
    const uint32_t dead = killed->pid();
    killed.reset();
    const std::string settings = folder.file("settings.txt");
    const std::string rules = folder.file("rules.txt");
    write_bytes(writer_sibling_name(settings, dead, 4), "keep_days=9\n");
    write_bytes(rules, "rules");
    write_bytes(writer_sibling_name(rules, dead, 0), "older rules");

    remove_stale_siblings(folder.path());
    EXPECT_FALSE(exists(writer_sibling_name(rules, dead, 0)));
    const Result<std::optional<std::string>> read = read_file_if_present(settings);
    ASSERT_TRUE(read);
    EXPECT_EQ(*read, std::optional<std::string>("keep_days=9\n"));
    EXPECT_EQ(read_bytes(settings), "keep_days=9\n");
    EXPECT_FALSE(exists(writer_sibling_name(settings, dead, 4)));
    EXPECT_EQ(read_file_if_present(rules).value(), std::optional<std::string>("rules"));
}
