#pragma once
// Whether this program runs with administrator rights, and starting programs through Windows'
// permission prompt.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "sys/desktop_user.h"
#include "sys/reparse.h"

// The process token's elevation; false when the token cannot be read. Linux: effective uid 0.
bool is_elevated();

// How this process holds administrator rights: not at all; with the user at the desktop holding
// lower rights than ours (Split: the user's own rights, whose programs may have asked for the
// permission prompt, are checked apart from ours); or whole, with no lower rights to keep apart.
enum class AdminKind : uint8_t { None, Split, Whole };

// The kind: None when not elevated, Whole with Ours, else Split.
AdminKind admin_kind_of_source(bool elevated, UserRightsSource source);

// This process's kind, over what its token and the desktop shell's read now.
AdminKind admin_kind();

// Whether the user's own lower rights (user_rights_source's token) may make files in the folder,
// or in the nearest folder above it that exists. True without lower rights (AdminKind other than
// Split); false when Windows cannot tell. Linux: true.
bool user_may_write_folder(const std::string& folder);

// The same for a key under HKEY_CURRENT_USER: setting values and making keys in it.
bool user_may_write_user_key(const std::string& key);

// What a copy reads, at the moment it writes, of a place its command line or environment named:
// the folder and any file at the name, each opened without following a link, and what the
// user's own rights may do there by each one's own security (always, without a split token).
struct PlaceReading {
    bool folder_link = false;
    bool user_may_add = false;        // a file to the folder
    std::optional<NameReading> file;  // the file at the name; none when there is none
    bool file_in_folder = false;      // its final path is the folder's followed by its name
    bool user_may_write = false;      // that file
};
enum class PlaceVerdict : uint8_t { Use, Link, BeyondUser };
// A link, a file of several names or one reached elsewhere is Link; an existing file is judged by
// its own security, else the folder by its own.
PlaceVerdict place_verdict(const PlaceReading& reading);

#ifdef _WIN32
// Whether the user's own lower rights may add a file to the folder, or write the file, that an
// open handle (a HANDLE with READ_CONTROL) stands for, by its own security; true without a split
// token, false when Windows cannot tell.
enum class UserWrite : uint8_t { AddFile, WriteFile };
bool user_may_on_handle(void* handle, UserWrite what);
#endif

enum class AdminRestartResult : uint8_t { Started = 0, Declined = 1, Failed = 2 };

// Starts program with administrator rights through the permission prompt, with the arguments
// quoted so that Windows' parser reads them back; returns once it started or was refused,
// without waiting for it. Declined when the user said no. Linux: Failed.
AdminRestartResult start_elevated(const std::string& program, const std::vector<std::string>& arguments);

// This program's own file started that way with the arguments and "--asked-admin".
AdminRestartResult restart_as_admin(const std::vector<std::string>& arguments);

// A program run through the permission prompt and waited for.
struct ElevatedRun {
    enum class Kind : uint8_t { Ran, Declined, Failed };
    Kind kind = Kind::Failed;
    uint32_t error = 0;      // Failed: Windows' error code
    uint32_t exit_code = 0;  // Ran: the program's exit code (0 when Windows would not tell it)
};

// Runs the file with administrator rights and the arguments (quoted as start_elevated does) in
// its own folder (owner_window owns the prompt; may be null) and waits, without a time limit,
// until it ended. An elevated program starts the file directly, with no verb looked up and no
// prompt. Linux: Failed with ERROR_NOT_SUPPORTED.
ElevatedRun run_elevated_and_wait(const std::string& file, const std::vector<std::string>& arguments,
                                  void* owner_window);
