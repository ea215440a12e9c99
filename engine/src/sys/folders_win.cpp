#include "sys/folders.h"

#include <algorithm>

#include <fmt/format.h>

#include <optional>
#include <vector>

#include "sys/env.h"
#include "sys/error_text.h"
#include "sys/files.h"
#include "sys/folder_list.h"
#include "sys/held_data_folder.h"
#include "sys/reparse.h"
#include "sys/win.h"
// After windows.h:
#include <sddl.h>

namespace {

Error last_error(std::string_view message) {
    const DWORD code = GetLastError();
    return Error{with_system_reason(message, code), code};
}

}  // namespace

Result<void> delete_file(const std::string& path) {
    if (in_linked_folder(path))
        return Error{fmt::format("Could not delete {}: its folder is a link.", path), ERROR_CANT_ACCESS_FILE};
    // Deleted through the handle that was checked (a link there is deleted itself, never followed).
    const UniqueHandle file(CreateFileW(to_wide(path).c_str(), DELETE | FILE_READ_ATTRIBUTES,
                                        FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                        FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
    if (!file) return last_error(fmt::format("Could not delete {}.", path));
    if (!opened_in_place(file.get(), path))
        return Error{fmt::format("Could not delete {}: its folder is a link.", path), ERROR_CANT_ACCESS_FILE};
    if (!delete_by_handle(file.get())) return last_error(fmt::format("Could not delete {}.", path));
    return {};
}

Result<void> remove_empty_folder(const std::string& folder) {
    if (!RemoveDirectoryW(to_wide(folder).c_str())) return last_error(fmt::format("Could not delete the folder {}.", folder));
    return {};
}

Result<void> append_creating(const std::string& path, std::string_view bytes, AppendTo to) {
    // Writing rights, not appending ones alone, so that a write that breaks off can be cut back;
    // the one writer of the file starts at the end it finds.
    // Never through a link, in the file's place or the folder's.
    const Error refused{fmt::format("Could not open {} to add to it: it or its folder is a link.", path),
                        ERROR_CANT_ACCESS_FILE};
    if (in_linked_folder(path)) return refused;
    const std::wstring wide = to_wide(path);
    // A new file is made with the right to delete it through its handle; an existing one is
    // opened without, so that a reader who does not share deleting does not stop the write.
    const auto open = [&](DWORD access, DWORD disposition) {
        return UniqueHandle(CreateFileW(wide.c_str(), GENERIC_WRITE | FILE_READ_ATTRIBUTES | access,
                                        FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, disposition,
                                        FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
    };
    UniqueHandle file;
    if (to != AppendTo::existing_file) file = open(DELETE, CREATE_NEW);
    const bool created = static_cast<bool>(file);
    if (!file && (to == AppendTo::existing_file ||
                  (to == AppendTo::any_file &&
                   (GetLastError() == ERROR_FILE_EXISTS || GetLastError() == ERROR_ALREADY_EXISTS))))
        file = open(0, OPEN_EXISTING);
    if (!file) return last_error(fmt::format("Could not open {} to add to it.", path));
    // A folder swapped for a link after the check put the file elsewhere: one made there goes.
    if (!opened_in_place(file.get(), path)) {
        if (created) delete_by_handle(file.get());
        return refused;
    }
    if (!created && !handle_names_plain_file(file.get())) return refused;
    LARGE_INTEGER size{};
    if (!SetFilePointerEx(file.get(), LARGE_INTEGER{}, &size, FILE_END))
        return last_error(fmt::format("Could not read {}.", path));
    // A write that breaks off (a full disk) is taken back whole: the file is cut to its old
    // length, or removed when this call made it.
    const auto undo = [&](Error error) {
        bool undone = SetFilePointerEx(file.get(), size, nullptr, FILE_BEGIN) && SetEndOfFile(file.get());
        if (created) undone = delete_by_handle(file.get());
        file.reset();
        if (!undone) error.message += " Part of the bytes may have stayed in it.";
        return error;
    };
    while (!bytes.empty()) {
        const DWORD chunk = static_cast<DWORD>(disk_room_for(std::min<size_t>(bytes.size(), 1u << 30)));
        DWORD written = 0;
        if (chunk != 0 && !WriteFile(file.get(), bytes.data(), chunk, &written, nullptr))
            return undo(last_error(fmt::format("Could not add to {}.", path)));
        if (written == 0)
            return undo(Error{fmt::format("Could not add to {}: the disk took nothing.", path), ERROR_DISK_FULL});
        bytes.remove_prefix(written);
    }
    return {};
}

Result<void> remove_folder_tree(const std::string& folder) {
    const std::wstring wide = to_wide(folder);
    const DWORD attributes = GetFileAttributesW(wide.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) {
        const DWORD code = GetLastError();
        if (code == ERROR_FILE_NOT_FOUND || code == ERROR_PATH_NOT_FOUND) return {};
        return Error{fmt::format("Could not read {}.", folder), code};
    }
    if (attributes & FILE_ATTRIBUTE_READONLY) SetFileAttributesW(wide.c_str(), attributes & ~FILE_ATTRIBUTE_READONLY);
    const bool is_folder = (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
    // A junction or a folder link is a folder entry of its own: removing it leaves its target.
    if ((attributes & FILE_ATTRIBUTE_REPARSE_POINT) || !is_folder) {
        const BOOL removed = is_folder ? RemoveDirectoryW(wide.c_str()) : DeleteFileW(wide.c_str());
        if (!removed) return last_error(fmt::format("Could not delete {}.", folder));
        return {};
    }
    Result<std::vector<FolderEntry>> entries = list_folder(folder);
    if (!entries) return entries.error();
    std::optional<Error> first_failure;
    for (const FolderEntry& entry : *entries) {
        Result<void> removed = remove_folder_tree(join_path(folder, entry.name));
        if (!removed && !first_failure) first_failure = removed.error();
    }
    if (first_failure) return *first_failure;
    if (!RemoveDirectoryW(wide.c_str())) return last_error(fmt::format("Could not delete {}.", folder));
    return {};
}

std::optional<std::string> private_folder_security() {
    HANDLE token = nullptr;
    if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token)) return std::nullopt;
    const UniqueHandle owned_token(token);
    DWORD size = 0;
    GetTokenInformation(token, TokenUser, nullptr, 0, &size);
    std::vector<std::byte> user(size);
    if (size == 0 || !GetTokenInformation(token, TokenUser, user.data(), size, &size)) return std::nullopt;
    wchar_t* sid = nullptr;
    if (!ConvertSidToStringSidW(reinterpret_cast<TOKEN_USER*>(user.data())->User.Sid, &sid)) return std::nullopt;
    // Protected (nothing inherited from the parent), full access for the user, SYSTEM and the
    // Administrators group (an elevated program may run as another administrator), passed on to
    // files and folders inside.
    const std::string sddl = "D:P(A;OICI;FA;;;" + from_wide(sid) + ")(A;OICI;FA;;;SY)(A;OICI;FA;;;BA)";
    LocalFree(sid);
    return sddl;
}

namespace {

// A new folder with the security that sddl describes; fails when anything is at that path.
Result<void> create_folder_with_security(const std::string& folder, const std::optional<std::string>& sddl) {
    const std::string failed = fmt::format("Could not make the folder {}.", folder);
    if (!sddl) return last_error(failed);
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    if (!ConvertStringSecurityDescriptorToSecurityDescriptorW(to_wide(*sddl).c_str(), SDDL_REVISION_1, &descriptor,
                                                              nullptr))
        return last_error(failed);
    SECURITY_ATTRIBUTES attributes{sizeof attributes, descriptor, FALSE};
    const bool made = CreateDirectoryW(to_wide(folder).c_str(), &attributes) != FALSE;
    const DWORD error = GetLastError();
    LocalFree(descriptor);
    if (!made) return Error{failed, error};
    return {};
}

}  // namespace

Result<void> create_private_folder(const std::string& folder) {
    return create_folder_with_security(folder, private_folder_security());
}

Result<void> create_administrators_folder(const std::string& folder) {
    return create_folder_with_security(folder, std::string(administrators_folder_security));
}

Result<void> remove_file_and_folder(const std::string& folder, std::string_view name) {
    {
        Result<HeldFolder> held = HeldFolder::hold(folder);
        if (!held) {
            const uint32_t code = held.error().code;
            if (code == ERROR_FILE_NOT_FOUND || code == ERROR_PATH_NOT_FOUND) return {};
            return held.error();
        }
        const std::string file = join_path(folder, name);
        if (!DeleteFileW(to_wide(file).c_str()) && GetLastError() != ERROR_FILE_NOT_FOUND)
            return last_error(fmt::format("Could not delete {}.", file));
    }
    // Let go first: the hold shares no deleting. Only an empty folder is removed.
    if (!RemoveDirectoryW(to_wide(folder).c_str())) return last_error(fmt::format("Could not delete {}.", folder));
    return {};
}
