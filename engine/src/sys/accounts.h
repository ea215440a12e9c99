#pragma once
// Users and groups as the system's account entries (passwd, group) give them, and who besides a
// user may change what lies at a path: read on Linux; Windows keeps its accounts in tokens.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "sys/run_as.h"

// A user's name; none when no account entry has that id, and on Windows.
std::optional<std::string> account_name(uint32_t uid);

// The groups a user's account entries give it: its own group first, then every group that lists
// it; none when no account entry has that id, and on Windows.
std::optional<std::vector<uint32_t>> account_groups(uint32_t uid);

// Whether the group and each of the groups run_as holds are among those its user's account
// gives it (account_groups): a run-as noted elsewhere may name any group, the disk group among
// them, which is as good as root.
bool groups_given(const RunAs& run_as, const std::vector<uint32_t>& account);

// Who owns a file or folder and what its mode lets others do, as read without following a link.
struct OwnerReading {
    uint32_t owner = 0;
    uint32_t group = 0;
    uint32_t mode = 0;  // the permission bits, with the sticky bit (01000)
    // An access list beyond the mode: its group bits are the list's mask, which may let other
    // users and groups in.
    bool access_list = false;
    bool operator==(const OwnerReading&) const = default;
};

// Who besides a user may change what a path leads to.
struct OthersOnWay {
    std::optional<uint32_t> owner;  // another user than root who owns a file or folder on it
    bool may_write = false;         // another user may write where it matters
    bool operator==(const OthersOnWay&) const = default;
};

// Over the readings of a path, the file or folder itself first and then each folder above it:
// another owner than user and root of any of them; and whether others may write one of the first
// `close` readings (another user by the mode's world bits, or a group other than user_group or
// an access list by its group bits), or
// a folder above those without the sticky bit, which keeps others from renaming the names in it.
OthersOnWay others_on_way(const std::vector<OwnerReading>& way, size_t close, uint32_t user, uint32_t user_group);

// The readings of path and of each folder above it to the root, each without following a link
// (a link reads with mode 0); none when one cannot be read (a missing path among them), and on
// Windows.
std::optional<std::vector<OwnerReading>> read_way_owners(const std::string& path);

// This process's effective group (Linux); 0 on Windows.
uint32_t own_group_id();
