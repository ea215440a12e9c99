// The programs a user gets, as Windows reads them: each carries its version resource and its
// manifest and imports at start only libraries Windows never looks for beside it, the tested build
// and the release files alike (the next version's link says the next version); the released
// programs run and name their version; and the next version's list of
// versions, served as a feed, is offered by the update check, whose download accepts the package
// by size, SHA-256 and signature.
#ifdef _WIN32
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstddef>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/program_version.h"
#include "child_process.h"
#include "https_test_server.h"
#include "release_test_files.h"
#include "scratch_folder.h"
#include "settings/about_page.h"
#include "settings/update_manager.h"
#include "settings/updates.h"
#include "sys/elevation.h"
#include "sys/file_version.h"
#include "sys/process_control.h"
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
    std::vector<ProgramFile> files = {{wine_path(VARNOKE_EXE), "Varnoke", version},
                                      {wine_path(VARNOKE_UPDATER), "Varnoke updater", version}};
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

// What the loader reads of a program file before it runs: the libraries its import directory
// names, and its load configuration's DependentLoadFlags (0 without one). Read from the PE format's
// public layout; nullopt when an offset or a size leads outside the file.
struct ProgramImports {
    std::vector<std::string> libraries;
    WORD dependent_load_flags = 0;
};

template <class T>
std::optional<T> read_at(std::string_view bytes, uint64_t offset) {
    if (offset > bytes.size() || bytes.size() - offset < sizeof(T)) return std::nullopt;
    T value;
    std::memcpy(&value, bytes.data() + offset, sizeof(T));
    return value;
}

// The load configuration's DependentLoadFlags; mingw-w64's header names the field Reserved1.
constexpr size_t dependent_load_flags_offset = offsetof(IMAGE_LOAD_CONFIG_DIRECTORY64, Reserved1);
static_assert(dependent_load_flags_offset == 78);

std::optional<ProgramImports> program_imports(std::string_view bytes) {
    const auto dos = read_at<IMAGE_DOS_HEADER>(bytes, 0);
    if (!dos || dos->e_magic != IMAGE_DOS_SIGNATURE) return std::nullopt;
    const uint64_t nt_offset = static_cast<uint32_t>(dos->e_lfanew);
    const auto nt = read_at<IMAGE_NT_HEADERS64>(bytes, nt_offset);
    if (!nt || nt->Signature != IMAGE_NT_SIGNATURE || nt->OptionalHeader.Magic != IMAGE_NT_OPTIONAL_HDR64_MAGIC ||
        nt->OptionalHeader.NumberOfRvaAndSizes <= IMAGE_DIRECTORY_ENTRY_LOAD_CONFIG)
        return std::nullopt;
    const uint64_t sections_offset =
        nt_offset + offsetof(IMAGE_NT_HEADERS64, OptionalHeader) + nt->FileHeader.SizeOfOptionalHeader;
    // A virtual address as an offset into the file, through the section that holds it.
    const auto file_offset = [&](uint64_t rva) -> std::optional<uint64_t> {
        for (uint64_t i = 0; i < nt->FileHeader.NumberOfSections; ++i) {
            const auto section =
                read_at<IMAGE_SECTION_HEADER>(bytes, sections_offset + i * sizeof(IMAGE_SECTION_HEADER));
            if (!section) return std::nullopt;
            if (rva >= section->VirtualAddress && rva - section->VirtualAddress < section->SizeOfRawData)
                return uint64_t{section->PointerToRawData} + (rva - section->VirtualAddress);
        }
        return std::nullopt;
    };

    ProgramImports imports;
    const IMAGE_DATA_DIRECTORY import_directory = nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT];
    if (import_directory.VirtualAddress != 0) {
        const std::optional<uint64_t> first = file_offset(import_directory.VirtualAddress);
        if (!first) return std::nullopt;
        for (uint64_t offset = *first;; offset += sizeof(IMAGE_IMPORT_DESCRIPTOR)) {
            const auto descriptor = read_at<IMAGE_IMPORT_DESCRIPTOR>(bytes, offset);
            if (!descriptor) return std::nullopt;
            if (descriptor->Name == 0) break;
            const std::optional<uint64_t> name = file_offset(descriptor->Name);
            if (!name) return std::nullopt;
            const size_t end = bytes.find('\0', *name);
            if (end == std::string_view::npos) return std::nullopt;
            imports.libraries.emplace_back(bytes.substr(*name, end - *name));
        }
    }
    const IMAGE_DATA_DIRECTORY load_config = nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_LOAD_CONFIG];
    if (load_config.VirtualAddress != 0) {
        const std::optional<uint64_t> offset = file_offset(load_config.VirtualAddress);
        const auto size = offset ? read_at<DWORD>(bytes, *offset) : std::nullopt;
        if (!size) return std::nullopt;
        if (*size >= dependent_load_flags_offset + sizeof(WORD)) {
            const auto flags = read_at<WORD>(bytes, *offset + dependent_load_flags_offset);
            if (!flags) return std::nullopt;
            imports.dependent_load_flags = *flags;
        }
    }
    return imports;
}

std::string lower_case(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
    return text;
}

// Whether the loader looks for a library a program imports in the program's own folder before
// System32 when the program starts: Windows 10 and 11 load a KnownDLL from the system's own copy
// and resolve an API set's name by its schema, never by a search; a load configuration whose
// DependentLoadFlags says System32 only (MSVC's /DEPENDENTLOADFLAG:0x800) keeps the program's own
// imports there. Microsoft names the list's registry key
// (HKLM\SYSTEM\CurrentControlSet\Control\Session Manager\KnownDLLs), not its values: these are
// the values Windows 10 and 11 have in common, the 32-bit emulation's left out, and ntdll, which
// every process has mapped before anything else.
bool searched_beside_program(std::string library, WORD dependent_load_flags) {
    static const char* const known[] = {
        "advapi32.dll", "clbcatq.dll", "combase.dll", "comdlg32.dll", "coml2.dll",    "difxapi.dll", "gdi32.dll",
        "gdiplus.dll",  "imagehlp.dll", "imm32.dll",  "kernel32.dll", "msctf.dll",    "msvcrt.dll",  "normaliz.dll",
        "nsi.dll",      "ntdll.dll",   "ole32.dll",   "oleaut32.dll", "psapi.dll",    "rpcrt4.dll",  "sechost.dll",
        "setupapi.dll", "shcore.dll",  "shell32.dll", "shlwapi.dll",  "user32.dll",   "wldap32.dll", "ws2_32.dll"};
    library = lower_case(std::move(library));
    if (library.starts_with("api-ms-win-") || library.starts_with("ext-ms-win-")) return false;
    if (std::find(std::begin(known), std::end(known), library) != std::end(known)) return false;
    const WORD beside = LOAD_LIBRARY_SEARCH_APPLICATION_DIR | LOAD_LIBRARY_SEARCH_DEFAULT_DIRS;
    return !(dependent_load_flags & LOAD_LIBRARY_SEARCH_SYSTEM32) || (dependent_load_flags & beside) != 0;
}

// The libraries, in lower case, that the system's copies of the program's KnownDLLs import, through
// other KnownDLLs at any depth. Windows loads those from System32 with the KnownDLL; Wine's own
// copies import some that Windows' do not (user32 and setupapi version.dll, comdlg32 winspool.drv)
// and look for them beside the program, as for the program's own imports.
std::vector<std::string> imported_by_known_libraries(const std::string& program) {
    wchar_t system[MAX_PATH];
    const UINT length = GetSystemDirectoryW(system, MAX_PATH);
    std::vector<std::string> known, found;
    std::vector<std::string> queue = program_imports(read_bytes(program)).value_or(ProgramImports{}).libraries;
    while (!queue.empty()) {
        const std::string library = lower_case(queue.back());
        queue.pop_back();
        if (std::find(known.begin(), known.end(), library) != known.end() ||
            std::find(found.begin(), found.end(), library) != found.end())
            continue;
        if (searched_beside_program(library, 0)) {
            found.push_back(library);
            continue;
        }
        known.push_back(library);
        const std::string file = from_wide(std::wstring(system, length)) + "\\" + library;
        for (const std::string& next : program_imports(read_bytes(file)).value_or(ProgramImports{}).libraries)
            queue.push_back(next);
    }
    return found;
}

}  // namespace

TEST(ProgramFiles, ImportsSearchedBesideTheProgram) {
    const struct {
        const char* library;
        WORD dependent_load_flags;
        bool beside;
    } cases[] = {
        {"KERNEL32.dll", 0, false},
        {"msvcrt.dll", 0, false},
        {"api-ms-win-core-synch-l1-2-0.dll", 0, false},
        {"VERSION.dll", 0, true},
        {"kernel32.dll.evil", 0, true},
        {"VERSION.dll", LOAD_LIBRARY_SEARCH_SYSTEM32, false},
        {"VERSION.dll", LOAD_LIBRARY_SEARCH_APPLICATION_DIR, true},
        {"VERSION.dll", LOAD_LIBRARY_SEARCH_SYSTEM32 | LOAD_LIBRARY_SEARCH_APPLICATION_DIR, true},
        {"VERSION.dll", LOAD_LIBRARY_SEARCH_DEFAULT_DIRS, true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(searched_beside_program(c.library, c.dependent_load_flags), c.beside)
            << c.library << " " << c.dependent_load_flags;
}

// Windows looks for a library that is not a KnownDLL in the program's folder first, and the
// installed program's folder is writable by every program of the user (the setup's, Downloads):
// each program delay-loads the others, from System32 at their first call
// (cmake/system_libraries.cmake).
TEST(ProgramFiles, ImportOnlyKnownLibraries) {
    for (const ProgramFile& file : program_files()) {
        SCOPED_TRACE(file.path);
        const std::optional<ProgramImports> imports = program_imports(read_bytes(file.path));
        ASSERT_TRUE(imports);
        EXPECT_NE(std::find(imports->libraries.begin(), imports->libraries.end(), "KERNEL32.dll"),
                  imports->libraries.end());
        for (const std::string& library : imports->libraries)
            EXPECT_FALSE(searched_beside_program(library, imports->dependent_load_flags)) << library;
    }
}

TEST(ProgramFiles, CarryTheirVersionResource) {
    const AboutPage about = about_page(Settings{}, "Qt", "", false);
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
    std::vector<std::byte> tested = version_block(wine_path(VARNOKE_EXE));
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
    for (const auto& b : budgets) EXPECT_LE(std::filesystem::file_size(fs_path(release_file(b.name))), b.most) << b.name;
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

// Beside a copy of each released program, a library that refuses to load under the name of every
// Windows library the program loads late (cmake/system_libraries.cmake): the program starts, and
// the report, which calls into several of them, is written. Wine, unlike Windows, loads its own
// copy of most system libraries ahead of one beside the program unless the program's Wine settings
// say otherwise (AppDefaults\<program>\DllOverrides, which Windows ignores).
TEST(ReleaseFiles, LibrariesPlantedBesideTheProgramAreNotLoaded) {
    if (release_file("varnoke.exe").empty()) GTEST_SKIP() << "VARNOKE_RELEASE_FILES is not set (ctest sets it)";
    const ScratchFolder folder;
    const std::string planted = wine_path(VARNOKE_PLANTED_LIBRARY);
    std::vector<std::string> names;
    for (std::string_view rest = VARNOKE_DELAY_LOADED; !rest.empty();) {
        names.emplace_back(rest.substr(0, rest.find(',')));
        rest.remove_prefix(std::min(rest.size(), names.back().size() + 1));
    }
    ASSERT_GE(names.size(), 17u);
    const std::vector<std::string> left_out = imported_by_known_libraries(release_file("varnoke.exe"));
    std::vector<std::string> modules;
    for (const std::string& name : names) {
        if (std::find(left_out.begin(), left_out.end(), lower_case(name)) != left_out.end()) continue;
        ASSERT_TRUE(CopyFileW(to_wide(planted).c_str(), to_wide(folder.file(name)).c_str(), TRUE)) << name;
        std::string module = lower_case(name);
        if (module.ends_with(".dll")) module.resize(module.size() - 4);
        modules.push_back(module);
    }
    EXPECT_GE(modules.size(), 15u);

    // The copies have names of their own, so no other program's Wine settings change.
    const struct {
        const char* release;
        const char* copy;
        std::vector<std::string> args;
        int exit_code;
    } programs[] = {
        {"varnoke.exe",
         "planted-varnoke.exe",
         {"--report-file", folder.file("report.txt"), "--data-dir", folder.file("data")},
         0},
        // Not an update: the updater says so by its exit code, or, with administrator rights the
        // desktop lacks (Wine's), that it does nothing.
        {"varnoke-updater.exe",
         "planted-varnoke-updater.exe",
         {"--wait", "1"},
         updater_may_act(admin_kind(), desktop_shell_elevated()) ? 2 : updater_refused_exit_code},
    };
    for (const auto& p : programs) {
        SCOPED_TRACE(p.release);
        ASSERT_TRUE(CopyFileW(to_wide(release_file(p.release)).c_str(), to_wide(folder.file(p.copy)).c_str(), TRUE));
        const std::wstring settings = L"Software\\Wine\\AppDefaults\\" + to_wide(p.copy);
        const std::wstring overrides = settings + L"\\DllOverrides";
        const wchar_t native_first[] = L"native,builtin";
        bool written = true;
        for (const std::string& module : modules)
            written = written && RegSetKeyValueW(HKEY_CURRENT_USER, overrides.c_str(), to_wide(module).c_str(), REG_SZ,
                                                 native_first, sizeof native_first) == ERROR_SUCCESS;
        const int exit_code = written ? ChildProcess(folder.file(p.copy), p.args).wait() : -1;
        RegDeleteTreeW(HKEY_CURRENT_USER, settings.c_str());
        ASSERT_TRUE(written);
        EXPECT_EQ(exit_code, p.exit_code);
    }
    EXPECT_NE(read_bytes(folder.file("report.txt")).find("Made by Varnoke "), std::string::npos);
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
