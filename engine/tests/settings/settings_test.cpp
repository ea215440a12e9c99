#include "settings/settings.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "full_disk.h"
#include "scratch_folder.h"
#include "sys/files.h"
#include "unreadable_file.h"

namespace {

Settings read(std::string_view text) {
    Settings s;
    apply_settings_text(text, s);
    return s;
}

constexpr std::string_view default_file =
    "# Varnoke's settings. Written by Varnoke; safe to delete.\n"
    "keep_running=1\ntold_tray=0\nnerd_at_start=0\nkeep_days=30\npromo_dismissed=0\nupdates=tell\nskip_version=\n";

}  // namespace

TEST(Settings, ReadsEachKeyByItsRule) {
    const struct {
        std::string_view text;
        uint64_t keep_days;
        bool keep_running;
        UpdatesMode updates;
        std::string_view skip;
    } cases[] = {
        {"", 30, true, UpdatesMode::Tell, ""},
        {"keep_days=10", 30, true, UpdatesMode::Tell, ""},
        {"keep_days=-7", 30, true, UpdatesMode::Tell, ""},
        {"keep_days=7\nkeep_days=10", 7, true, UpdatesMode::Tell, ""},
        {"keep_days=+14", 14, true, UpdatesMode::Tell, ""},
        {"  keep_days \t=  14 ", 14, true, UpdatesMode::Tell, ""},
        {"keep_days=18446744073709551630", 30, true, UpdatesMode::Tell, ""},
        {"keep_running=true", 30, false, UpdatesMode::Tell, ""},
        {"keep_running=", 30, false, UpdatesMode::Tell, ""},
        {"keep_running=0\nkeep_running=1", 30, true, UpdatesMode::Tell, ""},
        {"updates=AUTO", 30, true, UpdatesMode::Tell, ""},
        {"updates= never ", 30, true, UpdatesMode::Never, ""},
        {"updates=auto\nupdates=never\nupdates=sometimes", 30, true, UpdatesMode::Never, ""},
        {"skip_version=v1.2.3", 30, true, UpdatesMode::Tell, "v1.2.3"},
        {"skip_version=1.2 3", 30, true, UpdatesMode::Tell, ""},
        {"skip_version=1.2=3", 30, true, UpdatesMode::Tell, ""},
        {"skip_version=1.2\nskip_version=bad version", 30, true, UpdatesMode::Tell, ""},
        {"keep_days 7\nKeep_Days=7\n=7", 30, true, UpdatesMode::Tell, ""},
        {"keep_days=\xFF" "7", 30, true, UpdatesMode::Tell, ""},
    };
    for (const auto& c : cases) {
        const Settings s = read(c.text);
        EXPECT_EQ(s.keep_days, c.keep_days) << c.text;
        EXPECT_EQ(s.keep_running, c.keep_running) << c.text;
        EXPECT_EQ(s.updates, c.updates) << c.text;
        EXPECT_EQ(s.skip_version, c.skip) << c.text;
    }
}

TEST(Settings, CarriageReturnsReadLikeLineFeeds) {
    const std::string lf = "told_tray=1\nnerd_at_start=1\npromo_dismissed=1\nkeep_days=7\nupdates=auto\nskip_version=2.0";
    std::string crlf;
    for (char c : lf) crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
    const Settings a = read(lf);
    EXPECT_EQ(a, read(crlf + "\r\n"));
    EXPECT_TRUE(a.told_tray && a.nerd_at_start && a.promo_dismissed);
    EXPECT_EQ(a.updates, UpdatesMode::Auto);
    EXPECT_EQ(a.skip_version, "2.0");
}

TEST(Settings, WritesTheFixedLinesAndReadsThemBack) {
    EXPECT_EQ(settings_text(Settings{}), default_file);
    Settings s;
    s.keep_days = 14;
    s.keep_running = false;
    s.told_tray = true;
    s.updates = UpdatesMode::Never;
    s.skip_version = "1.4.0-rc.1";
    EXPECT_EQ(read(settings_text(s)), s);
}

TEST(Settings, LoadsDefaultsWithoutAFileAndSavesWithLineFeeds) {
    ScratchFolder folder;
    const std::string data = folder.file("data");
    Settings s = load_settings(data);
    ASSERT_TRUE(s.path);
    EXPECT_EQ(*s.path, join_path(data, "settings.txt"));
    Settings defaults;
    defaults.path = s.path;
    EXPECT_EQ(s, defaults);

    s.keep_days = 7;
    ASSERT_TRUE(save_settings(s).ok());  // makes the missing data folder
    EXPECT_EQ(load_settings(data), s);
    EXPECT_EQ(read_bytes(*s.path).find('\r'), std::string::npos);

    s.path.reset();
    EXPECT_TRUE(save_settings(s).ok());
}

TEST(Settings, AFailedSaveLeavesTheOldFileWhole) {
    ScratchFolder folder;
    Settings s = load_settings(folder.path());
    s.keep_days = 14;
    ASSERT_TRUE(save_settings(s).ok());
    const std::string before = read_bytes(*s.path);

    // A disk that fills while the sibling is written makes the write fail before the rename.
    s.keep_days = 7;
    {
        FullDisk full(20);
        EXPECT_FALSE(save_settings(s).ok());
    }
    EXPECT_EQ(read_bytes(*s.path), before);
    EXPECT_EQ(load_settings(folder.path()).keep_days, 14u);
    EXPECT_EQ(temporary_siblings(folder.path(), "settings.txt"), std::vector<std::string>{});
}

// A file that exists but could not be read is never written over with the defaults.
TEST(Settings, AnUnreadableFileIsNeverOverwritten) {
    ScratchFolder folder;
    Settings s = load_settings(folder.path());
    EXPECT_FALSE(s.unread);
    s.keep_days = 14;
    s.keep_running = false;
    ASSERT_TRUE(save_settings(s).ok());

    UnreadableFile unreadable(*s.path);
    Settings loaded = load_settings(folder.path());
    EXPECT_TRUE(loaded.unread);
    EXPECT_EQ(loaded.keep_days, 30u);
    loaded.told_tray = true;
    const Result<void> saved = save_settings(loaded);
    ASSERT_FALSE(saved.ok());
    EXPECT_NE(saved.error().message.find("could not be read"), std::string::npos) << saved.error().message;
    EXPECT_TRUE(unreadable.restore());
    EXPECT_EQ(load_settings(folder.path()), s);
}

// Two copies on one data folder, each changing its own settings and saving in turn, keep each
// other's changes; a setting both changed is the later save's.
TEST(Settings, TwoCopiesSavingInTurnKeepEachOthersChanges) {
    ScratchFolder folder;
    Settings first = load_settings(folder.path());
    Settings second = load_settings(folder.path());
    first.keep_days = 7;
    ASSERT_TRUE(save_settings(first).ok());
    second.updates = UpdatesMode::Never;
    second.told_tray = true;
    ASSERT_TRUE(save_settings(second).ok());
    EXPECT_EQ(second.keep_days, 7u);  // the save brings the other copy's change in
    first.keep_running = false;
    first.updates = UpdatesMode::Auto;  // changed by both: the later save's stands
    ASSERT_TRUE(save_settings(first).ok());

    const Settings both = load_settings(folder.path());
    EXPECT_EQ(both.keep_days, 7u);
    EXPECT_EQ(both.updates, UpdatesMode::Auto);
    EXPECT_FALSE(both.keep_running);
    EXPECT_TRUE(both.told_tray);
    EXPECT_EQ(both, first);
}

// A save that finds the other copy saving (its lock held) leaves the file as it is.
TEST(Settings, ASaveWhileTheOtherCopyHoldsTheLockLeavesTheFile) {
    ScratchFolder folder;
    Settings s = load_settings(folder.path());
    s.keep_days = 14;
    ASSERT_TRUE(save_settings(s).ok());
    const std::string before = read_bytes(*s.path);
    Result<FileLock> held = try_lock_file(join_path(folder.path(), "settings.lock"));
    ASSERT_TRUE(held);
    s.keep_days = 7;
    const Result<void> saved = save_settings(s);
    ASSERT_FALSE(saved.ok());
    EXPECT_NE(saved.error().message.find("another copy"), std::string::npos) << saved.error().message;
    EXPECT_EQ(read_bytes(*s.path), before);
    held->release();
    ASSERT_TRUE(save_settings(s).ok());
    EXPECT_EQ(load_settings(folder.path()).keep_days, 7u);
}

// What each side changed since the base wins over the other side's file.
TEST(Settings, MergedSettingsTakeOnlyWhatOurCopyChanged) {
    Settings base;
    Settings theirs = base;
    theirs.keep_days = 14;
    theirs.skip_version = "2.0";
    theirs.nerd_at_start = true;
    Settings ours = base;
    ours.path = "settings.txt";
    ours.updates = UpdatesMode::Auto;
    ours.nerd_at_start = false;  // unchanged from the base: theirs stands
    ours.promo_dismissed = true;
    const Settings merged = merged_settings(ours, base, theirs);
    EXPECT_EQ(merged.keep_days, 14u);
    EXPECT_EQ(merged.skip_version, "2.0");
    EXPECT_TRUE(merged.nerd_at_start);
    EXPECT_EQ(merged.updates, UpdatesMode::Auto);
    EXPECT_TRUE(merged.promo_dismissed);
    EXPECT_EQ(merged.path, ours.path);
}

// A save keeps the file's lines as they are (comments, keys of another version, values this
// version does not take, line ends) but the line of each setting changed; a setting the file
// lacks gets a line at the end.
TEST(Settings, ASaveKeepsWhatItDoesNotTake) {
    ScratchFolder folder;
    const std::string path = folder.file("settings.txt");
    const struct {
        std::string before;  // a line of the file
        std::string after;   // the line once saved
    } lines[] = {
        {"# Varnoke's settings. Written by Varnoke; safe to delete.", ""},
        {"# my note: keep it a week", ""},
        {"theme=dusk", ""},
        {"updates=weekly", ""},     // another version's choice: Varnoke goes by "tell"
        {" keep_days = 14\r", "keep_days=7"},
        {"col\xffour=\xfe", ""},
        {"keep_running=1", ""},
    };
    std::string text, expected;
    for (const auto& line : lines) {
        text += line.before + "\n";
        expected += (line.after.empty() ? line.before : line.after) + "\n";
    }
    write_bytes(path, text);
    Settings s = load_settings(folder.path());
    EXPECT_EQ(s.updates, UpdatesMode::Tell);
    EXPECT_EQ(s.keep_days, 14u);
    s.keep_days = 7;
    s.told_tray = true;
    ASSERT_TRUE(save_settings(s).ok());
    expected += "told_tray=1\nnerd_at_start=0\npromo_dismissed=0\nskip_version=\n";
    EXPECT_EQ(read_bytes(path), expected);
    EXPECT_EQ(load_settings(folder.path()), s);

    // Saved again unchanged, nothing moves; the choice of another version goes once one is made.
    ASSERT_TRUE(save_settings(s).ok());
    EXPECT_EQ(read_bytes(path), expected);
    s.updates = UpdatesMode::Never;
    ASSERT_TRUE(save_settings(s).ok());
    const std::string never = read_bytes(path);
    EXPECT_NE(never.find("\n# my note: keep it a week\ntheme=dusk\nupdates=never\n"), std::string::npos) << never;
}
