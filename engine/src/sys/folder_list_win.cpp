/*
 * Lists a folder with FindFirstFileW and FindNextFileW on the pattern folder\*, converting each
 * UTF-16 name to UTF-8 and marking names with an unpaired surrogate as not valid. Sizes and folder
 * flags come from the find data itself, so list_folder_names just runs list_folder and zeroes the
 * sizes. The loop ends when FindNextFileW fails, and only ERROR_NO_MORE_FILES counts as a complete
 * listing.
 */
#include "sys/folder_list.h"

#include <fmt/format.h>

#include "sys/env.h"
#include "sys/win.h"

namespace {

Error listing_error(const std::string& folder) {
    return Error{fmt::format("Could not list the folder {}.", folder), GetLastError()};
}

// False when the UTF-16 name holds an unpaired surrogate.
bool valid_utf16(std::wstring_view name) {
    for (size_t i = 0; i < name.size(); ++i) {
        const wchar_t c = name[i];
        // A high surrogate must be followed by a low one: D83D DE00 passes, and the pair is
        // skipped as one unit, while a lone DC00 fails in the branch below.
        if (c >= 0xD800 && c <= 0xDBFF) {
            if (i + 1 >= name.size() || name[i + 1] < 0xDC00 || name[i + 1] > 0xDFFF) return false;
            ++i;
        } else if (c >= 0xDC00 && c <= 0xDFFF) {
            return false;
        }
    }
    return true;
}

}  // namespace

Result<std::vector<FolderEntry>> list_folder(const std::string& folder) {
    WIN32_FIND_DATAW data{};
    const std::wstring pattern = to_wide(join_path(folder, "*"));
    HANDLE find = FindFirstFileW(pattern.c_str(), &data);
    if (find == INVALID_HANDLE_VALUE) {
        // An empty folder still lists "." on Windows; a missing one fails here.
        if (GetLastError() == ERROR_FILE_NOT_FOUND) return std::vector<FolderEntry>{};
        return listing_error(folder);
    }
    std::vector<FolderEntry> entries;
    do {
        const std::wstring_view name = data.cFileName;
        if (name == L"." || name == L"..") continue;
        FolderEntry entry;
        entry.name = from_wide(name);
        entry.valid_name = valid_utf16(name);
        entry.is_folder = (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
        entry.size = (static_cast<uint64_t>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
        entries.push_back(std::move(entry));
        // Cleared so that no field of this entry carries over into the next.
        data = WIN32_FIND_DATAW{};
    } while (FindNextFileW(find, &data));
    // Read before FindClose, so that closing cannot overwrite the error that ended the loop.
    const DWORD ended = GetLastError();
    FindClose(find);
    if (ended != ERROR_NO_MORE_FILES) {
        SetLastError(ended);
        return listing_error(folder);
    }
    return entries;
}

Result<std::vector<FolderEntry>> list_folder_names(const std::string& folder) {
    // The listing gives sizes at no extra cost; they are dropped to keep both builds alike.
    Result<std::vector<FolderEntry>> entries = list_folder(folder);
    if (entries)
        for (FolderEntry& entry : *entries) entry.size = 0;
    return entries;
}
