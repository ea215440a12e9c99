// A data file whose lock cannot be taken for want of a plain file is not said to be saved by
// another copy: each save names the lock and why, and saves once the lock is a file again.
#include <gtest/gtest.h>

#include <filesystem>

#include "actions/rule_wording.h"
#include "actions/rule_edits.h"
#include "processes/marks.h"
#include "scratch_folder.h"
#include "settings/settings.h"
#include "sys/files.h"

TEST(LockReasons, EachSaveSaysTheLocksOwnReason) {
    ScratchFolder folder;
    const auto blocked = [&](const char* name) {
        const std::string lock = folder.file(std::string(name) + ".lock");
        std::filesystem::create_directory(fs_path(lock));
        return ": its lock file " + lock + " is a folder, not a file";
    };

    Settings settings = load_settings(folder.path());
    settings.keep_days = 14;
    const std::string settings_reason = blocked("settings");
    const Result<void> settings_saved = save_settings(settings);
    ASSERT_FALSE(settings_saved);
    EXPECT_EQ(settings_saved.error().message,
              "Could not save " + folder.file("settings.txt") + settings_reason + ", so it is left as it is.");

    RuleStore rules = load_rules(folder.file("rules.txt"));
    const std::string rules_reason = blocked("rules");
    add_rule(rules, starting_rule(RuleWho{}));
    EXPECT_TRUE(rules.not_saved);
    EXPECT_EQ(rules.save_error, "Could not save " + folder.file("rules.txt") + rules_reason + ".");

    SeenMarks marks = load_seen_marks(folder.file("seen.txt"));
    marks.entries["a.exe"] = {};
    marks.dirty = true;
    const std::string seen_reason = blocked("seen");
    const Result<void> seen_saved = save_seen_marks(marks, 20'000);
    ASSERT_FALSE(seen_saved);
    EXPECT_EQ(seen_saved.error().message,
              "Could not save " + folder.file("seen.txt") + seen_reason + ", so it is left as it is.");

    for (const char* name : {"settings", "rules", "seen"})
        std::filesystem::remove(fs_path(folder.file(std::string(name) + ".lock")));
    EXPECT_TRUE(save_settings(settings));
    save_rules(rules);
    EXPECT_FALSE(rules.not_saved) << rules.save_error;
    EXPECT_TRUE(save_seen_marks(marks, 20'000));
}
