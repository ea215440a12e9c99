/*
 * Checks how the data folder is picked from the command line and from what the process reads, and
 * how a hold on it refuses folders other users could change. data_folder and run_data_folder read
 * this process's environment, while choose_data_folder takes the arguments with a
 * DataFolderReadings value, so each fallback is shown without touching the system. A DataFolder
 * carries the path, the user id its owner must match, and an optional refusal sentence.
 * DataFolderHold takes one, and while it refuses, writes and folder creation in that path fail. On
 * Windows, in_data_folder is tested over identity and real-path readings given as lambdas.
 */
#include "settings/data_folder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <map>

#include "scratch_folder.h"
#include "sys/accounts.h"
#include "sys/env.h"
#include "sys/files.h"
#include "sys/held_data_folder.h"
#include "utf8_paths.h"

namespace {
// The path separator, cut from between the two names join_path puts together: "a" joined to "b"
// gives "a/b" or "a\b", and the one character at index 1 is the separator, so expected paths match
// on either system.
std::string sep() { return join_path("a", "b").substr(1, 1); }
}  // namespace

// The value after --data-dir is returned character for character: a trailing backslash stays, a
// value with "--" after its first characters is still a folder, and when the option is repeated
// the first value wins.
TEST(DataFolder, DataDirWinsTakenAsGiven) {
    EXPECT_EQ(data_folder({"--data-dir", "D:\\x y\\"}), "D:\\x y\\");
    EXPECT_EQ(data_folder({"--data-dir", "./--act"}), "./--act");
    EXPECT_EQ(data_folder({"--data-dir", "first", "--data-dir", "second"}), "first");
}

TEST(DataFolder, UnderLocalAppData) {
    // EnvOverride sets LOCALAPPDATA for this test's scope only, so the fallback is the same on
    // every system: that folder joined with "Varnoke".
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
        // A value counts as a folder when it has a non-blank character and does not begin with
        // "--": "-d" and " x " are folders, while " ", "--log" and "--" are not. The last case
        // shows that the first --data-dir decides even when a later one names a folder.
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
        // The check and its sentence agree case by case: the sentence is present exactly when the
        // check is true.
        EXPECT_EQ(data_dir_without_folder(c.args), c.without);
        EXPECT_EQ(data_dir_without_folder_sentence(c.args).has_value(), c.without);
    }
    // The sentence names the folder used instead, here the LOCALAPPDATA fallback.
    EXPECT_EQ(data_dir_without_folder_sentence({"--data-dir", ""}),
              "--data-dir was given no folder, so Varnoke keeps its files in /home/u/AppData/Local" + sep() +
                  "Varnoke.");
}

// Where the usual data folder lies, from what the environment, the user and the temporary folder
// read: Windows' local application data, Linux's own place for a user's data, and a folder of the
// user's own name in the temporary folder that is kept only while it is the user's.
TEST(DataFolder, ChosenFromTheReadings) {
    // Joins each name under folder in turn: under("/home/u", {".local", "share", "Varnoke"}) gives
    // those parts with the platform separator between them.
    const auto under = [](std::string folder, std::initializer_list<const char*> names) {
        for (const char* name : names) folder = join_path(folder, name);
        return folder;
    };
    const std::string temp = "/tmp";
    // The cases run down the fallback order. First comes a --data-dir that names a folder, then a
    // non-empty LOCALAPPDATA. With a user id read, an absolute XDG_DATA_HOME comes next, then an
    // absolute HOME that is a folder, under .local/share. Last is the temporary folder, named
    // Varnoke-<user id> when a user is read and plain Varnoke when none is.
    const struct Case {
        const char* name;
        std::vector<std::string> args;
        DataFolderReadings readings;
        std::string path;
        // The user id the folder must belong to. It is empty where no user is read, and also when
        // LOCALAPPDATA is used, even with a user on Linux.
        std::optional<uint32_t> owner;
        // In these cases a refusal is set in three situations. One is the folder itself belonging
        // to anyone but the reading user. Another is a folder on its way (way_owners) belonging to
        // a user who is neither that user nor root. The third is others being able to write it.
        bool refused;
    } cases[] = {
        {"Windows: LOCALAPPDATA", {}, {.local_app_data = "C:\\Users\\u\\AppData\\Local", .temp_folder = temp},
         under("C:\\Users\\u\\AppData\\Local", {"Varnoke"}), {}, false},
        {"Windows without LOCALAPPDATA: the user's temporary folder", {},
         {.home = "/home/u", .home_is_folder = true, .temp_folder = temp}, under(temp, {"Varnoke"}), {}, false},
        {"Windows with an empty LOCALAPPDATA", {}, {.local_app_data = "", .temp_folder = temp}, under(temp, {"Varnoke"}),
         {}, false},
        {"Linux: LOCALAPPDATA first", {},
         {.local_app_data = "/l", .xdg_data_home = "/x", .home = "/home/u", .home_is_folder = true, .temp_folder = temp,
          .user = 1000},
         under("/l", {"Varnoke"}), {}, false},
        {"Linux: XDG_DATA_HOME", {},
         {.local_app_data = "", .xdg_data_home = "/x/data", .home = "/home/u", .home_is_folder = true,
          .temp_folder = temp, .user = 1000},
         under("/x/data", {"Varnoke"}), 1000, false},
        {"Linux: an XDG_DATA_HOME that is no full path is passed over", {},
         {.xdg_data_home = "data", .home = "/home/u", .home_is_folder = true, .temp_folder = temp, .user = 1000},
         under("/home/u", {".local", "share", "Varnoke"}), 1000, false},
        {"Linux: the home folder", {},
         {.xdg_data_home = "", .home = "/home/u", .home_is_folder = true, .temp_folder = temp, .user = 1000},
         under("/home/u", {".local", "share", "Varnoke"}), 1000, false},
        {"Linux: the home folder's, the user's own", {},
         {.home = "/home/u", .home_is_folder = true, .temp_folder = temp, .user = 1000, .owner = 1000},
         under("/home/u", {".local", "share", "Varnoke"}), 1000, false},
        {"Linux: root given a user's HOME (sudo -E)", {},
         {.home = "/home/u", .home_is_folder = true, .temp_folder = temp, .user = 0, .owner = 1000},
         under("/home/u", {".local", "share", "Varnoke"}), 0, true},
        {"Linux: root given a user's HOME, with nothing made there yet", {},
         {.home = "/home/u", .home_is_folder = true, .temp_folder = temp, .user = 0, .way_owners = {0, 1000}},
         under("/home/u", {".local", "share", "Varnoke"}), 0, true},
        {"Linux: a user's own folder on a way root made", {},
         {.home = "/home/u", .home_is_folder = true, .temp_folder = temp, .user = 1000, .owner = 1000,
          .way_owners = {1000, 1000, 1000, 0}},
         under("/home/u", {".local", "share", "Varnoke"}), 1000, false},
        {"Linux: a folder on the way another user may swap", {},
         {.xdg_data_home = "/x/data", .temp_folder = temp, .user = 1000, .owner = 1000, .way_owners = {0, 1001}},
         under("/x/data", {"Varnoke"}), 1000, true},
        {"Linux: an XDG_DATA_HOME folder that another user made", {},
         {.xdg_data_home = "/x/data", .temp_folder = temp, .user = 1000, .owner = 1001}, under("/x/data", {"Varnoke"}),
         1000, true},
        {"Linux: root's home folder", {}, {.home = "/root", .home_is_folder = true, .temp_folder = temp, .user = 0},
         under("/root", {".local", "share", "Varnoke"}), 0, false},
        {"Linux: a HOME that is no folder", {}, {.home = "/nonexistent", .temp_folder = temp, .user = 1000},
         under(temp, {"Varnoke-1000"}), 1000, false},
        {"Linux: a HOME that is no full path", {}, {.home = "u", .home_is_folder = true, .temp_folder = temp, .user = 1000},
         under(temp, {"Varnoke-1000"}), 1000, false},
        {"Linux without HOME, none in the temporary folder yet", {}, {.temp_folder = temp, .user = 1000},
         under(temp, {"Varnoke-1000"}), 1000, false},
        {"Linux without HOME, the user's own there", {}, {.temp_folder = temp, .user = 1000, .owner = 1000},
         under(temp, {"Varnoke-1000"}), 1000, false},
        {"Linux without HOME, root's name made by a user", {}, {.temp_folder = temp, .user = 0, .owner = 1000},
         under(temp, {"Varnoke-0"}), 0, true},
        {"Linux without HOME, a user's name made by another", {}, {.temp_folder = temp, .user = 1000, .owner = 1001},
         under(temp, {"Varnoke-1000"}), 1000, true},
        {"Linux: a HOME folder other users may write", {},
         {.home = "/home/u", .home_is_folder = true, .temp_folder = temp, .user = 1000, .others_may_write = true},
         under("/home/u", {".local", "share", "Varnoke"}), 1000, true},
        // A folder given is the user's own too, read as the usual one is.
        {"--data-dir wins", {"--data-dir", "/d"}, {.local_app_data = "/l", .temp_folder = temp, .user = 0, .owner = 0},
         "/d", 0, false},
        {"--data-dir, nothing there yet", {"--data-dir", "/d"}, {.temp_folder = temp, .user = 0}, "/d", 0, false},
        {"--data-dir of another user", {"--data-dir", "/d"}, {.temp_folder = temp, .user = 0, .owner = 65534}, "/d", 0,
         true},
        {"--data-dir on another user's way", {"--data-dir", "/home/u/d"},
         {.temp_folder = temp, .user = 0, .owner = 0, .way_owners = {1000, 0}}, "/home/u/d", 0, true},
        {"--data-dir other users may write", {"--data-dir", "/d"},
         {.temp_folder = temp, .user = 0, .owner = 0, .others_may_write = true}, "/d", 0, true},
        {"Windows: --data-dir as given", {"--data-dir", "D:\\v"}, {.local_app_data = "/l", .temp_folder = temp},
         "D:\\v", {}, false},
        {"--data-dir without a folder", {"--data-dir"}, {.home = "/home/u", .home_is_folder = true, .temp_folder = temp,
         .user = 1000}, under("/home/u", {".local", "share", "Varnoke"}), 1000, false},
    };
    // Only the path, the owner to check and whether a refusal is present are compared here; the
    // sentences themselves are checked below.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const DataFolder folder = choose_data_folder(c.args, c.readings);
        EXPECT_EQ(folder.path, c.path);
        EXPECT_EQ(folder.owner, c.owner);
        EXPECT_EQ(folder.refusal.has_value(), c.refused);
    }
    // The sentence says whose it is.
    EXPECT_EQ(choose_data_folder({"--data-dir", "/d"}, {.temp_folder = temp, .user = 0, .owner = 0, .way_owners = {4242424}})
                  .refusal,
              "Varnoke keeps nothing in its data folder /d: another user of this PC owns it or a folder on its way "
              "(user id 4242424), and could change what Varnoke keeps there. Your settings, rules, action log and "
              "history are not saved this time; --data-dir names a folder of your own.");
    // Where the system names account 0, the refusal gives that name with the id. Here user 1000
    // with no HOME falls back to Varnoke-1000 in the temporary folder, which root owns, so it is
    // refused.
    if (account_name(0)) {
        EXPECT_NE(choose_data_folder({}, {.temp_folder = temp, .user = 1000, .owner = 0}).refusal->find("(root, user id 0)"),
                  std::string::npos);
    }
    // Others being able to write gets its own sentence, apart from the one naming an owner.
    EXPECT_EQ(choose_data_folder({"--data-dir", "/d"}, {.temp_folder = temp, .user = 0, .others_may_write = true}).refusal,
              "Varnoke keeps nothing in its data folder /d: other users of this PC may write in it or rename it, and "
              "could change what Varnoke keeps there. Your settings, rules, action log and history are not saved this "
              "time; --data-dir names a folder of your own.");
}

// The readings of this process: its environment, its user and its temporary folder.
TEST(DataFolder, ReadFromThisProcess) {
    ScratchFolder scratch;
    // LOCALAPPDATA and XDG_DATA_HOME are removed, and HOME and TMPDIR both point at the scratch
    // folder, so each fallback this process reads lands inside it.
    const EnvOverride local("LOCALAPPDATA", nullptr), xdg("XDG_DATA_HOME", nullptr);
    const EnvOverride home("HOME", scratch.path().c_str()), tmp("TMPDIR", scratch.path().c_str());
    // On Windows the temporary folder is used once LOCALAPPDATA is gone, as with the Windows
    // readings in the cases above.
    if (own_system() == OwnSystem::Windows) {
        EXPECT_EQ(data_folder({}), join_path(temp_folder(), "Varnoke"));
        return;
    }
    EXPECT_EQ(data_folder({}), scratch.path() + "/.local/share/Varnoke");
    {
        // The XDG override ends with this block, so the later fallback sees no XDG_DATA_HOME and,
        // after no_home, no HOME either.
        const EnvOverride data("XDG_DATA_HOME", scratch.file("data").c_str());
        EXPECT_EQ(data_folder({}), scratch.path() + "/data/Varnoke");
    }
    const EnvOverride no_home("HOME", nullptr);
    // run_data_folder returns the whole DataFolder, so its owner and refusal can be checked too.
    // With HOME gone, the folder from TMPDIR is used, suffixed with this user's id.
    const DataFolder folder = run_data_folder({});
    EXPECT_EQ(folder.path, scratch.path() + "/Varnoke-" + std::to_string(*own_user_id()));
    EXPECT_EQ(folder.owner, own_user_id());
    EXPECT_EQ(folder.refusal, std::nullopt);
}

// The folder in the temporary folder is held only while it is its user's: checked on the held
// folder itself, since another user may make one of that name just before. One the hold makes
// there only its user may open.
TEST(DataFolder, OneThatMustBeAUsersIsCheckedWhenHeld) {
    if (!own_user_id()) GTEST_SKIP() << "Windows reads the folder's rights for the user instead of its owner";
    ScratchFolder scratch;
    const std::string path = scratch.file("Varnoke-1");
    // An owner one above this process's id can never match, so the hold must refuse with the
    // sentence foreign_data_folder_refusal gives.
    const DataFolder others{path, *own_user_id() + 1, std::nullopt};
    {
        // The enclosing block ends this hold before the next one on the same path is taken.
        const DataFolderHold hold(others);
        EXPECT_EQ(hold.refused(), foreign_data_folder_refusal(others, own_user_id()));
        EXPECT_FALSE(write_file_atomically(join_path(path, "rules.txt"), "x").ok());
    }
    const DataFolderHold hold(DataFolder{path, own_user_id(), std::nullopt});
    EXPECT_EQ(hold.refused(), std::nullopt);
    EXPECT_TRUE(write_file_atomically(join_path(path, "rules.txt"), "x").ok());
    // The folder the hold made has only the owner's read, write and run rights: its permissions,
    // masked to all bits, must equal owner_all (0700).
    EXPECT_EQ(std::filesystem::status(fs_path(path)).permissions() & std::filesystem::perms::all,
              std::filesystem::perms::owner_all);
}

// The way is checked as the system resolved it when held: a link or ".." in a --data-dir that
// leads into a folder others may write is refused, though the path as spelt shows none.
TEST(DataFolder, AWayThroughALinkIsCheckedAsResolved) {
    if (!own_user_id()) GTEST_SKIP() << "Windows reads the folder's rights for the user instead of its owner";
    ScratchFolder scratch;
    const std::string open = scratch.file("open");
    ASSERT_TRUE(create_folders(join_path(open, "inner")).ok());
    // perms::all (0777) lets anyone write open, the case the hold must refuse.
    std::filesystem::permissions(fs_path(open), std::filesystem::perms::all);
    ASSERT_TRUE(create_folders(scratch.file("mine")).ok());
    // mine/link leads to open/inner, so a path through it lies under open though only mine shows
    // in its spelling.
    std::filesystem::create_directory_symlink(fs_path(join_path(open, "inner")), fs_path(scratch.file("mine/link")));
    // mine/link/../data resolves through the link first, to open/data, not to the mine/data its
    // text suggests.
    for (const std::string& path : {scratch.file("mine/link/data"), scratch.file("mine/link/../data")}) {
        const DataFolder folder = run_data_folder({"--data-dir", path});
        // Choosing the folder finds no refusal for these paths; only the hold, going by the
        // resolved way, refuses.
        ASSERT_EQ(folder.refusal, std::nullopt) << path;
        const DataFolderHold hold(folder);
        EXPECT_EQ(hold.refused(), open_data_folder_refusal(path)) << path;
        EXPECT_FALSE(write_file_atomically(join_path(path, "rules.txt"), "x").ok()) << path;
    }
    // Its own folders on the way, the same link is taken.
    std::filesystem::permissions(fs_path(open), std::filesystem::perms::owner_all);
    const std::string path = scratch.file("mine/link/data");
    const DataFolderHold hold(run_data_folder({"--data-dir", path}));
    // With open back to owner_all, the same link passes and the write goes through.
    EXPECT_EQ(hold.refused(), std::nullopt);
    EXPECT_TRUE(write_file_atomically(join_path(path, "rules.txt"), "x").ok());
}

// A folder refused for the user's rights is neither made nor written, and the hold says why.
TEST(DataFolder, ARefusedFolderKeepsNothing) {
    ScratchFolder scratch;
    const std::string folder = scratch.file("refused");
    {
        // A refusal carried in the DataFolder is passed through word for word as the hold's
        // reason.
        const DataFolderHold hold(DataFolder{folder, std::nullopt, "nothing kept"});
        EXPECT_EQ(hold.refused(), "nothing kept");
        EXPECT_FALSE(write_file_atomically(join_path(folder, "settings.txt"), "x").ok());
        EXPECT_FALSE(create_folders(join_path(folder, "history")).ok());
        // Neither the refused write nor create_folders left anything behind, not even the folder.
        EXPECT_FALSE(exists(folder));
    }
    // Let go, the same folder is held and written as any other.
    const DataFolderHold hold(DataFolder{folder, std::nullopt, std::nullopt});
    EXPECT_EQ(hold.refused(), std::nullopt);
    EXPECT_TRUE(write_file_atomically(join_path(folder, "settings.txt"), "x").ok());
}

#ifdef _WIN32
// Whether a path lies in the data folder, decided over what Windows reads: a junction, a share or
// a substituted drive that reaches it, a short name, a drive's root, its current folder. Wine makes
// no junction, shares nothing and keeps no current folder per drive apart, so these are readings.
TEST(DataFolder, WhatLiesInItIsToldByIdentity) {
    // Identities and real paths come from the two lambdas below, so each case is set up by map
    // entries instead of real junctions, shares or drives.
    const std::string data = "C:\\Users\\Ann Smith\\AppData\\Local\\Varnoke";
    const FileIdentity data_id{1, 0, 7, 0, 100};
    struct Case {
        const char* what;
        std::string path;
        std::map<std::string, std::string> real;  // real_path of a folder
        std::map<std::string, FileIdentity> ids;  // identities besides the data folder's own
        // Each case expects the path inside the data folder and uses the usual data path, unless
        // it says otherwise.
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
        // emplace keeps any entry a case already set, so these two fill in only what the case
        // leaves out. The folder read without its trailing backslash differs from data_id in its
        // last field, and the case that reads it again still expects its file inside.
        ids.emplace(data, FileIdentity{1, 0, 7, 0, 200});  // its last write moved on since
        ids.emplace(data + "\\", data_id);
        // The first reader gives a path's identity and the second its real path; a path missing
        // from its map reads as nothing.
        const FolderReadings read{
            [&](const std::string& path) -> std::optional<FileIdentity> {
                const auto it = ids.find(path);
                return it != ids.end() ? std::optional(it->second) : std::nullopt;
            },
            [&](const std::string& path) -> std::optional<std::string> {
                const auto it = c.real.find(path);
                return it != c.real.end() ? std::optional(it->second) : std::nullopt;
            }};
        // In the "C:\gone" case the folder has no identity, so nothing counts as inside it.
        EXPECT_EQ(in_data_folder(c.path, c.folder, read), c.in) << c.path;
    }
}
#endif
