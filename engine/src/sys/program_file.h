#pragma once
// A program file as Windows knows it apart from its path: which file it is (so that another file
// put at the same path later is told apart), and the file held open while it is started, with
// what the user's own lower rights could change of it.

#include <cstdint>
#include <optional>
#include <string>

#include "sys/process_facts.h"

// What tells one file from another put at its path: the volume, the file's id on it, its size
// and its last write (file time). Linux: the device, the inode, the size and the last write.
struct FileIdentity {
    uint64_t volume = 0;
    uint64_t id_high = 0;
    uint64_t id_low = 0;
    uint64_t size = 0;
    uint64_t written = 0;
    bool operator==(const FileIdentity&) const = default;
};

// The identity of the file or folder at path, following links as starting it would; none when
// it cannot be read.
std::optional<FileIdentity> read_file_identity(const std::string& path);

// The identity of the file a running process's program was mapped from, as it is now, under
// whatever name it has now (a running program's file can be renamed and another put at its
// path); none when it cannot be read. The handle needs PROCESS_QUERY_INFORMATION and
// PROCESS_VM_READ on Windows.
std::optional<FileIdentity> running_image_identity(const ProcessHandle& process);

// The program file noted at an end: the file at its path, only where it is the one that runs.
std::optional<FileIdentity> ended_program_file(const std::optional<FileIdentity>& running,
                                               const std::optional<FileIdentity>& at_path);

// The path of the file or folder at path as the system reaches it: every link and junction on
// its way followed, "." and ".." gone, short (8.3) names long and each name spelt as its folder
// holds it (Windows' final path of it opened, without "\\?\"); none when it cannot be opened.
std::optional<std::string> real_path(const std::string& path);

// Whether two readings are of one file or folder, whichever paths reached it: its size and last
// write may differ between them.
bool same_identity(const FileIdentity& a, const FileIdentity& b);

// The file held, as read through the handle that holds it.
struct HeldProgramReading {
    FileIdentity identity;
    std::string final_path;  // the path of the held file itself, with no link in it
    // The user's own lower rights (user_identity_token's) may write the file or change its
    // security, or add, delete or rename files in its folder (a library beside a program is
    // loaded by it), or own either. True when Windows cannot tell; false without lower rights.
    // Linux: another user than ours and root may change the file, its folder or a folder above
    // (sys/accounts.h).
    bool user_may_change = true;
    bool operator==(const HeldProgramReading&) const = default;
};

// A program file held open for reading without write or delete sharing: while held nobody may
// change, rename or replace it, nor rename a folder above it, and Windows can still start it.
class HeldProgramFile {
public:
    HeldProgramFile() = default;
    HeldProgramFile(HeldProgramFile&& other) noexcept;
    HeldProgramFile& operator=(HeldProgramFile&& other) noexcept;
    HeldProgramFile(const HeldProgramFile&) = delete;
    HeldProgramFile& operator=(const HeldProgramFile&) = delete;
    ~HeldProgramFile() { close(); }

    // None when the file cannot be opened so (missing, or open for writing elsewhere) or read.
    static std::optional<HeldProgramFile> hold(const std::string& path);

    const HeldProgramReading& reading() const { return reading_; }
    void close();

private:
    intptr_t handle_ = -1;  // a HANDLE on Windows, a descriptor elsewhere
    HeldProgramReading reading_;
};

// ---- Plain rules over what was read (both trees) ----

// Windows' rights that change a file or what a folder holds.
constexpr uint32_t right_write_data = 0x0002;      // FILE_WRITE_DATA, FILE_ADD_FILE on a folder
constexpr uint32_t right_append_data = 0x0004;     // FILE_APPEND_DATA, FILE_ADD_SUBDIRECTORY
constexpr uint32_t right_delete_child = 0x0040;    // FILE_DELETE_CHILD
constexpr uint32_t right_write_dac = 0x00040000;   // WRITE_DAC
constexpr uint32_t right_write_owner = 0x00080000;  // WRITE_OWNER

// What the user's own lower rights get to a file or folder: the rights granted, and whether
// they own it (an owner may always change its security, whatever it says now).
struct UserAccess {
    uint32_t granted = 0;
    bool owned = false;
};

// Whether that access to the program file and to its folder (none: Windows could not tell) lets
// them change what starts: write the file or its security, or add, delete or rename files in the
// folder or change its security, or own either.
bool user_may_change_program(std::optional<UserAccess> file, std::optional<UserAccess> folder);
