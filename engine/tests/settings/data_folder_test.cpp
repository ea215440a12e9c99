#include "settings/data_folder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <map>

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

#ifdef _WIN32
// Whether a path lies in the data folder, decided over what Windows reads: a junction, a share or
// a substituted drive that reaches it, a short name, a drive's root, its current folder. Wine makes
// no junction, shares nothing and keeps no current folder per drive apart, so these are readings.
TEST(DataFolder, WhatLiesInItIsToldByIdentity) {
    const std::string data = "C:\\Users\\Ann Smith\\AppData\\Local\\Varnoke";
    const FileIdentity data_id{1, 0, 7, 0, 100};
    struct Case {
        const char* what;
        std::string path;
        std::map<std::string, std::string> real;  // real_path of a folder
        std::map<std::string, FileIdentity> ids;  // identities besides the data folder's own
        bool in = true;
        std::string folder = "C:\\Users\\Ann Smith\\AppData\\Local\\Varnoke";
    };
    const Case cases[] = {
        {"a junction to a folder in it", "C:\\j\\report.txt", {{"C:\\j", data + "\\history"}},
         {{data + "\\history", {1, 0, 8, 0, 0}}}},
        {"a share that reaches it", "\\\\localhost\\c$\\Users\\Ann Smith\\AppData\\Local\\Varnoke\\actions.log",
         {{"\\\\localhost\\c$\\Users\\Ann Smith\\AppData\\Local\\Varnoke",
           "\\\\localhost\\c$\\Users\\Ann Smith\\AppData\\Local\\Varnoke"}},
         {{"\\\\localhost\\c$\\Users\\Ann Smith\\AppData\\Local\\Varnoke", data_id}}},
        {"a drive substituted for it", "S:\\rules.txt", {{"S:\\", data}}, {}},
        {"its short name", "C:\\Users\\ANNSMI~1\\AppData\\Local\\Varnoke\\seen.txt",
         {{"C:\\Users\\ANNSMI~1\\AppData\\Local\\Varnoke", data}}, {}},
        {"the current folder of its drive", "C:report.txt", {{"C:", data}}, {}},
        {"read again after a write in it", "C:\\Users\\Ann Smith\\AppData\\Local\\Varnoke\\settings.txt",
         {{data, data}}, {}, true, data + "\\"},
        {"a data folder at a drive's root", "D:\\Reports\\report.txt", {{"D:\\Reports", "D:\\Reports"}},
         {{"D:\\Reports", {3, 0, 9, 0, 0}}, {"D:\\", data_id}}, true, "D:\\"},
        {"a drive's root while its current folder is the data folder", "C:\\report.txt", {{"C:\\", "C:\\"}},
         {{"C:\\", {1, 0, 5, 0, 0}}, {"C:", data_id}}, false},
        {"beside it, a name that begins with its", data + "2\\report.txt", {{data + "2", data + "2"}},
         {{data + "2", {1, 0, 9, 0, 0}}}, false},
        {"another drive with the same file number", "E:\\Varnoke\\report.txt", {{"E:\\Varnoke", "E:\\Varnoke"}},
         {{"E:\\Varnoke", {2, 0, 7, 0, 100}}}, false},
        {"a data folder that cannot be read", data + "\\actions.log", {{data, data}}, {}, false, "C:\\gone"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::map<std::string, FileIdentity> ids = c.ids;
        ids.emplace(data, FileIdentity{1, 0, 7, 0, 200});  // its last write moved on since
        ids.emplace(data + "\\", data_id);
        const FolderReadings read{
            [&](const std::string& path) -> std::optional<FileIdentity> {
                const auto it = ids.find(path);
                return it != ids.end() ? std::optional(it->second) : std::nullopt;
            },
            [&](const std::string& path) -> std::optional<std::string> {
                const auto it = c.real.find(path);
                return it != c.real.end() ? std::optional(it->second) : std::nullopt;
            }};
        EXPECT_EQ(in_data_folder(c.path, c.folder, read), c.in) << c.path;
    }
}
#endif
