/*
 * Lists a folder's entries with opendir and readdir, skipping "." and "..", and marks each name
 * whose bytes are not valid UTF-8. list_folder and list_folder_names both run list_entries and
 * differ only in whether sizes are wanted. A stat call per entry is made only when sizes are asked
 * for, or when the entry type is neither a regular file nor a folder.
 */
#include "sys/folder_list.h"

#include <dirent.h>
#include <errno.h>
#include <sys/stat.h>

#include <fmt/format.h>

#include "base/text.h"
#include "sys/env.h"

namespace {

Error listing_error(const std::string& folder) {
    return Error{fmt::format("Could not list the folder {}.", folder), static_cast<uint32_t>(errno)};
}

Result<std::vector<FolderEntry>> list_entries(const std::string& folder, bool with_sizes) {
    DIR* dir = ::opendir(folder.c_str());
    if (!dir) return listing_error(folder);
    std::vector<FolderEntry> entries;
    while (const dirent* item = ::readdir(dir)) {
        const std::string_view name = item->d_name;
        if (name == "." || name == "..") continue;
        FolderEntry entry;
        entry.name = std::string(name);
        entry.valid_name = is_valid_utf8(name);
        // A link, or a file system that does not say, needs the look-up to tell a folder.
        if (!with_sizes && (item->d_type == DT_REG || item->d_type == DT_DIR)) {
            entry.is_folder = item->d_type == DT_DIR;
        } else {
            struct stat st {};
            // stat follows links, so a link to a folder counts as a folder. A failed stat leaves
            // the entry as a non-folder with size 0.
            if (::stat(join_path(folder, name).c_str(), &st) == 0) {
                entry.is_folder = S_ISDIR(st.st_mode);
                if (with_sizes) entry.size = st.st_size > 0 ? static_cast<uint64_t>(st.st_size) : 0;
            }
        }
        entries.push_back(std::move(entry));
    }
    ::closedir(dir);
    return entries;
}

}  // namespace

Result<std::vector<FolderEntry>> list_folder(const std::string& folder) { return list_entries(folder, true); }

Result<std::vector<FolderEntry>> list_folder_names(const std::string& folder) { return list_entries(folder, false); }
