#include "settings/installation.h"

#include <gtest/gtest.h>

#include <cstring>

#include "sys/env.h"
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
    image += index_override.empty() ? setup_index_text(payload) : index_override;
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

TEST(SetupAction, FollowsWhatIsInstalled) {
    const struct {
        bool present;
        std::optional<std::string> registered;
        SetupAction action;
    } cases[] = {
        {false, std::nullopt, SetupAction::Install},
        {false, "1.3.0", SetupAction::Install},  // a registration left without its program
        {true, "1.1.9", SetupAction::Update},
        {true, "1.2", SetupAction::Repair},
        {true, "1.2.0", SetupAction::Repair},
        {true, "1.2.0-beta", SetupAction::Update},
        {true, "1.10.0", SetupAction::Newer},
        {true, std::nullopt, SetupAction::Repair},
        {true, "not a version!", SetupAction::Repair},
    };
    for (const auto& c : cases)
        EXPECT_EQ(setup_action(c.present, c.registered, "1.2.0"), c.action) << c.registered.value_or("(none)");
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
