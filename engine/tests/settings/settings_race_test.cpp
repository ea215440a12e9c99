// settings.txt while an editor that takes no lock changes it (racing_editor.h) and the program
// saves and reads it again through its own functions.
#include <gtest/gtest.h>

#include <fmt/format.h>

#include <optional>

#include "racing_editor.h"
#include "settings/settings.h"

// The program switches a setting at each save while the editor adds a comment line at each
// edit: every comment stays, and the program's last choice is the file's.
TEST(SettingsRace, AnEditorWritingMeanwhileLosesNothing) {
#ifdef _WIN32
    GTEST_SKIP() << "Windows has no swap of two files: an editor's write can still come between a save's check "
                    "and its rename (sys/files.h)";
#endif
    ScratchFolder folder;
    Settings settings = load_settings(folder.path());
    ASSERT_TRUE(save_settings(settings));
    constexpr int edits = 16;
    Editor editor;
    editor.start(*settings.path, edits, [](std::string text, int k) { return text + fmt::format("# note {}\n", k); });
    std::optional<FileStamp> seen;
    while (!editor.done) {
        (void)reread_settings(settings, seen);
        settings.told_tray = !settings.told_tray;
        (void)save_settings(settings);
        ++editor.saves;
    }
    editor.thread.join();
    settings.nerd_at_start = true;
    ASSERT_TRUE(save_settings(settings));

    const std::string text = editor_read(*settings.path);
    for (int k = 1; k <= edits; ++k) EXPECT_NE(text.find(fmt::format("# note {}\n", k)), std::string::npos) << k;
    const Settings read = load_settings(folder.path());
    EXPECT_EQ(read.told_tray, settings.told_tray);
    EXPECT_TRUE(read.nerd_at_start);
}
