#include "settings/update_manager.h"

#include <gtest/gtest.h>

#include "full_disk.h"
#include "scratch_folder.h"
#include "settings/installation.h"
#include "settings/versions.h"
#include "sys/sha256.h"

namespace {

const std::string hash(64, 'a');

}  // namespace

TEST(UpdateManager, ConfigFromArguments) {
    EXPECT_EQ(update_config({}), (UpdateConfig{std::string(release_feed()), std::nullopt}));
    EXPECT_EQ(update_config({"--update-feed", "   "}).feed, release_feed());
    EXPECT_EQ(update_config({"--update-feed", " https://localhost/feed "}).feed, " https://localhost/feed ");
    EXPECT_EQ(update_config({"--update-root", "C:\\t"}).root, "C:\\t");
    EXPECT_EQ(update_config({"--update-root"}).root, std::nullopt);
}

TEST(UpdateManager, ParsesTheFeed) {
    const std::string feed = R"({"releases": [
        {"version": "1.2.0", "notes": "## New", "package": "varnoke-1.2.0.exe", "size": 10, "sha256": ")" + hash + R"("},
        {"version": "1.10.0", "package": "varnoke-1.10.0.exe", "size": 0, "sha256": ")" + std::string(64, 'F') + R"("},
        {"version": "bad version", "package": "a.exe", "size": 1, "sha256": ")" + hash + R"("},
        {"version": "2.0", "package": "..\\varnoke.exe", "size": 1, "sha256": ")" + hash + R"("},
        {"version": "2.0", "package": "v.exe", "size": -1, "sha256": ")" + hash + R"("},
        {"version": "2.0", "package": "v.exe", "size": 1, "sha256": "abc"},
        {"version": "2.0", "package": "v.exe", "size": "1", "sha256": ")" + hash + R"("},
        7
    ], "other": true})";
    const auto releases = parse_update_feed(feed);
    ASSERT_TRUE(releases.ok());
    ASSERT_EQ(releases->size(), 2u);
    EXPECT_EQ((*releases)[0], (UpdateRelease{"1.2.0", "## New", "varnoke-1.2.0.exe", 10, hash}));
    EXPECT_EQ((*releases)[1].sha256, std::string(64, 'f'));

    EXPECT_EQ(newest_release(*releases, "1.0.0")->version, "1.10.0");
    EXPECT_EQ(newest_release(*releases, "1.2.0")->version, "1.10.0");
    EXPECT_EQ(newest_release(*releases, "1.10"), std::nullopt);

    for (std::string_view broken : {"", "{", "[]", R"({"releases": {}})", "{\"releases\": [\"\xFF\"]}", "null"}) {
        const auto r = parse_update_feed(broken);
        ASSERT_FALSE(r.ok()) << broken;
        EXPECT_NE(r.error().message.find("json error"), std::string::npos);
    }
}

TEST(UpdateManager, InstalledRootNeedsTheLayout) {
    ScratchFolder folder;
    const std::string current = folder.file("current");
    std::filesystem::create_directories(fs_path(current));
    const std::string program = join_path(current, "varnoke.exe");
    EXPECT_EQ(installed_root(program), std::nullopt);  // no updater beside it
    write_bytes(folder.file("varnoke-updater.exe"), "x");
    EXPECT_EQ(installed_root(program), folder.path());
    EXPECT_EQ(installed_root(folder.file("varnoke.exe")), std::nullopt);
    EXPECT_EQ(installed_root("varnoke.exe"), std::nullopt);
}

TEST(UpdateManager, PutsOnlyAMatchingPackageInPlace) {
    const std::string bytes = "MZ new version";
    const UpdateRelease release{"2.0.0", "", "varnoke-2.0.0.exe", bytes.size(), sha256_hex(bytes)};
    const auto signed_ok = [](const std::string&) { return true; };
    const auto not_signed = [](const std::string&) { return false; };

    const struct {
        const char* what;
        std::string package_bytes;
        PackageSignatureCheck check;
        bool block_write;
        bool in_place;
    } cases[] = {
        {"good", bytes, signed_ok, false, true},
        {"changed after download", "MZ new versioN", signed_ok, false, false},
        {"not signed", bytes, not_signed, false, false},
        {"write fails", bytes, signed_ok, true, false},
    };
    for (const auto& c : cases) {
        ScratchFolder folder;
        const std::string target = folder.file("varnoke.exe");
        const std::string package = folder.file("varnoke-2.0.0.exe");
        write_bytes(target, "MZ old version");
        write_bytes(package, c.package_bytes);
        // A full disk makes the write fail.
        std::optional<FullDisk> full;
        if (c.block_write) full.emplace(0);
        // The old version's hook runs only for a package that passed its check, while the old
        // file is still in place.
        std::optional<std::string> seen_before;
        ReplacementSteps steps;
        steps.before_replace = [&] { seen_before = read_bytes(target); };
        const Result<void> done = put_package_in_place(package, target, release, c.check, steps);
        full.reset();
        EXPECT_EQ(done.ok(), c.in_place) << c.what;
        EXPECT_EQ(seen_before, c.in_place || c.block_write ? std::optional<std::string>("MZ old version") : std::nullopt)
            << c.what;
        EXPECT_EQ(read_bytes(target), c.in_place ? bytes : "MZ old version") << c.what;
        EXPECT_FALSE(exists(target + ".old")) << c.what;
        if (!done.ok() && !c.block_write) {
            EXPECT_EQ(classify_update_error(done.error().message).kind, UpdateErrorKind::Mismatch) << c.what;
            EXPECT_FALSE(exists(package)) << c.what;
        }
    }
}

// Any program of the user can ask the permission prompt for the updater with a command line of
// its own: elevated from a split token it never acts on it; elevated whole only where the desktop
// shell holds the same rights.
TEST(UpdateManager, AnElevatedUpdaterActsOnlyWhereTheDesktopHasItsRights) {
    struct Case {
        AdminKind kind;
        bool shell_elevated;
        bool acts;
    };
    const Case cases[] = {
        {AdminKind::None, false, true},   {AdminKind::None, true, true},
        {AdminKind::Split, false, false}, {AdminKind::Split, true, false},
        {AdminKind::Whole, false, false}, {AdminKind::Whole, true, true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(updater_may_act(c.kind, c.shell_elevated), c.acts)
            << static_cast<int>(c.kind) << " " << c.shell_elevated;
    // As Windows reads the tokens: not elevated; elevated by the prompt (full) under a shell of
    // ours; elevated with no split token (default) under a shell that is not, and one that is.
    const auto kind_of = [](bool elevated, uint32_t type, bool shell_elevated) {
        const DesktopUserReading reading{elevated, type, ShellToken::Read, true, shell_elevated};
        return admin_kind_of_source(elevated, user_rights_source(reading));
    };
    EXPECT_TRUE(updater_may_act(kind_of(false, 3, false), false));
    EXPECT_FALSE(updater_may_act(kind_of(true, 2, false), false));
    EXPECT_FALSE(updater_may_act(kind_of(true, 1, false), false));
    EXPECT_TRUE(updater_may_act(kind_of(true, 1, true), true));
}

// The updater acts only on the package its own installation's store holds and records, for that
// installation's program.
TEST(UpdateManager, UpdaterArgumentsMustBeItsOwnInstallations) {
    ScratchFolder root;
    const std::string store = package_store(root.path());
    std::filesystem::create_directories(fs_path(store));
    const UpdateRelease release{"2.0.0", "", "varnoke-2.0.0.exe", 14, std::string(64, 'a')};
    UpdaterArguments own{1, join_path(store, "varnoke-2.0.0.exe"), 14, release.sha256,
                         installed_program(root.path()), true, {}};
    EXPECT_FALSE(updater_arguments_are_own(own, root.path()));  // no record yet
    ASSERT_TRUE(write_staged_record(store, StagedRecord{release, {}}).ok());
    EXPECT_TRUE(updater_arguments_are_own(own, root.path()));

    ScratchFolder elsewhere;
    const struct {
        const char* what;
        std::string package;
        std::string target;
    } refused[] = {
        {"a file outside the store", elsewhere.file("victim.txt"), own.target},
        {"a package the record does not name", join_path(store, "varnoke-3.0.0.exe"), own.target},
        {"the record itself", staged_record_path(store), own.target},
        {"a store's subfolder", join_path(join_path(store, "x"), "varnoke-2.0.0.exe"), own.target},
        {"another program", own.package, elsewhere.file("tool.exe")},
        {"the updater", own.package, installed_updater(root.path())},
    };
    for (const auto& c : refused) {
        UpdaterArguments a = own;
        a.package = c.package;
        a.target = c.target;
        EXPECT_FALSE(updater_arguments_are_own(a, root.path())) << c.what;
    }
    // Another installation's store, with its own record, is not this one's.
    ScratchFolder other;
    const std::string other_store = package_store(other.path());
    std::filesystem::create_directories(fs_path(other_store));
    ASSERT_TRUE(write_staged_record(other_store, StagedRecord{release, {}}).ok());
    UpdaterArguments a = own;
    a.package = join_path(other_store, "varnoke-2.0.0.exe");
    a.target = installed_program(other.path());
    EXPECT_FALSE(updater_arguments_are_own(a, root.path()));
    EXPECT_TRUE(updater_arguments_are_own(a, other.path()));
}

TEST(UpdateManager, UpdaterCommandRoundTrip) {
    UpdaterArguments a{4321, "C:\\V\\packages\\varnoke-2.0.0.exe", 12, std::string(64, 'b'), "C:\\V\\current\\varnoke.exe",
                       true, {"--data-dir", "D", "--", "x"}};
    EXPECT_EQ(parse_updater_command(updater_command(a)), a);
    a.restart = false;
    a.arguments.clear();
    EXPECT_EQ(parse_updater_command(updater_command(a)), a);

    std::vector<std::string> command = updater_command(a);
    command[1] = "-1";
    EXPECT_EQ(parse_updater_command(command), std::nullopt);
    command = updater_command(a);
    command[7] = "not a checksum";
    EXPECT_EQ(parse_updater_command(command), std::nullopt);
    EXPECT_EQ(parse_updater_command({"--wait", "1"}), std::nullopt);
}

// The release reaches the updater whole, notes with line breaks and quotes included; a command
// the list of versions would not accept gives nothing to download.
TEST(UpdateManager, DownloadCommandRoundTrip) {
    const DownloadArguments a{{"https://example.test/releases.json", std::nullopt},
                              {"2.0.1", "Fixes.\nSays \"hello\".", "varnoke-2.0.1.exe", 12, std::string(64, 'c')}};
    EXPECT_EQ(parse_download_command(download_command(a)), a);

    const struct {
        size_t index;  // the value changed: 2 feed, 4 version, 6 package, 8 size, 10 checksum
        std::string value;
    } refused[] = {{2, "  "}, {4, "not a version"}, {6, "..\\varnoke.exe"}, {6, ""}, {8, "-1"}, {10, "ABC"}};
    for (const auto& r : refused) {
        std::vector<std::string> command = download_command(a);
        command[r.index] = r.value;
        EXPECT_EQ(parse_download_command(command), std::nullopt) << r.index << " " << r.value;
    }
    std::vector<std::string> not_first = download_command(a);
    not_first.front() = "--wait";
    EXPECT_EQ(parse_download_command(not_first), std::nullopt);
}

TEST(UpdateManager, DownloadExitCodesCarryTheFailure) {
    EXPECT_EQ(download_exit_code(std::nullopt), 0u);
    EXPECT_EQ(download_error_of_exit_code(0), std::nullopt);
    for (const UpdateErrorKind kind : {UpdateErrorKind::NotInstalled, UpdateErrorKind::NotFound, UpdateErrorKind::NoConnection,
                                       UpdateErrorKind::AskedToWait, UpdateErrorKind::NoAnswer, UpdateErrorKind::Mismatch,
                                       UpdateErrorKind::Unreadable, UpdateErrorKind::NotAsUser}) {
        const uint32_t code = download_exit_code(UpdateError{kind, {}});
        EXPECT_NE(code, 0u);
        EXPECT_NE(code, 2u);  // the updater's "bad arguments"
        EXPECT_EQ(download_error_of_exit_code(code), (UpdateError{kind, {}})) << code;
    }
    // An updater with administrator rights the desktop lacks did nothing, and says so by its code.
    EXPECT_EQ(download_error_of_exit_code(updater_refused_exit_code), (UpdateError{UpdateErrorKind::UpdaterRefused, {}}));
    // The updater's own codes, an Other failure (whose message stays behind) and a crash.
    for (const uint32_t code : {1u, 2u, download_exit_code(UpdateError{UpdateErrorKind::Other, "x"}), 0xC0000005u}) {
        const std::optional<UpdateError> error = download_error_of_exit_code(code);
        ASSERT_TRUE(error) << code;
        EXPECT_EQ(error->kind, UpdateErrorKind::Other) << code;
        EXPECT_NE(error->message.find(std::to_string(code)), std::string::npos) << error->message;
    }
}

TEST(UpdateManager, ATestRootIsNeverPutInPlace) {
    EXPECT_EQ(apply_update(UpdateConfig{"x", "C:\\t"}, UpdateRelease{}, true, {}),
              (UpdateError{UpdateErrorKind::TestInstall, {}}));
    // This test program is not installed.
    EXPECT_EQ(apply_update(UpdateConfig{"x", std::nullopt}, UpdateRelease{}, true, {}),
              (UpdateError{UpdateErrorKind::NotInstalled, {}}));
}
