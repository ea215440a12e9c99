#include "sys/held_data_folder.h"
#include "sys/reparse.h"

#include <algorithm>
#include <mutex>
#include <vector>

#include <fmt/format.h>

#include "sys/elevation.h"
#include "sys/env.h"
#include "sys/error_text.h"
#include "sys/win.h"

namespace {

// The held data folder and the folders held under it.
struct HeldFolders {
    std::mutex lock;
    std::string path;        // as the program names it
    bool refused = false;    // it is a link: nothing goes under it
    std::vector<UniqueHandle> handles;  // the data folder's first, then those below it
};

HeldFolders& held_folders() {
    static HeldFolders folders;
    return folders;
}

// A held folder: its handle, and whether it is a link.
struct OpenedFolder {
    UniqueHandle handle;
    bool link = false;
};

// Opens the folder itself, never what a link there points at. Shared for reading and writing but
// not deleting, so that nobody renames it away while it is held; when another program already
// holds it with delete access, it is opened shared, and the checks by handle stand alone.
Result<OpenedFolder> open_folder_itself(const std::string& folder) {
    const std::wstring wide = to_wide(folder);
    // READ_CONTROL: the folder's own security can be read through the hold.
    constexpr DWORD access = FILE_LIST_DIRECTORY | FILE_READ_ATTRIBUTES | READ_CONTROL | SYNCHRONIZE;
    constexpr DWORD flags = FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT;
    OpenedFolder opened;
    opened.handle = UniqueHandle(
        CreateFileW(wide.c_str(), access, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, flags, nullptr));
    if (!opened.handle && GetLastError() == ERROR_SHARING_VIOLATION)
        opened.handle = UniqueHandle(CreateFileW(wide.c_str(), access,
                                                 FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                                 OPEN_EXISTING, flags, nullptr));
    if (!opened.handle) return Error{fmt::format("Could not open the folder {}.", folder), GetLastError()};
    FILE_ATTRIBUTE_TAG_INFO info{};
    if (!GetFileInformationByHandleEx(opened.handle.get(), FileAttributeTagInfo, &info, sizeof info))
        return Error{fmt::format("Could not read the folder {}.", folder), GetLastError()};
    opened.link = is_link_name(info.FileAttributes, info.ReparseTag);
    if (!opened.link && !(info.FileAttributes & FILE_ATTRIBUTE_DIRECTORY))
        return Error{fmt::format("Could not open the folder {}: a file has that name.", folder), ERROR_DIRECTORY};
    return opened;
}

// Whether a folder at path is a link; false when nothing is there.
bool folder_link_at(const std::string& path) {
    const UniqueHandle handle(CreateFileW(to_wide(path).c_str(), FILE_READ_ATTRIBUTES,
                                          FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                          OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT,
                                          nullptr));
    FILE_ATTRIBUTE_TAG_INFO info{};
    return handle && GetFileInformationByHandleEx(handle.get(), FileAttributeTagInfo, &info, sizeof info) &&
           is_link_name(info.FileAttributes, info.ReparseTag);
}

// The error of the folder making that just failed: its sentence, then the system's reason and code.
// A sentence that says the reason itself carries only the code.
template <class... Args>
Error making_error(fmt::format_string<Args...> text, Args&&... args) {
    const DWORD code = GetLastError();
    return Error{with_system_reason(fmt::format(text, std::forward<Args>(args)...), code), code};
}

bool is_folder(const std::wstring& path) {
    const DWORD attributes = GetFileAttributesW(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

}  // namespace

Result<void> hold_data_folder(const std::string& folder) {
    release_data_folder();
    // Made only where nothing is: create_folders leaves a link in the folder's place as it is.
    if (Result<void> made = create_folders(folder); !made) return made;
    Result<OpenedFolder> opened = open_folder_itself(folder);
    if (!opened) return opened.error();
    HeldFolders& held = held_folders();
    std::lock_guard hold(held.lock);
    held.path = folder;
    if (opened->link) {
        held.refused = true;
        return Error{linked_data_folder_sentence(folder), ERROR_CANT_ACCESS_FILE};
    }
    if (!final_path_of(opened->handle.get())) {
        held.path.clear();
        return Error{fmt::format("Could not read where the folder {} is.", folder), GetLastError()};
    }
    held.handles.push_back(std::move(opened->handle));
    return {};
}

Result<void> hold_data_subfolder(std::string_view name) {
    HeldFolders& held = held_folders();
    std::string folder;
    std::optional<std::string> final_path;
    {
        std::lock_guard hold(held.lock);
        if (held.handles.empty())
            return Error{fmt::format("Could not make the folder {}: the data folder is not held.", name),
                         ERROR_CANT_ACCESS_FILE};
        folder = join_path(held.path, name);
        final_path = final_path_of(held.handles.front().get());
    }
    // The held data folder cannot be renamed away meanwhile, so the folder is made in it.
    if (!CreateDirectoryW(to_wide(folder).c_str(), nullptr) && GetLastError() != ERROR_ALREADY_EXISTS)
        return Error{fmt::format("Could not make the folder {}.", folder), GetLastError()};
    Result<OpenedFolder> opened = open_folder_itself(folder);
    if (!opened) return opened.error();
    const std::optional<std::string> opened_at = final_path_of(opened->handle.get());
    if (opened->link || !opened_at || !final_path || !final_path_lies_at(*opened_at, *final_path, name))
        return Error{fmt::format("Could not use the folder {}: it is a link, and Varnoke does not go through one.",
                                 folder),
                     ERROR_CANT_ACCESS_FILE};
    std::lock_guard hold(held.lock);
    held.handles.push_back(std::move(opened->handle));
    return {};
}

void release_data_folder() {
    HeldFolders& held = held_folders();
    std::lock_guard hold(held.lock);
    held.handles.clear();
    held.path.clear();
    held.refused = false;
}

void refuse_data_folder(const std::string& folder) {
    release_data_folder();
    HeldFolders& held = held_folders();
    std::lock_guard hold(held.lock);
    held.path = folder;
    held.refused = true;
}

bool held_data_folder_user_may_add() {
    HeldFolders& held = held_folders();
    std::lock_guard hold(held.lock);
    return held.handles.empty() || user_may_on_handle(held.handles.front().get(), UserWrite::AddFile);
}

// An account is a SID: the data folder's rights are read as the user's reach instead
// (held_data_folder_user_may_add).
std::optional<uint32_t> folder_owner(const std::string&) { return std::nullopt; }

std::optional<uint32_t> held_data_folder_owner() { return std::nullopt; }

std::optional<std::string> held_data_folder_real_path() { return std::nullopt; }

bool held_data_folder_moved() {
    HeldFolders& held = held_folders();
    std::lock_guard hold(held.lock);
    if (held.handles.empty()) return false;
    // The same folder has the same volume and file index, whichever path reached it.
    const UniqueHandle named(CreateFileW(to_wide(held.path).c_str(), FILE_READ_ATTRIBUTES,
                                         FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                         FILE_FLAG_BACKUP_SEMANTICS, nullptr));
    BY_HANDLE_FILE_INFORMATION kept{}, now{};
    if (!GetFileInformationByHandle(held.handles.front().get(), &kept)) return false;
    return !named || !GetFileInformationByHandle(named.get(), &now) ||
           now.dwVolumeSerialNumber != kept.dwVolumeSerialNumber || now.nFileIndexHigh != kept.nFileIndexHigh ||
           now.nFileIndexLow != kept.nFileIndexLow;
}

bool under_linked_data_folder(const std::string& path) {
    HeldFolders& held = held_folders();
    std::lock_guard hold(held.lock);
    return held.refused && (path_below(path, held.path) || path == held.path);
}

bool link_below_data_folder(const std::string& path) {
    std::optional<std::string> rest;
    {
        HeldFolders& held = held_folders();
        std::lock_guard hold(held.lock);
        if (held.handles.empty()) return false;
        rest = path_below(path, held.path);
    }
    if (!rest) return false;
    // path itself, then each folder on the way up to the first below the held one.
    std::string at = path;
    for (auto names = 1 + std::count_if(rest->begin(), rest->end(), [](char c) { return c == '\\' || c == '/'; });
         names > 0; --names) {
        if (folder_link_at(at)) return true;
        at = parent_folder(at);
    }
    return false;
}

bool opened_in_place(void* handle, const std::string& path) {
    std::optional<std::string> rest, folder_final;
    {
        HeldFolders& held = held_folders();
        std::lock_guard hold(held.lock);
        if (held.handles.empty()) return true;
        rest = path_below(path, held.path);
        if (!rest) return true;
        // Where the held folder is now: its name may since lead elsewhere.
        folder_final = final_path_of(held.handles.front().get());
    }
    const std::optional<std::string> final_path = final_path_of(static_cast<HANDLE>(handle));
    return final_path && folder_final && final_path_lies_at(*final_path, *folder_final, *rest);
}

bool opened_in_folder(void* handle, void* folder_handle, std::string_view name) {
    const std::optional<std::string> folder_final = final_path_of(static_cast<HANDLE>(folder_handle));
    const std::optional<std::string> final_path = final_path_of(static_cast<HANDLE>(handle));
    return final_path && folder_final && final_path_lies_at(*final_path, *folder_final, name);
}

bool delete_by_handle(void* handle) {
    FILE_DISPOSITION_INFO disposition{};
    disposition.DeleteFile = TRUE;
    return SetFileInformationByHandle(static_cast<HANDLE>(handle), FileDispositionInfo, &disposition,
                                      sizeof disposition) != 0;
}

Result<void> create_folders(const std::string& folder) {
    if (under_linked_data_folder(folder)) {
        return Error{fmt::format("Could not make the folder {}: Varnoke keeps nothing in it this run.", folder),
                     ERROR_CANT_ACCESS_FILE};
    }
    if (link_below_data_folder(folder)) {
        return Error{fmt::format("Could not make the folder {}: it or a folder on its way is a link.", folder),
                     ERROR_CANT_ACCESS_FILE};
    }
    const std::wstring wide = to_wide(folder);
    if (folder.empty() || is_folder(wide)) return {};
    const std::string parent = parent_folder(folder);
    if (!parent.empty() && parent != folder) {
        Result<void> made = create_folders(parent);
        if (!made) return made;
    }
    if (!CreateDirectoryW(wide.c_str(), nullptr)) {
        if (GetLastError() != ERROR_ALREADY_EXISTS) return making_error("Could not make the folder {}.", folder);
    } else if (UniqueHandle made(CreateFileW(wide.c_str(), DELETE | FILE_READ_ATTRIBUTES,
                                             FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                             OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT,
                                             nullptr));
               made && !opened_in_place(made.get(), folder)) {
        // Made elsewhere, through a folder swapped for a link meanwhile: it goes again.
        delete_by_handle(made.get());
        return Error{fmt::format("Could not make the folder {}: a folder on its way is a link.", folder),
                     ERROR_CANT_ACCESS_FILE};
    }
    if (!is_folder(wide)) {
        return Error{fmt::format("Could not make the folder {}: a file has that name.", folder), ERROR_DIRECTORY};
    }
    return {};
}
