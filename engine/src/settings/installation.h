#pragma once
// The per-user installation that the setup makes and the uninstaller removes: where it lives,
// the package the setup carries, what a setup run does over what is there, and the entry in
// Windows' list of installed apps. Plain records and rules; installer.h acts on them.
//
// The layout is the one installed_root recognises: "<root>\varnoke-updater.exe" beside the
// program in "<root>\current\varnoke.exe", downloaded packages in "<root>\packages".

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "base/result.h"

inline constexpr std::string_view installed_program_name = "varnoke.exe";
inline constexpr std::string_view installed_updater_name = "varnoke-updater.exe";
inline constexpr std::string_view program_folder_name = "current";

// Where an installation's pieces go. Tests move every one of them to a scratch place.
struct InstallPlaces {
    std::string root;           // %LOCALAPPDATA%\Programs\Varnoke
    std::string shortcut;       // the Start menu's Programs folder, "Varnoke.lnk"
    std::string uninstall_key;  // under HKEY_CURRENT_USER
    std::string data_folder;    // %LOCALAPPDATA%\Varnoke: the user's, never removed
    bool operator==(const InstallPlaces&) const = default;
};
// The places for a user whose local application data and Start menu Programs folders are these.
InstallPlaces user_install_places(std::string_view local_app_data, std::string_view start_menu_programs);
std::string installed_program(const std::string& root);
std::string installed_updater(const std::string& root);

// ---- The package the setup carries ----
//
// The programs are appended to the setup program before it is signed (so its signature covers
// them), followed by an index in text:
//   varnoke-setup 1
//   version <version>
//   file <name> <offset in the setup file> <size> <SHA-256>      (one line per file)
// and a last line of fixed length, "varnoke-setup-index <index length, 10 digits>\n". A signed
// setup has its signature after that (and up to 7 NUL bytes of padding before the signature).

struct PayloadFile {
    std::string name;  // a plain file name
    uint64_t offset = 0;
    uint64_t size = 0;
    std::string sha256;  // 64 lower-case hex digits
    bool operator==(const PayloadFile&) const = default;
};
struct SetupPayload {
    std::string version;
    std::vector<PayloadFile> files;
    bool operator==(const SetupPayload&) const = default;
};

// Where a program file's own bytes end: the start of its signature (the PE certificate table)
// when it has one, else the file's end. None when the bytes are not a PE file.
std::optional<uint64_t> signed_data_end(std::string_view image);

// The index of the package a setup file carries. Fails with a sentence when the file carries
// none, or the index is malformed, names a file twice, or places a file outside the bytes before
// the index. The files' bytes are not checked here (payload_file_bytes does).
Result<SetupPayload> parse_setup_payload(std::string_view image);

// The bytes of one listed file, once their size and SHA-256 match the index.
Result<std::string_view> payload_file_bytes(std::string_view image, const PayloadFile& file);

// ---- What a setup run does ----

enum class SetupAction : uint8_t {
    Install,  // nothing there: a new installation (the install hook)
    Update,   // an older version: put this one in its place (the obsolete and updated hooks)
    Repair,   // this version (or one whose version cannot be read): write it again (the install hook)
    Newer,    // a newer version is installed: leave it alone
};
// From whether the program file is there, the version the registration names and the one the
// program file's version resource carries: a program file newer than the setup's version is
// never replaced, whatever the registration (which the user's programs can write) says.
SetupAction setup_action(bool program_present, const std::optional<std::string>& registered_version,
                         const std::optional<std::string>& program_version,
                         std::string_view setup_version);

// The hook the new program runs once it is in place: the install hook only for a new
// installation; an update and a repair keep the user's choices ("--hook-updated").
std::string_view setup_hook(SetupAction action);

// Why the installation cannot take the new files, checked before the running copy is closed:
// the volume has less room free than the files need (none when it could not be read).
std::optional<std::string> install_room_refusal(std::optional<uint64_t> free_bytes, uint64_t needed,
                                                const std::string& root);

// ---- What the setup and the uninstaller say ----

// A refusal with the reason Windows gave for it: the sentence, Windows' words for the code and
// the code ("... Access is denied. (error 5)"); the sentence alone for code 0.
std::string refusal_text(std::string_view sentence, uint32_t code, std::string_view reason);

// ---- The entry in Windows' list of installed apps ----

struct RegistryValue {
    std::string name;
    std::variant<std::string, uint32_t> value;  // REG_SZ or REG_DWORD
    bool operator==(const RegistryValue&) const = default;
};
// The uninstall key's values: display name, version, publisher, icon, install location, size
// (EstimatedSize in KiB, rounded up), the uninstall commands (the updater with "--uninstall", and
// "--quiet" for the silent one) and no Modify or Repair buttons.
std::vector<RegistryValue> uninstall_values(const std::string& root, std::string_view version,
                                            std::string_view publisher, uint64_t size_bytes);

// What the uninstaller says once it is done: the data folder stays, and where it is. When the
// copy that removes the updater and the root could not start (its refusal given), they are
// left, and the message says so.
std::string uninstalled_message(const std::string& data_folder, const std::string& root = {},
                                const std::optional<std::string>& rest_refused = std::nullopt);

// What the uninstaller says when a file of the program could not be removed (its refusal
// given): what is left, and that the entry in the list of apps stays for another try.
std::string uninstall_failed_message(const std::string& root, std::string_view refused);
