// The programs a user gets, as Windows reads them: each carries its version resource and its
// manifest, the tested build and the release files alike (the next version's link says the next
// version); the released programs run and name their version; and the next version's list of
// versions, served as a feed, is offered by the update check, whose download accepts the package
// by size, SHA-256 and signature.
#ifdef _WIN32
#include <windows.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "base/program_version.h"
#include "child_process.h"
#include "https_test_server.h"
#include "release_test_files.h"
#include "scratch_folder.h"
#include "settings/about_page.h"
#include "settings/updates.h"
#include "sys/file_version.h"
#include "sys/sha256.h"
#include "sys/win.h"

namespace {

struct ProgramFile {
    std::string path;
    std::string description;
    std::string version;
};

// The tested build's programs and, when the fixture made them, the released ones and the next
// version's program.
std::vector<ProgramFile> program_files() {
    const std::string version(program_version());
    std::vector<ProgramFile> files = {{windows_path(VARNOKE_EXE), "Varnoke", version},
                                      {windows_path(VARNOKE_UPDATER), "Varnoke updater", version}};
    if (!release_file("varnoke.exe").empty()) {
        files.push_back({release_file("varnoke.exe"), "Varnoke", version});
        files.push_back({release_file("varnoke-updater.exe"), "Varnoke updater", version});
        // Windows asks for administrator rights for a program named like a setup unless its
        // manifest says otherwise.
        files.push_back({release_file("varnoke-setup.exe"), "Varnoke setup", version});
        files.push_back({next_release_file("varnoke.exe"), "Varnoke", VARNOKE_NEXT_VERSION});
    }
    return files;
}

// The program's manifest: resource 1 of type RT_MANIFEST, read from the file as data.
std::string manifest_of(const std::string& path) {
    const HMODULE module = LoadLibraryExW(to_wide(path).c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
    if (!module) return {};
    std::string text;
    if (const HRSRC found = FindResourceW(module, MAKEINTRESOURCEW(1), MAKEINTRESOURCEW(24))) {
        const HGLOBAL loaded = LoadResource(module, found);
        const void* bytes = loaded ? LockResource(loaded) : nullptr;
        if (bytes) text.assign(static_cast<const char*>(bytes), SizeofResource(module, found));
    }
    FreeLibrary(module);
    return text;
}

}  // namespace

TEST(ProgramFiles, CarryTheirVersionResource) {
    const AboutPage about = about_page(Settings{}, "Qt", "");
    for (const ProgramFile& file : program_files()) {
        SCOPED_TRACE(file.path);
        // What the program's own reader finds, as the process list and the Startup page read it.
        const VersionStrings strings = file_version_strings(file.path);
        EXPECT_EQ(strings.description, file.description);
        ASSERT_TRUE(strings.company);
        EXPECT_EQ(about.maker_line, "By " + *strings.company + ". Free, with nothing locked away.");

        std::vector<std::byte> block = version_block(file.path);
        ASSERT_FALSE(block.empty());
        EXPECT_EQ(fixed_file_version(block), file.version + ".0");
        EXPECT_EQ(version_string(block, u"FileVersion"), file.version);
        EXPECT_EQ(version_string(block, u"ProductVersion"), file.version);
        EXPECT_EQ(version_string(block, u"ProductName"), "Varnoke");
    }
    // The About page names the version that the tested program's resource carries.
    std::vector<std::byte> tested = version_block(windows_path(VARNOKE_EXE));
    EXPECT_EQ(about.version, "Version " + version_string(tested, u"ProductVersion").value_or(""));
}

TEST(ProgramFiles, CarryTheirManifest) {
    const char* declarations[] = {
        R"(<requestedExecutionLevel level="asInvoker" uiAccess="false"/>)",
        // Windows 10 and 11
        R"(<supportedOS Id="{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}"/>)",
        R"(<longPathAware xmlns="http://schemas.microsoft.com/SMI/2016/WindowsSettings">true</longPathAware>)",
        // As Qt's windows platform sets it, which it then leaves as it is.
        R"(<dpiAwareness xmlns="http://schemas.microsoft.com/SMI/2016/WindowsSettings">PerMonitorV2</dpiAwareness>)",
        R"(name="Microsoft.Windows.Common-Controls" version="6.0.0.0")",
    };
    for (const ProgramFile& file : program_files()) {
        SCOPED_TRACE(file.path);
        const std::string manifest = manifest_of(file.path);
        ASSERT_TRUE(manifest.starts_with("<?xml ")) << manifest;
        for (const char* declaration : declarations) EXPECT_NE(manifest.find(declaration), std::string::npos) << declaration;
    }
}

// The release files keep within their sizes: the program links no Qt Widgets, the updater only
// the engine modules it uses.
TEST(ReleaseFiles, WithinTheirSizes) {
    if (release_file("varnoke.exe").empty()) GTEST_SKIP() << "VARNOKE_RELEASE_FILES is not set (ctest sets it)";
    const struct {
        const char* name;
        uintmax_t most;
    } budgets[] = {{"varnoke.exe", uintmax_t{38} << 20}, {"varnoke-updater.exe", uintmax_t{3} << 20}};
    for (const auto& b : budgets) EXPECT_LE(std::filesystem::file_size(release_file(b.name)), b.most) << b.name;
}

// The released program runs a console mode as the tested one does, and names its version: the
// next version's link holds the next version's version object, not the engine's.
TEST(ReleaseFiles, TheProgramWritesAReport) {
    if (release_file("varnoke.exe").empty()) GTEST_SKIP() << "VARNOKE_RELEASE_FILES is not set (ctest sets it)";
    const struct {
        std::string program;
        std::string version;
    } programs[] = {{release_file("varnoke.exe"), std::string(program_version())},
                    {next_release_file("varnoke.exe"), VARNOKE_NEXT_VERSION}};
    for (const auto& p : programs) {
        SCOPED_TRACE(p.program);
        const ScratchFolder folder;
        const std::string report = folder.file("report.txt");
        ASSERT_EQ(ChildProcess(p.program, {"--report-file", report, "--data-dir", folder.file("data")}).wait(), 0);
        EXPECT_NE(read_bytes(report).find("Made by Varnoke " + p.version + " (Quembyware)."), std::string::npos);
    }
}

TEST(ReleaseFiles, TheUpdateCheckOffersThePackageAndAcceptsIt) {
    if (next_release_file("releases.json").empty()) GTEST_SKIP() << "VARNOKE_NEXT_RELEASE_FILES is not set (ctest sets it)";
    const HttpsServer server;
    if (!server.running()) GTEST_SKIP() << "VARNOKE_HTTPS_SERVER is not set (ctest sets it)";
    const std::string list = read_bytes(next_release_file("releases.json"));
    const std::string package = read_bytes(next_release_file("varnoke.exe"));

    const Result<std::vector<UpdateRelease>> releases = parse_update_feed(list);
    ASSERT_TRUE(releases) << list;
    const UpdateRelease expected{VARNOKE_NEXT_VERSION, "", "varnoke.exe", package.size(), sha256_hex(package)};
    ASSERT_EQ(*releases, std::vector<UpdateRelease>{expected}) << list;

    // Served as the maker's host serves them: the list and the package beside it.
    write_bytes(join_path(server.served(), "releases.json"), list);
    write_bytes(join_path(server.served(), "varnoke.exe"), package);
    const ScratchFolder folder;
    const UpdateConfig config{server.url("/releases.json"), folder.file("install")};
    UpdateEnv env{[] { return uint64_t{100}; }, [] { return std::string("09:05"); }, [](LookRequest) { return true; },
                  [](DownloadRequest) { return true; }, {}, {}, {}};
    Settings settings;
    UpdateFields f = initial_update_fields(config, true, settings, 0);

    start_update_check(f, env, true);
    const LookResult look = update_look_step(LookRequest{config, f.generation, true}, UpdateNetwork{});
    ASSERT_FALSE(look.error) << look.error->message;
    on_look_result(f, settings, env, look);
    ASSERT_EQ(f.state.kind, UpdateStateKind::Offered);
    EXPECT_EQ(f.state.version, VARNOKE_NEXT_VERSION);
    ASSERT_TRUE(f.found_release);

    // The download, checked by this build's own signer check.
    const DownloadResult download =
        update_download_step(DownloadRequest{config, *f.found_release, 1}, UpdateNetwork{}, signed_by_release_signer);
    ASSERT_FALSE(download.error) << download.error->message;
    const std::string store = package_store(*config.root);
    EXPECT_EQ(read_bytes(join_path(store, "varnoke.exe")), package);
    EXPECT_EQ(read_staged_record(store), (StagedRecord{expected, {}}));
}
#endif
