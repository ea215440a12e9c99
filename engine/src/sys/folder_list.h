#pragma once
// Listing a folder's entries, with or without their sizes.

#include <cstdint>
#include <string>
#include <vector>

#include "base/result.h"

// One entry of a folder listing.
struct FolderEntry {
    std::string name;        // UTF-8; see valid_name
    bool valid_name = true;  // false when the name is not valid Unicode (it is then not usable)
    bool is_folder = false;
    uint64_t size = 0;       // as the listing reports it
};

// The entries of a folder ("." and ".." left out), in the order the system lists them.
Result<std::vector<FolderEntry>> list_folder(const std::string& folder);
// The same with every size left 0, for callers that need only names and kinds: cheaper where
// sizes cost a call per entry.
Result<std::vector<FolderEntry>> list_folder_names(const std::string& folder);
