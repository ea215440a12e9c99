#pragma once
// Test helper: a link to a folder, as a user without privileges makes one.

#include <filesystem>
#include <string>

#include "scratch_folder.h"

#ifdef _WIN32
#include "sys/win.h"
// After windows.h:
#include <winioctl.h>
#endif

// A link to the folder target: a junction on Windows, which needs no privilege; a symbolic link
// on Linux. False where the system makes none: Wine 8 refuses FSCTL_SET_REPARSE_POINT with
// ERROR_NOT_SUPPORTED.
inline bool make_folder_link(const std::string& target, const std::string& link) {
#ifdef _WIN32
    // REPARSE_DATA_BUFFER's mount point form (ntifs.h, not in the user-mode headers).
    struct MountPointBuffer {
        DWORD tag;
        WORD data_length;
        WORD reserved;
        WORD substitute_offset;
        WORD substitute_length;
        WORD print_offset;
        WORD print_length;
        wchar_t names[1024];
    };
    if (!CreateDirectoryW(to_wide(link).c_str(), nullptr)) return false;
    const UniqueHandle folder(CreateFileW(to_wide(link).c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                                          FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
    const std::wstring substitute = L"\\??\\" + to_wide(target);
    const std::wstring print = to_wide(target);
    MountPointBuffer buffer{};
    buffer.tag = IO_REPARSE_TAG_MOUNT_POINT;
    buffer.substitute_length = static_cast<WORD>(substitute.size() * 2);
    buffer.print_offset = static_cast<WORD>(buffer.substitute_length + 2);
    buffer.print_length = static_cast<WORD>(print.size() * 2);
    std::copy(substitute.begin(), substitute.end(), buffer.names);
    std::copy(print.begin(), print.end(), buffer.names + substitute.size() + 1);
    buffer.data_length = static_cast<WORD>(8 + buffer.print_offset + buffer.print_length + 2);
    DWORD returned = 0;
    const bool made = folder && DeviceIoControl(folder.get(), FSCTL_SET_REPARSE_POINT, &buffer,
                                                8 + buffer.data_length, nullptr, 0, &returned, nullptr);
    if (!made) RemoveDirectoryW(to_wide(link).c_str());
    return made;
#else
    std::error_code error;
    std::filesystem::create_directory_symlink(fs_path(target), fs_path(link), error);
    return !error;
#endif
}
