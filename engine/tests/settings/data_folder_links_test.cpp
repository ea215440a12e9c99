// Links planted in the data folder: every file the program keeps there is refused when its name
// (or its folder's) is a link, as a file that cannot be read, and what the link points at is
// never read, written or deleted.
#include <gtest/gtest.h>

#include <functional>

#include "actions/log.h"
#include "actions/rule_edits.h"
#include "benchmarks/memory_results.h"
#include "processes/marks.h"
#include "scratch_folder.h"
#include "settings/instance.h"
#include "settings/settings.h"
#include "settings/update_manager.h"
#include "sys/files.h"
#include "sys/folders.h"
#include "sys/held_data_folder.h"
#include "sys/held_file.h"
#include "sys/reparse.h"
#include "sys/sha256.h"

#ifdef _WIN32
#include "sys/win.h"
#endif

namespace {

constexpr std::string_view outside_bytes = "a file outside the data folder\n";

// A symbolic link; false where the system makes none that reads back as a link. Windows makes
// one without administrator rights only in developer mode (the "allow unprivileged" flag); Wine
// makes a link of the host's, which Windows programs see as the plain file it points at.
bool make_link(const std::string& target, const std::string& link, bool folder = false) {
#ifdef _WIN32
    constexpr DWORD unprivileged = 0x2;
    if (!CreateSymbolicLinkW(to_wide(link).c_str(), to_wide(target).c_str(),
                             (folder ? SYMBOLIC_LINK_FLAG_DIRECTORY : 0) | unprivileged))
        return false;
    const DWORD attributes = GetFileAttributesW(to_wide(link).c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT);
#else
    std::error_code error;
    if (folder) {
        std::filesystem::create_directory_symlink(fs_path(target), fs_path(link), error);
    } else {
        std::filesystem::create_symlink(fs_path(target), fs_path(link), error);
    }
    return !error;
#endif
}

bool still_links_to(const std::string& link, const std::string& target) {
#ifdef _WIN32
    (void)target;
    const DWORD attributes = GetFileAttributesW(to_wide(link).c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT);
#else
    std::error_code error;
    return std::filesystem::is_symlink(fs_path(link), error) &&
           std::filesystem::read_symlink(fs_path(link), error) == fs_path(target);
#endif
}

LogEntry lowered_entry() {
    LogEntry entry;
    entry.when = 133'485'408'000'000'000ULL;
    entry.action = LogAction{ActionKind::LowerPriority, 0};
    entry.name = "Notes";
    entry.text = "Lowered the priority of Notes.";
    return entry;
}

UpdateRelease release_of(std::string_view bytes) {
    UpdateRelease release;
    release.version = "9.0.0";
    release.package = "varnoke-9.0.0.exe";
    release.size = bytes.size();
    release.sha256 = sha256_hex(bytes);
    return release;
}

}  // namespace

// Each file the program keeps in the data folder, planted as a link to a file outside it, then
// used as the program uses it: the outside file keeps its bytes and the link stays.
TEST(DataFolderLinks, NoFileIsUsedThroughALink) {
    struct Case {
        const char* name;
        std::function<void(const std::string& folder, const std::string& path)> use;
    };
    const Case cases[] = {
        {"settings.txt",
         [](const std::string& folder, const std::string&) {
             Settings settings = load_settings(folder);
             EXPECT_TRUE(settings.unread);
             settings.keep_days = 5;
             EXPECT_FALSE(save_settings(settings));
         }},
        {"rules.txt",
         [](const std::string&, const std::string& path) {
             RuleStore store = load_rules(path);
             EXPECT_TRUE(store.unread);
             EXPECT_TRUE(store.rules.empty());
             Rule rule;
             rule.who = RuleWho{RuleWho::App, "notes.exe", "Notes"};
             rule.on = true;
             add_rule(store, rule);
         }},
        {"actions.log",
         [](const std::string&, const std::string& path) {
             ActionLog log = load_action_log(path);
             EXPECT_TRUE(log.entries.empty());
             log_append(log, lowered_entry());
             EXPECT_TRUE(log.not_saved);
         }},
        {"actions.lock",
         [](const std::string& folder, const std::string& path) {
             EXPECT_FALSE(try_lock_file(path));
             ActionLog log = load_action_log(join_path(folder, "actions.log"));
             log_append(log, lowered_entry());
             EXPECT_TRUE(log.not_saved);
         }},
        {"seen.txt",
         [](const std::string&, const std::string& path) {
             SeenMarks marks = load_seen_marks(path);
             EXPECT_TRUE(marks.unread);
             marks.dirty = true;
             EXPECT_FALSE(save_seen_marks(marks, 20'000));
         }},
        {"memorytests.txt",
         [](const std::string&, const std::string& path) {
             EXPECT_TRUE(read_memory_results(path).empty());
             EXPECT_FALSE(append_memory_result(path, MemoryResult{1'700'000'000, 12.5, 10.0, 8.0, 4, {}}));
         }},
        {"memorytests.lock",
         [](const std::string& folder, const std::string&) {
             EXPECT_FALSE(append_memory_result(join_path(folder, "memorytests.txt"),
                                               MemoryResult{1'700'000'000, 12.5, 10.0, 8.0, 4, {}}));
         }},
        {"instance.txt",
         [](const std::string& folder, const std::string&) {
             EXPECT_FALSE(read_text_file_capped(folder, instance_file_name));
             EXPECT_FALSE(write_file_atomic(folder, instance_file_name, "pid=1\n"));
             remove_instance_file_if_own(folder, 1);
         }},
        {"open-request.txt",
         [](const std::string& folder, const std::string&) {
             EXPECT_EQ(take_open_request(folder, CopyStamp{"1.0.0", 1}), OpenRequest{});
         }},
        {"staged.json",
         [](const std::string& folder, const std::string&) {
             EXPECT_FALSE(read_staged_record(folder));
             EXPECT_FALSE(write_staged_record(folder, StagedRecord{release_of("new"), {}}));
         }},
        {"varnoke-9.0.0.exe",
         [](const std::string&, const std::string& path) {
             const auto signed_ok = [](const std::string&) { return true; };
             EXPECT_FALSE(check_package(path, release_of(outside_bytes), signed_ok));
             EXPECT_FALSE(HeldFile::create_for_writing(path));
             EXPECT_FALSE(remove_file(path));
         }},
        {"history-1.vnh",
         [](const std::string&, const std::string& path) {
             EXPECT_FALSE(read_file_shared(path));
             EXPECT_FALSE(append_creating(path, "more"));
         }},
        // A sibling of a writer that is gone (no process has the largest id) is a link: the save
        // that sweeps such siblings leaves it, and the report saver never writes through one.
        {"seen.4294967295-0.tmp",
         [](const std::string& folder, const std::string&) {
             EXPECT_TRUE(write_file_atomically(join_path(folder, "seen.txt"), "new\n"));
         }},
    };
    for (const Case& c : cases) {
        ScratchFolder scratch;
        const std::string folder = scratch.file("Varnoke");
        const std::string outside = scratch.file("outside.txt");
        ASSERT_TRUE(create_folders(folder));
        write_bytes(outside, std::string(outside_bytes));
        const std::string path = join_path(folder, c.name);
        if (!make_link(outside, path)) GTEST_SKIP() << "this system makes no symbolic links here";
        c.use(folder, path);
        EXPECT_EQ(read_bytes(outside), outside_bytes) << c.name;
        EXPECT_TRUE(still_links_to(path, outside)) << c.name;
    }
}

// The report saver's next sibling name, planted as a link, is passed over.
TEST(DataFolderLinks, ASiblingNameTakenByALinkIsPassedOver) {
    ScratchFolder scratch;
    const std::string outside = scratch.file("outside.txt");
    write_bytes(outside, std::string(outside_bytes));
    const std::string report = scratch.file("report.txt");
    if (!make_link(outside, new_sibling_name(report, 0))) GTEST_SKIP() << "this system makes no symbolic links here";
    ASSERT_TRUE(write_file_through_new_sibling(report, "report\n"));
    EXPECT_EQ(read_bytes(report), "report\n");
    EXPECT_EQ(read_bytes(outside), outside_bytes);
    EXPECT_TRUE(still_links_to(new_sibling_name(report, 0), outside));
}

// The data folder, or the history folder in it, a link to a folder elsewhere: nothing in it is
// read, made, written or deleted.
TEST(DataFolderLinks, AFolderThatIsALinkIsNotEntered) {
    ScratchFolder scratch;
    const std::string elsewhere = scratch.file("elsewhere");
    ASSERT_TRUE(create_folders(elsewhere));
    write_bytes(join_path(elsewhere, "settings.txt"), "keep_days=3\n");
    write_bytes(join_path(elsewhere, "history-1.vnh"), "old");
    const std::string folder = scratch.file("Varnoke");
    if (!make_link(elsewhere, folder, true)) GTEST_SKIP() << "this system makes no symbolic links here";

    Settings settings = load_settings(folder);
    EXPECT_TRUE(settings.unread);
    EXPECT_FALSE(write_file_atomically(join_path(folder, "settings.txt"), "keep_days=9\n"));
    EXPECT_FALSE(try_lock_file(join_path(folder, "actions.lock")));
    EXPECT_FALSE(append_creating(join_path(folder, "history-1.vnh"), "more"));
    EXPECT_FALSE(append_creating(join_path(folder, "history-2.vnh"), "new"));
    EXPECT_FALSE(delete_file(join_path(folder, "history-1.vnh")));
    EXPECT_FALSE(remove_file(join_path(folder, "settings.txt")));

    EXPECT_EQ(read_bytes(join_path(elsewhere, "settings.txt")), "keep_days=3\n");
    EXPECT_EQ(read_bytes(join_path(elsewhere, "history-1.vnh")), "old");
    EXPECT_FALSE(exists(join_path(elsewhere, "history-2.vnh")));
    EXPECT_FALSE(exists(join_path(elsewhere, "actions.lock")));
}

// What Windows reports of a name (GetFileInformationByHandle's attributes and link count, read
// with FILE_FLAG_OPEN_REPARSE_POINT) decides whether it is used. Wine makes few reparse points,
// so the cases it cannot show are here as readings.
TEST(DataFolderLinks, OnlyAPlainFileOfOneNameIsUsed) {
    constexpr uint32_t archive = 0x20, normal = 0x80, hidden = 0x2, read_only = 0x1, compressed = 0x800;
    constexpr uint32_t cloud_tag = 0x9000001A, dedup_tag = 0x80000013;
    struct Case {
        uint32_t attributes;
        uint32_t links;
        uint32_t tag;
        bool plain;
    };
    const Case cases[] = {
        {normal, 1, 0, true},
        {archive, 1, 0, true},
        {archive | hidden | read_only | compressed, 1, 0, true},
        {archive, 0, 0, true},  // replaced by another writer's rename meanwhile
        {archive | file_attribute_reparse_point, 1, reparse_tag_symlink, false},  // symbolic link
        {file_attribute_folder | file_attribute_reparse_point, 1, reparse_tag_mount_point, false},  // junction
        {archive | file_attribute_reparse_point, 1, cloud_tag, true},  // a synced folder's placeholder
        {archive | file_attribute_reparse_point, 1, dedup_tag, true},
        {file_attribute_folder | file_attribute_reparse_point, 1, cloud_tag, false},  // a folder all the same
        {file_attribute_folder, 1, 0, false},
        {file_attribute_device, 1, 0, false},
        {archive, 2, 0, false},  // a hard link
        {archive | file_attribute_reparse_point, 2, cloud_tag, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(plain_file(NameReading{c.attributes, c.links, c.tag}), c.plain)
            << c.attributes << " " << c.links << " " << c.tag;
}
