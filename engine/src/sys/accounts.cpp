/*
 * Answers two questions about accounts and file ownership: whether an account's groups cover a
 * RunAs's primary and extra groups, and whether anyone other than the user and root owns or may
 * write an entry along a path.
 */
#include "sys/accounts.h"

#include <algorithm>

bool groups_given(const RunAs& run_as, const std::vector<uint32_t>& account) {
    const auto given = [&](uint32_t group) {
        return std::find(account.begin(), account.end(), group) != account.end();
    };
    return given(run_as.gid) && std::all_of(run_as.groups.begin(), run_as.groups.end(), given);
}

OthersOnWay others_on_way(const std::vector<OwnerReading>& way, size_t close, uint32_t user, uint32_t user_group) {
    constexpr uint32_t group_write = 0020;
    constexpr uint32_t world_write = 0002;
    constexpr uint32_t sticky = 01000;
    OthersOnWay others;
    for (size_t at = 0; at < way.size(); ++at) {
        const OwnerReading& entry = way[at];
        // Only the first owner that is neither the user nor root (0) is kept.
        if (!others.owner && entry.owner != user && entry.owner != 0) others.owner = entry.owner;
        const bool writable = (entry.mode & world_write) ||
                              ((entry.mode & group_write) && (entry.group != user_group || entry.access_list));
        // A sticky entry at index close or later, such as mode 01777, does not count as writable
        // by others; before close any writable entry does.
        if (writable && (at < close || !(entry.mode & sticky))) others.may_write = true;
    }
    return others;
}
