#include "settings/installation.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>

#include "scratch_folder.h"
#include "settings/installer.h"
#include "sys/env.h"
#include "sys/files.h"
#include "sys/sha256.h"

namespace {

void put_u16(std::string& bytes, size_t at, uint16_t value) {
    bytes[at] = static_cast<char>(value & 0xff);
    bytes[at + 1] = static_cast<char>(value >> 8);
}

void put_u32(std::string& bytes, size_t at, uint32_t value) {
    for (size_t i = 0; i < 4; ++i) bytes[at + i] = static_cast<char>((value >> (8 * i)) & 0xff);
}

// The headers of a PE file as far as the certificate table: "MZ", the PE header at 0x40, an
// optional header of the given kind (0x20b PE32+, 0x10b PE32) with `directories` data directories.
std::string pe_headers(uint16_t magic = 0x20b, uint32_t directories = 16) {
    const size_t optional_size = magic == 0x20b ? 240 : 224;
    std::string bytes(0x40 + 24 + optional_size, '\0');
    bytes[0] = 'M';
    bytes[1] = 'Z';
    put_u32(bytes, 0x3c, 0x40);
    std::memcpy(bytes.data() + 0x40, "PE\0\0", 4);
    put_u16(bytes, 0x40 + 20, static_cast<uint16_t>(optional_size));
    put_u16(bytes, 0x40 + 24, magic);
    put_u32(bytes, 0x40 + 24 + (magic == 0x20b ? 108 : 92), directories);
    return bytes;
}

// Points the certificate table at offset (size bytes).
void set_certificate_table(std::string& image, uint32_t offset, uint32_t size) {
    const size_t at = 0x40 + 24 + (static_cast<unsigned char>(image[0x40 + 25]) == 0x02 ? 112 : 96) + 4 * 8;
    put_u32(image, at, offset);
    put_u32(image, at + 4, size);
}

// The index text as the release step writes it after the files.
std::string index_text(const SetupPayload& payload) {
    std::string index = fmt::format("varnoke-setup 1\nversion {}\n", payload.version);
    for (const PayloadFile& f : payload.files)
        index += fmt::format("file {} {} {} {}\n", f.name, f.offset, f.size, f.sha256);
    return index + fmt::format("varnoke-setup-index {:010}\n", index.size());
}

// A setup as the release step makes it: the program, the two files and their index; signed
// means NUL padding and a certificate table after it, as the signer adds them.
std::string setup_image(bool signed_file, const std::string& index_override = {}) {
    std::string image = pe_headers() + std::string(100, 'x');
    SetupPayload payload{"1.2.0", {}};
    for (const auto& [name, bytes] : {std::pair<std::string, std::string>{"varnoke.exe", "MZ program"},
                                      std::pair<std::string, std::string>{"varnoke-updater.exe", "MZ updater"}}) {
        payload.files.push_back({name, image.size(), bytes.size(), sha256_hex(bytes)});
        image += bytes;
    }
    image += index_override.empty() ? index_text(payload) : index_override;
    if (signed_file) {
        image += std::string(5, '\0');
        set_certificate_table(image, static_cast<uint32_t>(image.size()), 16);
        image += std::string(16, 'S');
    }
    return image;
}

}  // namespace

TEST(SetupPayload, TheSignatureEndsTheSignedBytes) {
    const std::string plain = pe_headers() + std::string(64, 'a');
    std::string signed_image = plain + std::string(32, 'S');
    set_certificate_table(signed_image, static_cast<uint32_t>(plain.size()), 32);
    std::string beyond = plain;
    set_certificate_table(beyond, static_cast<uint32_t>(plain.size() + 1), 32);
    std::string pe32 = pe_headers(0x10b) + std::string(8, 'a') + std::string(8, 'S');
    set_certificate_table(pe32, static_cast<uint32_t>(pe32.size() - 8), 8);
    const std::string few_directories = pe_headers(0x20b, 4) + std::string(8, 'a');
    std::string no_pe = plain;
    no_pe[0x41] = 'X';
    std::string bad_magic = plain;
    put_u16(bad_magic, 0x40 + 24, 0x107);

    const struct {
        const char* what;
        std::string image;
        std::optional<uint64_t> end;
    } cases[] = {
        {"unsigned", plain, plain.size()},
        {"signed", signed_image, plain.size()},
        {"32-bit", pe32, pe32.size() - 8},
        {"no certificate directory", few_directories, few_directories.size()},
        {"table beyond the file", beyond, std::nullopt},
        {"not MZ", "ZM" + plain.substr(2), std::nullopt},
        {"no PE header", no_pe, std::nullopt},
        {"unknown optional header", bad_magic, std::nullopt},
        {"cut short", plain.substr(0, 0x50), std::nullopt},
        {"empty", "", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(signed_data_end(c.image), c.end) << c.what;
}

TEST(SetupPayload, ReadsTheIndexBeforeAndAfterSigning) {
    for (const bool signed_file : {false, true}) {
        const std::string image = setup_image(signed_file);
        const Result<SetupPayload> payload = parse_setup_payload(image);
        ASSERT_TRUE(payload) << payload.error().message;
        EXPECT_EQ(payload->version, "1.2.0");
        ASSERT_EQ(payload->files.size(), 2u);
        EXPECT_EQ(payload->files[1].name, "varnoke-updater.exe");
        const Result<std::string_view> program = payload_file_bytes(image, payload->files[0]);
        ASSERT_TRUE(program);
        EXPECT_EQ(*program, "MZ program");
    }
}

TEST(SetupPayload, RefusesAMalformedIndex) {
    const std::string sha(64, 'a');
    // The stub is 0x40 + 24 + 240 + 100 = 428 bytes; the two files end at 448, where the index starts.
    const auto index = [](std::string body) {
        return body + "varnoke-setup-index " + std::string(10 - std::to_string(body.size()).size(), '0') +
               std::to_string(body.size()) + "\n";
    };
    const struct {
        const char* what;
        std::string index;
    } cases[] = {
        {"no index", "just bytes"},
        {"another format", index("varnoke-setup 2\nversion 1.2.0\n")},
        {"no version", index("varnoke-setup 1\nfile a.exe 428 10 " + sha + "\n")},
        {"invalid version", index("varnoke-setup 1\nversion 1.2_0\n")},
        {"two versions", index("varnoke-setup 1\nversion 1.2.0\nversion 1.3.0\n")},
        {"a folder in the name", index("varnoke-setup 1\nversion 1.2.0\nfile ..\\a.exe 428 10 " + sha + "\n")},
        {"a file past the index", index("varnoke-setup 1\nversion 1.2.0\nfile a.exe 440 10 " + sha + "\n")},
        {"a size that wraps", index("varnoke-setup 1\nversion 1.2.0\nfile a.exe 428 18446744073709551615 " + sha + "\n")},
        {"a name twice", index("varnoke-setup 1\nversion 1.2.0\nfile a.exe 428 1 " + sha + "\nfile A.EXE 429 1 " + sha + "\n")},
        {"a short checksum", index("varnoke-setup 1\nversion 1.2.0\nfile a.exe 428 10 abc\n")},
        {"an unknown line", index("varnoke-setup 1\nversion 1.2.0\nrun a.exe\n")},
        {"a last line without its end", index("varnoke-setup 1\nversion 1.2.0")},
        {"a length beyond the file", "varnoke-setup-index 9999999999\n"},
    };
    for (const auto& c : cases) EXPECT_FALSE(parse_setup_payload(setup_image(false, c.index))) << c.what;
    EXPECT_TRUE(parse_setup_payload(setup_image(false, index("varnoke-setup 1\nversion 1.2.0\n")))) << "no files";
}

TEST(SetupPayload, AFileThatDoesNotMatchItsChecksumIsRefused) {
    std::string image = setup_image(false);
    const Result<SetupPayload> payload = parse_setup_payload(image);
    ASSERT_TRUE(payload);
    image[payload->files[0].offset + 3] ^= 1;
    const Result<std::string_view> bytes = payload_file_bytes(image, payload->files[0]);
    ASSERT_FALSE(bytes);
    EXPECT_EQ(bytes.error().message, "This setup is damaged: its copy of varnoke.exe does not match its checksum.");
}

// A signed setup cut short (a download that broke off) is damaged, not "not a program".
TEST(SetupPayload, ACutShortSetupIsDamaged) {
    const std::string image = setup_image(true);
    for (const size_t keep : {image.size() - 17, image.size() / 2, size_t{0x200}}) {
        const Result<SetupPayload> payload = parse_setup_payload(image.substr(0, keep));
        ASSERT_FALSE(payload) << keep;
        EXPECT_EQ(payload.error().message, "This setup carries no Varnoke to install: the file is damaged or incomplete.")
            << keep;
    }
    const Result<SetupPayload> not_program = parse_setup_payload("PK a zip file");
    ASSERT_FALSE(not_program);
    EXPECT_EQ(not_program.error().message, "This setup is not a Windows program file.");
}

// The setup makes nothing through a link: an installation root that is one is refused before any
// folder is made in the place it leads to.
TEST(RunSetup, MakesNothingBehindALink) {
    ScratchFolder folder;
    const std::string target = folder.file("elsewhere");
    std::filesystem::create_directory(fs_path(target));
    const std::string root = folder.file("Varnoke");
    std::error_code error;
    std::filesystem::create_directory_symlink(fs_path(target), fs_path(root), error);
    // Wine makes a host link that Windows programs see as a plain folder; Windows needs developer
    // mode for one: nothing to check there.
    if (error || !in_linked_folder(join_path(root, "current"))) GTEST_SKIP() << "no folder link here";
    const std::string image = setup_image(false);
    const Result<SetupPayload> payload = parse_setup_payload(image);
    ASSERT_TRUE(payload);
    const InstallPlaces places{root, folder.file("Varnoke.lnk"), "Software\\VarnokeTests\\NoSuchKey",
                               folder.file("data")};
    const Result<SetupAction> done = run_setup(image, *payload, places);
    ASSERT_FALSE(done);
    EXPECT_NE(done.error().message.find("behind a link"), std::string::npos) << done.error().message;
    EXPECT_FALSE(exists(join_path(target, "current")));
    EXPECT_FALSE(exists(folder.file("Varnoke.lnk")));
}

// What the setup starts (the hooks, Varnoke) runs from files any program of the user may replace:
// with administrator rights apart from the user's, only as the desktop user, or with the setup's
// own rights once the file is held as checked. Wine runs everything elevated with no desktop
// shell, so only its row shows there; the rest is this table.
TEST(SetupStart, NeverGivesAReplacedFileMoreThanTheUsersRights) {
    using S = SetupStart;
    const struct {
        AdminKind kind;
        bool desktop_user;
        bool checked;
        SetupStart start;
    } cases[] = {
        // The setup's rights are the user's own, or every program of the user has them already.
        {AdminKind::None, false, false, S::OwnRights},
        {AdminKind::None, true, false, S::OwnRights},
        {AdminKind::Whole, true, false, S::OwnRights},
        {AdminKind::Whole, false, true, S::OwnRights},
        // A split token: as the desktop user while there is one, checked or not.
        {AdminKind::Split, true, false, S::AsUser},
        {AdminKind::Split, true, true, S::AsUser},
        // No desktop to start it under: only a file held as checked, never a replaced one.
        {AdminKind::Split, false, true, S::OwnRights},
        {AdminKind::Split, false, false, S::NotRun},
    };
    for (const auto& c : cases)
        EXPECT_EQ(setup_start(c.kind, c.desktop_user, c.checked), c.start)
            << static_cast<int>(c.kind) << c.desktop_user << c.checked;
}

// Before the running copy is closed, the setup checks that the disk has room for both programs.
TEST(InstallRoom, RefusesTooLittleRoomBeforeAnythingCloses) {
    const uint64_t mib = 1024 * 1024;
    const struct {
        std::optional<uint64_t> free;
        bool refused;
    } cases[] = {
        {std::nullopt, false},  // unread: the writes say what fails
        {50 * mib, false},
        {42 * mib, false},      // exactly enough
        {42 * mib - 1, true},
        {0, true},
    };
    for (const auto& c : cases) {
        const std::optional<std::string> refusal = install_room_refusal(c.free, 42 * mib, "C:\\Root");
        EXPECT_EQ(refusal.has_value(), c.refused) << c.free.value_or(0);
    }
    EXPECT_EQ(install_room_refusal(3 * mib, 42 * mib, "C:\\Root"),
              "The disk that holds C:\\Root has 3 MB free; Varnoke needs 42 MB there. Make room and run the setup "
              "again.");
}

// A refusal says the reason Windows gave, with its code.
TEST(RefusalText, GivesWindowsReasonAndCode) {
    EXPECT_EQ(refusal_text("Could not make the folder C:\\V.", 5, "Access is denied."),
              "Could not make the folder C:\\V. Access is denied. (error 5)");
    EXPECT_EQ(refusal_text("Could not save C:\\V\\a.exe: writing C:\\V\\a.1-0.tmp failed.", 112,
                           "There is not enough space on the disk."),
              "Could not save C:\\V\\a.exe: writing C:\\V\\a.1-0.tmp failed. There is not enough space on the "
              "disk. (error 112)");
    EXPECT_EQ(refusal_text("A newer Varnoke (2.0) is installed already.", 0, "error 0"),
              "A newer Varnoke (2.0) is installed already.");
}

// The closing message says what is left when the step that removes the updater could not start,
// and a failed uninstall says what is left and that the entry stays.
TEST(UninstallMessages, SayWhatIsLeft) {
    const std::string done = uninstalled_message("C:\\Data");
    EXPECT_TRUE(done.starts_with("Varnoke has been removed from this PC.\n\nYour settings")) << done;
    const std::string rest_left = uninstalled_message("C:\\Data", "C:\\Root", "Could not copy it. Access is denied. (error 5)");
    EXPECT_NE(rest_left.find("varnoke-updater.exe is left in C:\\Root"), std::string::npos) << rest_left;
    EXPECT_NE(rest_left.find("Access is denied. (error 5)"), std::string::npos) << rest_left;
    EXPECT_NE(rest_left.find("C:\\Data"), std::string::npos) << rest_left;
    const std::string failed = uninstall_failed_message("C:\\Root", "Could not delete C:\\Root\\current\\varnoke.exe.");
    EXPECT_NE(failed.find("Could not delete C:\\Root\\current\\varnoke.exe."), std::string::npos) << failed;
    EXPECT_NE(failed.find("stays in the list of installed apps"), std::string::npos) << failed;
}

TEST(SetupAction, FollowsWhatIsInstalled) {
    using V = std::optional<std::string>;
    const struct {
        bool present;
        V registered;
        V program;  // the program file's version resource
        SetupAction action;
    } cases[] = {
        {false, std::nullopt, std::nullopt, SetupAction::Install},
        {false, "1.3.0", std::nullopt, SetupAction::Install},  // a registration left without its program
        {true, "1.1.9", "1.1.9.0", SetupAction::Update},
        {true, "1.2", "1.2.0.0", SetupAction::Repair},
        {true, "1.2.0", "1.2.0.0", SetupAction::Repair},
        {true, "1.2.0-beta", std::nullopt, SetupAction::Update},
        {true, "1.10.0", "1.10.0.0", SetupAction::Newer},
        {true, std::nullopt, std::nullopt, SetupAction::Repair},
        {true, "not a version!", "1.2.0.0", SetupAction::Repair},
        // The program file is newer than the registration says: it stays.
        {true, "0.9", "1.3.0.0", SetupAction::Newer},
        {true, std::nullopt, "1.2.1.0", SetupAction::Newer},
        {true, "not a version!", "1.10.0.0", SetupAction::Newer},
        // An older program file under a newer registration is still left alone.
        {true, "1.10.0", "1.0.0.0", SetupAction::Newer},
    };
    for (const auto& c : cases)
        EXPECT_EQ(setup_action(c.present, c.registered, c.program, "1.2.0"), c.action)
            << c.registered.value_or("(none)") << ", file " << c.program.value_or("(none)");
}

TEST(UninstallEntry, NamesTheInstallationAndItsUninstaller) {
    // Paths are joined with the tree's own separator.
    const std::string local = join_path("C:\\Users\\Ann", "Local");
    const std::string start_menu = join_path("C:\\Users\\Ann", "Programs");
    const InstallPlaces places = user_install_places(local, start_menu);
    const std::string root = join_path(join_path(local, "Programs"), "Varnoke");
    const std::string program = join_path(join_path(root, "current"), "varnoke.exe");
    EXPECT_EQ(places.root, root);
    EXPECT_EQ(places.shortcut, join_path(start_menu, "Varnoke.lnk"));
    EXPECT_EQ(places.data_folder, join_path(local, "Varnoke"));
    EXPECT_EQ(places.uninstall_key, "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Varnoke");
    EXPECT_EQ(installed_program(root), program);

    // Quoted always: the user's folder may hold spaces.
    const std::string updater = "\"" + join_path(root, "varnoke-updater.exe") + "\"";
    const std::vector<RegistryValue> expected = {
        {"DisplayName", std::string("Varnoke")},
        {"DisplayVersion", std::string("1.2.0")},
        {"Publisher", std::string("Maker")},
        {"DisplayIcon", program + ",0"},
        {"InstallLocation", root},
        {"EstimatedSize", uint32_t{3}},  // 2,049 bytes, rounded up to whole KiB
        {"UninstallString", updater + " --uninstall"},
        {"QuietUninstallString", updater + " --uninstall --quiet"},
        {"NoModify", uint32_t{1}},
        {"NoRepair", uint32_t{1}},
    };
    EXPECT_EQ(uninstall_values(root, "1.2.0", "Maker", 2049), expected);
}
