/*
 * Reads what a Windows name is without following it, taking its attributes and, for a reparse
 * point, the tag from FileAttributeTagInfo, and holds folders open at their own name. The tag is
 * preset to reparse_tag_symlink and kept when it cannot be read, so such a name counts as a link
 * and is refused by plain_file and HeldFolder::hold.
 */
#include "sys/reparse.h"

#include <fmt/format.h>

#include "sys/error_text.h"
#include "sys/win.h"

bool name_is_link(const std::string& path) {
    const DWORD attributes = GetFileAttributesW(to_wide(path).c_str());
    // The attribute check comes first and opens nothing: a name without the reparse flag, or one
    // whose attributes cannot be read, is no link.
    if (attributes == INVALID_FILE_ATTRIBUTES || !(attributes & FILE_ATTRIBUTE_REPARSE_POINT)) return false;
    // FILE_FLAG_OPEN_REPARSE_POINT opens the link itself rather than its target, and
    // BACKUP_SEMANTICS lets a folder or a junction open.
    const UniqueHandle name(CreateFileW(to_wide(path).c_str(), FILE_READ_ATTRIBUTES,
                                        FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                        FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
    FILE_ATTRIBUTE_TAG_INFO tag{attributes, reparse_tag_symlink};  // unreadable: counts as a link
    if (name) (void)GetFileInformationByHandleEx(name.get(), FileAttributeTagInfo, &tag, sizeof tag);
    return is_link_name(tag.FileAttributes, tag.ReparseTag);
}

NameReading handle_name_reading(void* handle) {
    BY_HANDLE_FILE_INFORMATION info{};
    if (!GetFileInformationByHandle(static_cast<HANDLE>(handle), &info))
        return NameReading{file_attribute_reparse_point, 1, reparse_tag_symlink};
    FILE_ATTRIBUTE_TAG_INFO tag{info.dwFileAttributes, reparse_tag_symlink};
    if ((info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) &&
        !GetFileInformationByHandleEx(static_cast<HANDLE>(handle), FileAttributeTagInfo, &tag, sizeof tag))
        tag.ReparseTag = reparse_tag_symlink;
    return NameReading{info.dwFileAttributes, info.nNumberOfLinks, tag.ReparseTag};
}

bool handle_names_plain_file(void* handle) { return plain_file(handle_name_reading(handle)); }

void HeldFolder::close() {
    if (handle_ != -1) CloseHandle(reinterpret_cast<HANDLE>(handle_));
    handle_ = -1;
}

Result<HeldFolder> HeldFolder::hold(const std::string& folder) {
    std::string name = folder.empty() ? "." : folder;
    if (name.back() == ':') name += '\\';  // "C:" alone names the drive's current folder
    // Listing rights, so that the sharing below binds: an open for attributes alone is not
    // checked against other handles' sharing, nor they against it.
    // READ_CONTROL: the folder's own security can be read through the hold.
    UniqueHandle handle(CreateFileW(to_wide(name).c_str(), FILE_LIST_DIRECTORY | FILE_READ_ATTRIBUTES | READ_CONTROL,
                                    FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                                    FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
    if (!handle) {
        const DWORD code = GetLastError();
        return Error{fmt::format("Could not open the folder {}: {}", folder, system_error_text(code)), code};
    }
    BY_HANDLE_FILE_INFORMATION info{};
    if (!GetFileInformationByHandle(handle.get(), &info)) {
        const DWORD code = GetLastError();
        return Error{fmt::format("Could not read the folder {}: {}", folder, system_error_text(code)), code};
    }
    // The tag only of a reparse point; one whose tag cannot be read counts as a link.
    FILE_ATTRIBUTE_TAG_INFO tag{info.dwFileAttributes, reparse_tag_symlink};
    if (info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT)
        (void)GetFileInformationByHandleEx(handle.get(), FileAttributeTagInfo, &tag, sizeof tag);
    // The link test comes before the folder test: a junction is a folder that also has the reparse
    // flag, so it is refused as a link.
    if (is_link_name(info.dwFileAttributes, tag.ReparseTag))
        return Error{fmt::format("The folder {} is a link to another place.", folder), ERROR_CANT_ACCESS_FILE};
    if (!(info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
        return Error{fmt::format("{} is not a folder.", folder), ERROR_DIRECTORY};
    HeldFolder held;
    // Ownership passes from the UniqueHandle to the HeldFolder; on each early return above, the
    // UniqueHandle closes the handle instead.
    held.handle_ = reinterpret_cast<intptr_t>(handle.release());
    return held;
}
