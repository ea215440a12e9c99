#include "settings/data_folder.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "sys/env.h"
#include "utf8_paths.h"

namespace {
std::string sep() { return join_path("a", "b").substr(1, 1); }
}  // namespace

TEST(DataFolder, DataDirWinsTakenAsGiven) {
    EXPECT_EQ(data_folder({"--data-dir", "D:\\x y\\"}), "D:\\x y\\");
    EXPECT_EQ(data_folder({"--data-dir", ""}), "");
    EXPECT_EQ(data_folder({"--data-dir", "--act"}), "--act");
    EXPECT_EQ(data_folder({"--data-dir", "first", "--data-dir", "second"}), "first");
}

TEST(DataFolder, UnderLocalAppData) {
    EnvOverride env("LOCALAPPDATA", "/home/u/AppData/Local");
    EXPECT_EQ(data_folder({}), "/home/u/AppData/Local" + sep() + "Varnoke");
    // "--data-dir" as the last argument has no value and does not count.
    EXPECT_EQ(data_folder({"--data-dir"}), "/home/u/AppData/Local" + sep() + "Varnoke");
}

TEST(DataFolder, UnderTempWhenLocalAppDataIsNotSet) {
    EnvOverride env("LOCALAPPDATA", nullptr);
    const std::string folder = data_folder({});
    EXPECT_EQ(folder, join_path(temp_folder(), "Varnoke"));
    EXPECT_FALSE(temp_folder().empty());
}
