#include "history/upkeep.h"

#include <filesystem>

#include <gtest/gtest.h>

#include "history_fixture.h"

namespace {

constexpr uint64_t now = 1'800'000'000;
constexpr uint64_t mib = 1'048'576;

// A file of the given size (sparse where the system allows) named for kind and number.
std::string make_file(const std::string& folder, std::string_view name, uint64_t size) {
    const std::string path = join_path(folder, name);
    write_bytes(path, "");
    std::filesystem::resize_file(fs_path(path), size);
    return path;
}

std::string make_history_file(const std::string& folder, HistoryKind kind, uint64_t number, uint64_t size = 100) {
    return make_file(folder, history_file_name(kind, number), size);
}

struct PruneRig {
    ScratchFolder scratch;
    HistoryRecorder recorder = make_history_recorder(scratch.path(), 7);
    void prune() { prune_history(recorder, now); }
};

}  // namespace

TEST(HistoryUpkeep, AgeLimits) {
    PruneRig rig;
    const std::string& f = rig.scratch.path();
    struct Case {
        HistoryKind kind;
        uint64_t age;
        bool stays;
    };
    const Case cases[] = {
        {HistoryKind::Five, 7 * 86'400, true},
        {HistoryKind::Five, 7 * 86'400 + 1, false},
        {HistoryKind::Fine, 4'200, true},
        {HistoryKind::Fine, 4'201, false},
        {HistoryKind::Minute, 93'600, true},
        {HistoryKind::Minute, 93'601, false},
        {HistoryKind::Fine, 0, true},
    };
    std::vector<std::string> paths;
    for (const Case& c : cases) paths.push_back(make_history_file(f, c.kind, now - c.age));
    const std::string future = make_history_file(f, HistoryKind::Fine, now + 100'000);
    const std::string other = make_file(f, "fine-1.vnh.bak", 100);
    rig.prune();
    for (size_t i = 0; i < std::size(cases); ++i) EXPECT_EQ(exists(paths[i]), cases[i].stays) << paths[i];
    EXPECT_TRUE(exists(future));  // left out: neither aged out nor counted
    EXPECT_TRUE(exists(other));
    EXPECT_EQ(rig.recorder.stats.folder_size, 400u);  // four stayed; not the other name
    EXPECT_EQ(rig.recorder.stats.left_out,
              std::vector<std::string>{"Varnoke leaves out the history file " + history_file_name(HistoryKind::Fine, now + 100'000) +
                                       ": it is dated in the future."});
}

// A file larger than any Varnoke writes, or dated in the future, is left out and said: never
// counted, so never the reason the others go, and never deleted itself.
TEST(HistoryUpkeep, FilesLeftOutAreNoReasonToDeleteTheOthers) {
    struct Case {
        const char* name;
        HistoryKind kind;
        uint64_t number;
        uint64_t size;
        std::string why;
    };
    const Case cases[] = {
        {"a 40 MB five-minute file dated far ahead", HistoryKind::Five, 9'999'999'999, 40 * mib,
         "it holds 40.0 MB, more than any history file Varnoke writes."},
        {"a 9 MB file of yesterday", HistoryKind::Five, now - 86'400, 9 * mib,
         "it holds 9.0 MB, more than any history file Varnoke writes."},
        {"a small file dated two days ahead", HistoryKind::Five, now + 2 * 86'400, 100, "it is dated in the future."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PruneRig rig;
        const std::string& f = rig.scratch.path();
        std::vector<std::string> kept;
        for (uint64_t d = 6; d >= 2; --d) kept.push_back(make_history_file(f, HistoryKind::Five, now - d * 86'400, 6 * mib));
        kept.push_back(make_history_file(f, HistoryKind::Fine, now - 100, 10));
        const std::string odd = make_history_file(f, c.kind, c.number, c.size);
        rig.prune();
        for (const std::string& path : kept) EXPECT_TRUE(exists(path)) << path;
        EXPECT_TRUE(exists(odd));
        EXPECT_EQ(rig.recorder.stats.folder_size, 30 * mib + 10);
        EXPECT_EQ(rig.recorder.stats.left_out,
                  std::vector<std::string>{"Varnoke leaves out the history file " + history_file_name(c.kind, c.number) +
                                           ": " + c.why});
    }
}

TEST(HistoryUpkeep, KeepDaysZeroKeepsOneDay) {
    PruneRig rig;
    rig.recorder.keep_days = 0;
    const std::string day = make_history_file(rig.scratch.path(), HistoryKind::Five, now - 86'400);
    const std::string older = make_history_file(rig.scratch.path(), HistoryKind::Five, now - 86'401);
    rig.prune();
    EXPECT_TRUE(exists(day));
    EXPECT_FALSE(exists(older));
}

TEST(HistoryUpkeep, SizeCapDeletesTheOldestButNeverTheNewestOfAKind) {
    PruneRig rig;
    const std::string& f = rig.scratch.path();
    std::vector<std::string> days;
    for (uint64_t d = 5; d >= 1; --d) days.push_back(make_history_file(f, HistoryKind::Five, now - d * 86'400 + 1, 8 * mib));
    const std::string fine = make_history_file(f, HistoryKind::Fine, now - 100, 10);
    rig.prune();
    // 40 MiB: the two oldest days go (24 MiB is below the target).
    EXPECT_FALSE(exists(days[0]));
    EXPECT_FALSE(exists(days[1]));
    EXPECT_TRUE(exists(days[2]));
    EXPECT_TRUE(exists(days[4]));
    EXPECT_TRUE(exists(fine));
    EXPECT_EQ(rig.recorder.stats.folder_size, 24 * mib + 10);
}

TEST(HistoryUpkeep, NewestFilesOfEachKindStay) {
    PruneRig rig;
    const std::string& f = rig.scratch.path();
    const std::string big = make_history_file(f, HistoryKind::Fine, now - 10, 8 * mib);
    const std::string older = make_history_file(f, HistoryKind::Fine, now - 20, 8 * mib);
    const std::string oldest = make_history_file(f, HistoryKind::Fine, now - 30, 8 * mib);
    const std::string minute = make_history_file(f, HistoryKind::Minute, now - 10, 8 * mib);
    const std::string five = make_history_file(f, HistoryKind::Five, now - 10, 8 * mib);
    rig.prune();
    EXPECT_TRUE(exists(big));
    EXPECT_TRUE(exists(minute));
    EXPECT_TRUE(exists(five));
    EXPECT_FALSE(exists(oldest));
    EXPECT_FALSE(exists(older));
    EXPECT_EQ(rig.recorder.stats.folder_size, 24 * mib);

    // Equal numbers written two ways: both are the newest of their kind.
    for (const std::string& path : {big, minute, five}) std::filesystem::remove(fs_path(path));
    const std::string padded = make_file(f, "five-0000001000.vnh", 8 * mib);
    const std::string plain = make_file(f, "five-1000.vnh", 8 * mib);
    for (uint64_t n : {700, 800, 900}) make_history_file(f, HistoryKind::Five, n, 8 * mib);
    prune_history(rig.recorder, 1'000 + 100);
    EXPECT_TRUE(exists(padded));
    EXPECT_TRUE(exists(plain));
    EXPECT_FALSE(exists(join_path(f, history_file_name(HistoryKind::Five, 700))));
}

TEST(HistoryUpkeep, MissingFolderReadsZero) {
    ScratchFolder scratch;
    HistoryRecorder recorder = make_history_recorder(scratch.file("missing"), 7);
    recorder.stats.folder_size = 123;
    prune_history(recorder, now);
    EXPECT_EQ(recorder.stats.folder_size, 0u);
}

TEST(HistoryUpkeep, ListingAndSorting) {
    ScratchFolder scratch;
    const std::string& f = scratch.path();
    make_history_file(f, HistoryKind::Minute, 30);
    make_history_file(f, HistoryKind::Fine, 20);
    make_history_file(f, HistoryKind::Fine, 10);
    make_file(f, "readme.txt", 5);
    std::filesystem::create_directories(fs_path(join_path(f, "fine-0000000005.vnh")));  // a folder
    std::optional<HistoryListing> listing = list_history_folder(f);
    ASSERT_TRUE(listing);
    std::vector<NumberedPath> fine;
    while (auto file = next_history_file_of_kind(*listing, HistoryKind::Fine, now)) fine.push_back(*file);
    ASSERT_EQ(fine.size(), 2u);

    listing = list_history_folder(f);
    std::vector<HistoryFile> all;
    while (auto file = next_history_file(*listing)) all.push_back(*file);
    ASSERT_EQ(all.size(), 3u);
    sort_history_files(all);
    EXPECT_EQ(all[0].number, 10u);
    EXPECT_EQ(all[2].kind, HistoryKind::Minute);
    EXPECT_EQ(all[2].size, 100u);

    std::vector<HistoryFile> equal(25);
    for (size_t i = 0; i < equal.size(); ++i) {
        equal[i].number = (i * 7) % 3;
        equal[i].size = i;
    }
    sort_history_files(equal);
    for (size_t i = 1; i < equal.size(); ++i) {
        ASSERT_LE(equal[i - 1].number, equal[i].number);
        if (equal[i - 1].number == equal[i].number) {
            EXPECT_LT(equal[i - 1].size, equal[i].size);  // stable
        }
    }
}
