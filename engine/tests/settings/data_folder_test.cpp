#include "settings/data_folder.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "scratch_folder.h"
#include "sys/env.h"
#include "sys/files.h"
#include "sys/held_data_folder.h"
#include "utf8_paths.h"

namespace {
std::string sep() { return join_path("a", "b").substr(1, 1); }
}  // namespace

TEST(DataFolder, DataDirWinsTakenAsGiven) {
    EXPECT_EQ(data_folder({"--data-dir", "D:\\x y\\"}), "D:\\x y\\");
    EXPECT_EQ(data_folder({"--data-dir", "./--act"}), "./--act");
    EXPECT_EQ(data_folder({"--data-dir", "first", "--data-dir", "second"}), "first");
}

TEST(DataFolder, UnderLocalAppData) {
    EnvOverride env("LOCALAPPDATA", "/home/u/AppData/Local");
    EXPECT_EQ(data_folder({}), "/home/u/AppData/Local" + sep() + "Varnoke");
    // "--data-dir" last or with an empty value names no folder: never the current one.
    EXPECT_EQ(data_folder({"--data-dir"}), "/home/u/AppData/Local" + sep() + "Varnoke");
    EXPECT_EQ(data_folder({"--data-dir", ""}), "/home/u/AppData/Local" + sep() + "Varnoke");
    // Nor does another option that took the place of a forgotten folder, or spaces alone.
    EXPECT_EQ(data_folder({"--data-dir", "--pid", "1"}), "/home/u/AppData/Local" + sep() + "Varnoke");
    EXPECT_EQ(data_folder({"--data-dir", " "}), "/home/u/AppData/Local" + sep() + "Varnoke");
}

TEST(DataFolder, ADataDirWithoutAFolderIsSaid) {
    EnvOverride env("LOCALAPPDATA", "/home/u/AppData/Local");
    const struct {
        std::vector<std::string> args;
        bool without;
    } cases[] = {
        {{}, false},
        {{"--log"}, false},
        {{"--data-dir", "d"}, false},
        {{"--data-dir", "-d"}, false},
        {{"--data-dir", " x "}, false},
        {{"--data-dir", " "}, true},
        {{"--data-dir", " \t"}, true},
        {{"--data-dir", "--log"}, true},
        {{"--data-dir", "--"}, true},
        {{"--data-dir"}, true},
        {{"--log", "--data-dir"}, true},
        {{"--data-dir", ""}, true},
        {{"--data-dir", "", "--data-dir", "d"}, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.args));
        EXPECT_EQ(data_dir_without_folder(c.args), c.without);
        EXPECT_EQ(data_dir_without_folder_sentence(c.args).has_value(), c.without);
    }
    EXPECT_EQ(data_dir_without_folder_sentence({"--data-dir", ""}),
              "--data-dir was given no folder, so Varnoke keeps its files in /home/u/AppData/Local" + sep() +
                  "Varnoke.");
}

TEST(DataFolder, UnderTempWhenLocalAppDataIsNotSet) {
    EnvOverride env("LOCALAPPDATA", nullptr);
    const std::string folder = data_folder({});
    EXPECT_EQ(folder, join_path(temp_folder(), "Varnoke"));
    EXPECT_FALSE(temp_folder().empty());
}

// A folder refused for the user's rights is neither made nor written, and the hold says why.
TEST(DataFolder, ARefusedFolderKeepsNothing) {
    ScratchFolder scratch;
    const std::string folder = scratch.file("refused");
    {
        const DataFolderHold hold(folder, "nothing kept");
        EXPECT_EQ(hold.refused(), "nothing kept");
        EXPECT_FALSE(write_file_atomically(join_path(folder, "settings.txt"), "x").ok());
        EXPECT_FALSE(create_folders(join_path(folder, "history")).ok());
        EXPECT_FALSE(exists(folder));
    }
    // Let go, the same folder is held and written as any other.
    const DataFolderHold hold(folder);
    EXPECT_EQ(hold.refused(), std::nullopt);
    EXPECT_TRUE(write_file_atomically(join_path(folder, "settings.txt"), "x").ok());
}
