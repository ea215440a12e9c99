#pragma once
// What a name is, read without following it (its attributes, links and reparse tag): links and
// junctions by their reparse tag, plain files; and folders held open at their own name.
//
// Only a name surrogate (a symbolic link, a junction, WSL's links) makes a name stand for
// another place; other reparse points (cloud placeholders, deduplicated or compressed files,
// app execution aliases) are the file or folder itself.

#include <cstdint>
#include <string>

#include "base/result.h"

// Windows' file attribute bits that tell what a name is (Linux readings are put in these terms).
constexpr uint32_t file_attribute_folder = 0x10;         // FILE_ATTRIBUTE_DIRECTORY
constexpr uint32_t file_attribute_device = 0x40;         // FILE_ATTRIBUTE_DEVICE: a pipe, socket or device
constexpr uint32_t file_attribute_reparse_point = 0x400;  // FILE_ATTRIBUTE_REPARSE_POINT: a link or junction

// What the file system reports of one name, links not followed: its attributes and how many
// names its file has (GetFileInformationByHandle's dwFileAttributes and nNumberOfLinks).
struct NameReading {
    uint32_t attributes = 0;
    uint32_t links = 1;
    uint32_t reparse_tag = 0;  // the reparse point's tag, when the attributes mark one
};
// Whether a name is a plain file that may be read or written: no link or junction (a reparse
// point that is a name surrogate; a cloud placeholder of a synced folder is the file itself), no
// folder or device, one name at most (none: replaced meanwhile).
bool plain_file(const NameReading& reading);

constexpr uint32_t reparse_tag_mount_point = 0xA0000003;  // IO_REPARSE_TAG_MOUNT_POINT: a junction
constexpr uint32_t reparse_tag_symlink = 0xA000000C;      // IO_REPARSE_TAG_SYMLINK

// IsReparseTagNameSurrogate: the tag's bit 29.
bool is_name_surrogate(uint32_t tag);

// Whether a name read without following it (its attributes and, for a reparse point, its tag)
// is a link or junction.
bool is_link_name(uint32_t attributes, uint32_t reparse_tag);

// Whether the name itself, not followed, is a link or junction (Linux: a symbolic link); false
// when nothing is there.
bool name_is_link(const std::string& path);

#ifdef _WIN32
// What the name an open handle (opened without following a reparse point) stands for reads as;
// one that Windows would not tell, or whose reparse tag cannot be read, reads as a link.
NameReading handle_name_reading(void* handle);
// Whether the name an open handle (a HANDLE, opened without following a reparse point) stands
// for is a plain file (plain_file), with the reparse point's tag read where there is one; false
// when Windows would not tell. A tag that cannot be read counts as a link's.
bool handle_names_plain_file(void* handle);
#endif

// A folder opened at its own name, refused when that name is a link or junction, and held so
// that it can be neither renamed nor removed until closed (Windows: no delete sharing; Linux,
// which has no such lock: merely open, and names inside are opened relative to it).
class HeldFolder {
public:
    HeldFolder() = default;
    HeldFolder(HeldFolder&& other) noexcept : handle_(other.handle_) { other.handle_ = -1; }
    HeldFolder& operator=(HeldFolder&& other) noexcept;
    HeldFolder(const HeldFolder&) = delete;
    HeldFolder& operator=(const HeldFolder&) = delete;
    ~HeldFolder() { close(); }

    static Result<HeldFolder> hold(const std::string& folder);

    intptr_t handle() const { return handle_; }  // a HANDLE on Windows, a descriptor elsewhere
    void close();

private:
    intptr_t handle_ = -1;
};
