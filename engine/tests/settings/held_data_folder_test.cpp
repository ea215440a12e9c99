// The data folder held for the run: a link in its place, in place of its history folder, or
// swapped in after the check, gets nothing written, made or deleted through it.
#include <gtest/gtest.h>

#include <filesystem>
#include <set>

#include "actions/log.h"
#include "folder_link.h"
#include "full_disk.h"
#include "history/history_fixture.h"
#include "history/upkeep.h"
#include "scratch_folder.h"
#include "settings/settings.h"
#include "sys/files.h"
#include "sys/folders.h"
#include "sys/held_data_folder.h"

namespace {

// Every file and folder under folder, by its path below it.
std::set<std::string> contents(const std::string& folder) {
    std::set<std::string> names;
    std::error_code error;
    for (const auto& item : std::filesystem::recursive_directory_iterator(fs_path(folder), error)) {
        const std::u8string name = item.path().lexically_relative(fs_path(folder)).generic_u8string();
        names.emplace(name.begin(), name.end());
    }
    return names;
}

// A folder elsewhere with files of the data folder's names in it, as a link's target.
struct Elsewhere {
    std::string folder;
    std::set<std::string> planted;
    explicit Elsewhere(std::string at) : folder(std::move(at)) {
        std::filesystem::create_directories(fs_path(join_path(folder, "history")));
        write_bytes(join_path(folder, "settings.txt"), "keep_days=3\n");
        write_bytes(join_path(folder, join_path("history", history_file_name(HistoryKind::Fine, 1))), "old");
        planted = contents(folder);
    }
};

// Lets go of the held data folder when the test ends.
struct ReleaseAtEnd {
    ~ReleaseAtEnd() { release_data_folder(); }
};

// The history recorder over history as the window runs it: fifteen minutes of ticks written out,
// then a prune forty days on, when every file there has aged out.
void record_and_prune(const std::string& history) {
    HistoryRecorder recorder = make_history_recorder(history, 7);
    double clock = 1000;
    recorder.monotonic = [&clock] { return clock; };
    for (uint64_t t = history_t0; t < history_t0 + 900; ++t) {
        clock += 1;
        add_history_tick(recorder, pc_sample({app_sample("a.exe")}), t);
    }
    flush_history(recorder);
    prune_history(recorder, history_t0 + 40 * 86'400);
}

}  // namespace

// What GetFinalPathNameByHandleW gives for a file opened in the data folder decides whether it
// lies where its name says; the junction and object-manager cases are readings Windows gives.
TEST(HeldDataFolder, AFileLiesWhereItsFinalPathSays) {
    const std::string held = R"(\\?\C:\Users\Ann\AppData\Local\Varnoke)";
    struct Case {
        const char* what;
        std::string final_path;
        std::string folder;
        std::string rest;
        bool in_place;
    };
    const Case cases[] = {
        {"in the folder", held + R"(\settings.txt)", held, "settings.txt", true},
        {"in history", held + R"(\history\fine-1.vnh)", held, R"(history\fine-1.vnh)", true},
        {"other letter case", R"(\\?\C:\USERS\ann\AppData\Local\varnoke\History\FINE-1.VNH)", held,
         R"(history\fine-1.vnh)", true},
        {"forward separator in the name", held + R"(\history\fine-1.vnh)", held, "history/fine-1.vnh", true},
        {"folder given with a trailing separator", held + R"(\seen.txt)", held + "\\", "seen.txt", true},
        {"network folder", R"(\\?\UNC\server\share\Varnoke\seen.txt)", R"(\\?\UNC\server\share\Varnoke)",
         "seen.txt", true},
        {"data folder swapped for a junction elsewhere", R"(\\?\D:\Elsewhere\settings.txt)", held, "settings.txt",
         false},
        {"through an object-manager link", R"(\\?\C:\Windows\System32\drivers\x.sys)", held, "settings.txt", false},
        {"history swapped for a junction in the folder", held + R"(\other\fine-1.vnh)", held, R"(history\fine-1.vnh)",
         false},
        {"a folder whose name starts alike", R"(\\?\C:\Users\Ann\AppData\Local\Varnoke2\seen.txt)",
         held, R"(2\seen.txt)", false},
        {"a way back up", R"(\\?\C:\Users\Ann\AppData\Local\seen.txt)", held, R"(..\seen.txt)", false},
        {"the folder itself", held, held, "", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(final_path_lies_at(c.final_path, c.folder, c.rest), c.in_place) << c.what;
}

TEST(HeldDataFolder, PathBelowTheFolder) {
    struct Case {
        const char* path;
        const char* folder;
        std::optional<std::string> rest;
    };
    const Case cases[] = {
        {R"(C:\d\Varnoke\history\fine-1.vnh)", R"(C:\d\Varnoke)", R"(history\fine-1.vnh)"},
        {R"(C:\d\Varnoke\seen.txt)", R"(C:\d\Varnoke\)", "seen.txt"},
        {R"(C:\d\Varnoke/seen.txt)", R"(C:\d\Varnoke)", "seen.txt"},
        {"/home/ann/.local/Varnoke/seen.txt", "/home/ann/.local/Varnoke", "seen.txt"},
        {R"(C:\d\Varnoke2\seen.txt)", R"(C:\d\Varnoke)", std::nullopt},
        {R"(C:\d\Varnoke)", R"(C:\d\Varnoke)", std::nullopt},
        {R"(C:\d\Varnoke\)", R"(C:\d\Varnoke)", std::nullopt},
        {R"(C:\e\seen.txt)", R"(C:\d\Varnoke)", std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(path_below(c.path, c.folder), c.rest) << c.path;
}

// The data folder a link to a folder elsewhere: holding it says so in a sentence, and nothing
// is made, written or deleted there; not history\, not its files, not the settings.
TEST(HeldDataFolder, ADataFolderThatIsALinkKeepsNothing) {
    ScratchFolder scratch;
    const Elsewhere elsewhere(scratch.file("elsewhere"));
    const std::string folder = scratch.file("Varnoke");
    if (!make_folder_link(elsewhere.folder, folder)) GTEST_SKIP() << "this system makes no folder links (Wine)";
    ReleaseAtEnd release;

    const Result<void> held = hold_data_folder(folder);
    ASSERT_FALSE(held);
    EXPECT_EQ(held.error().message, linked_data_folder_sentence(folder));
    record_and_prune(join_path(folder, "history"));
    Settings settings = load_settings(folder);
    settings.keep_days = 9;
    EXPECT_FALSE(save_settings(settings));
    EXPECT_FALSE(write_file_atomically(join_path(folder, "seen.txt"), "new\n"));
    EXPECT_FALSE(remove_file(join_path(folder, "settings.txt")));

    EXPECT_EQ(contents(elsewhere.folder), elsewhere.planted);
    EXPECT_EQ(read_bytes(join_path(elsewhere.folder, "settings.txt")), "keep_days=3\n");
}

// history\ a link in a plain data folder: it is not held, and the recorder and the upkeep
// neither make nor delete anything through it.
TEST(HeldDataFolder, AHistoryFolderThatIsALinkGetsNothing) {
    ScratchFolder scratch;
    const Elsewhere elsewhere(scratch.file("elsewhere"));
    const std::string folder = scratch.file("Varnoke");
    ASSERT_TRUE(create_folders(folder));
    const std::string history = join_path(folder, "history");
    if (!make_folder_link(join_path(elsewhere.folder, "history"), history))
        GTEST_SKIP() << "this system makes no folder links (Wine)";
    ReleaseAtEnd release;

    ASSERT_TRUE(hold_data_folder(folder));
    EXPECT_FALSE(hold_data_subfolder("history"));
    record_and_prune(history);

    EXPECT_EQ(contents(elsewhere.folder), elsewhere.planted);
}

// The held data folder swapped for another folder after the checks: a link where Linux lets the
// held folder be renamed away; on Windows, which refuses that while it is held, a plain folder
// in its place after its parent was renamed, where that is allowed (the place a junction would
// lead to). Writes, the recorder and deletes reach only the held folder, wherever it now is, or
// fail; the folder in its old place is left exactly as it was.
TEST(HeldDataFolder, AFolderSwappedAfterTheCheckGetsNothing) {
    ScratchFolder scratch;
    const std::string parent = scratch.file("parent");
    const std::string folder = join_path(parent, "Varnoke");
    ASSERT_TRUE(create_folders(folder));
    write_bytes(join_path(folder, "seen.txt"), "held\n");
    ReleaseAtEnd release;
    ASSERT_TRUE(hold_data_folder(folder));
    ASSERT_TRUE(hold_data_subfolder("history"));

    namespace fs = std::filesystem;
    std::error_code error;
    std::string held_now = scratch.file("moved");
    fs::rename(fs_path(folder), fs_path(held_now), error);
#ifdef _WIN32
    EXPECT_TRUE(error) << "a held data folder cannot be renamed away";
#endif
    std::optional<Elsewhere> swapped;
    if (!error) {
        swapped.emplace(scratch.file("elsewhere"));
        ASSERT_TRUE(make_folder_link(swapped->folder, folder));
    } else {
#ifdef _WIN32
        // Wine renames the parent of a held folder, which Windows refuses while anything below it
        // is open, and then gives the old name for the handles opened before: where a file lies
        // is decided by its final path, a table test above.
        if (GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "wine_get_version"))
            GTEST_SKIP() << "Wine keeps a renamed folder's old name in its handles' final paths";
#endif
        const std::string parent_moved = scratch.file("parent-moved");
        fs::rename(fs_path(parent), fs_path(parent_moved), error);
        if (error) GTEST_SKIP() << "neither the held folder nor its parent can be renamed: nothing can be swapped";
        held_now = join_path(parent_moved, "Varnoke");
        swapped.emplace(folder);
    }

    const Result<void> saved = write_file_atomically(join_path(folder, "settings.txt"), "keep_days=9\n");
    if (saved) {
        EXPECT_EQ(read_bytes(join_path(held_now, "settings.txt")), "keep_days=9\n");
    }
    const std::string planted_history = join_path("history", history_file_name(HistoryKind::Fine, 1));
    (void)append_creating(join_path(folder, planted_history), "more");
    record_and_prune(join_path(folder, "history"));
    (void)remove_file(join_path(folder, "settings.txt"));
    (void)delete_file(join_path(folder, planted_history));

    EXPECT_EQ(contents(swapped->folder), swapped->planted);
    EXPECT_EQ(read_bytes(join_path(swapped->folder, "settings.txt")), "keep_days=3\n");
    EXPECT_EQ(read_bytes(join_path(held_now, "seen.txt")), "held\n");
}

// A plain data folder, held: every file the program keeps is written, appended to, listed and
// deleted as before, each checked by its handle to lie in the folder.
TEST(HeldDataFolder, APlainFolderHeldIsUsedAsBefore) {
    ScratchFolder scratch;
    const std::string folder = scratch.file("Varnoke");
    ReleaseAtEnd release;
    ASSERT_TRUE(hold_data_folder(folder));
    ASSERT_TRUE(hold_data_subfolder("history"));

    Settings settings = load_settings(folder);
    settings.keep_days = 14;
    ASSERT_TRUE(save_settings(settings));
    EXPECT_EQ(load_settings(folder).keep_days, 14u);
    const std::string history = join_path(folder, "history");
    const std::string old_file = join_path(history, history_file_name(HistoryKind::Fine, 1));
    ASSERT_TRUE(append_creating(old_file, "old"));
    ASSERT_TRUE(append_creating(old_file, "er"));
    EXPECT_EQ(read_file_shared(old_file).value(), "older");
    {
        Result<FileLock> lock = try_lock_file(join_path(folder, "actions.lock"));
        EXPECT_TRUE(lock);
    }
    EXPECT_FALSE(exists(join_path(folder, "actions.lock")));

    HistoryRecorder recorder = make_history_recorder(history, 7);
    double clock = 1000;
    recorder.monotonic = [&clock] { return clock; };
    for (uint64_t t = history_t0; t < history_t0 + 900; ++t) {
        clock += 1;
        add_history_tick(recorder, pc_sample({app_sample("a.exe")}), t);
    }
    flush_history(recorder);
    EXPECT_FALSE(load_history(history, HistoryKind::Fine, 0, UINT64_MAX).points.empty());
    prune_history(recorder, history_t0 + 600);
    EXPECT_FALSE(exists(old_file));  // aged out, deleted through its handle
    EXPECT_TRUE(remove_file(join_path(folder, "settings.txt")));
    EXPECT_FALSE(exists(join_path(folder, "settings.txt")));
}

// The data folder renamed while it is held (Linux lets it be; Windows refuses): the copy notices,
// and the log's checks go to the held folder, where its reads go, never to what now lies at the
// old path.
TEST(HeldDataFolder, AMovedFolderIsNoticedAndTheLogFollowsIt) {
    ScratchFolder scratch;
    const std::string folder = scratch.file("Varnoke");
    ReleaseAtEnd release;
    ASSERT_TRUE(hold_data_folder(folder));
    const std::string path = join_path(folder, "actions.log");
    const auto entry = [](std::string text) {
        LogEntry made;
        made.when = 133'485'408'000'000'000ULL;
        made.text = std::move(text);
        return made;
    };
    ActionLog window = load_action_log(path);
    ActionLog other = load_action_log(path);
    ASSERT_EQ(log_append(window, entry("one")), 1u);
    EXPECT_FALSE(held_data_folder_moved());

    namespace fs = std::filesystem;
    const std::string moved = scratch.file("moved");
    std::error_code error;
    fs::rename(fs_path(folder), fs_path(moved), error);
    if (error) GTEST_SKIP() << "a held data folder cannot be renamed here";
    EXPECT_TRUE(held_data_folder_moved());
    // At the old path, a copy of the log with the held one's size and time.
    ASSERT_TRUE(fs::create_directory(fs_path(folder)));
    fs::copy_file(fs_path(join_path(moved, "actions.log")), fs_path(path));
    fs::last_write_time(fs_path(path), fs::last_write_time(fs_path(join_path(moved, "actions.log"))));
    const std::string planted = read_bytes(path);

    // Another writer of this run adds to the held log; the window's reload finds it.
    ASSERT_EQ(log_append(other, entry("two")), 2u);
    EXPECT_TRUE(log_reload(window));
    ASSERT_EQ(window.entries.size(), 2u);
    EXPECT_EQ(window.entries[1].text, "two");
    EXPECT_EQ(read_bytes(path), planted);
}

// An append to a history file whose close says the disk is full is cut back in the file it
// wrote, in the held folder wherever it now lies: the file at the old path is left alone.
TEST(HeldDataFolder, AHistoryAppendIsCutBackInTheHeldFolder) {
    ScratchFolder scratch;
    const std::string folder = scratch.file("Varnoke");
    ReleaseAtEnd release;
    ASSERT_TRUE(hold_data_folder(folder));
    ASSERT_TRUE(hold_data_subfolder("history"));
    const std::string name = join_path("history", history_file_name(HistoryKind::Fine, 1));
    ASSERT_TRUE(append_creating(join_path(folder, name), "old"));

    namespace fs = std::filesystem;
    const std::string moved = scratch.file("moved");
    std::error_code error;
    fs::rename(fs_path(folder), fs_path(moved), error);
    if (error) GTEST_SKIP() << "a held data folder cannot be renamed here";
    ASSERT_TRUE(fs::create_directories(fs_path(join_path(folder, "history"))));
    write_bytes(join_path(folder, name), "another file");

    {
        FullDiskAtClose full;
        const Result<void> added = append_creating(join_path(folder, name), "more");
        ASSERT_FALSE(added);
        EXPECT_EQ(added.error().message.find("Part of the bytes"), std::string::npos) << added.error().message;
    }
    EXPECT_EQ(read_bytes(join_path(moved, name)), "old");
    EXPECT_EQ(read_bytes(join_path(folder, name)), "another file");
}
