#include "sys/accounts.h"

#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include "sys/env.h"

namespace {

// The account entry of a user, read into buffer; null when there is none.
passwd* account_entry(uint32_t uid, passwd& entry, std::vector<char>& buffer) {
    passwd* found = nullptr;
    buffer.resize(16384);
    if (getpwuid_r(uid, &entry, buffer.data(), buffer.size(), &found) != 0 || !found || !found->pw_name)
        return nullptr;
    return found;
}

}  // namespace

std::optional<std::string> account_name(uint32_t uid) {
    passwd entry{};
    std::vector<char> buffer;
    const passwd* found = account_entry(uid, entry, buffer);
    if (!found) return std::nullopt;
    return std::string(found->pw_name);
}

std::optional<std::vector<uint32_t>> account_groups(uint32_t uid) {
    passwd entry{};
    std::vector<char> buffer;
    const passwd* found = account_entry(uid, entry, buffer);
    if (!found) return std::nullopt;
    std::vector<gid_t> groups(64);
    for (;;) {
        int count = static_cast<int>(groups.size());
        const int got = getgrouplist(found->pw_name, found->pw_gid, groups.data(), &count);
        if (got >= 0) {
            groups.resize(static_cast<size_t>(count));
            break;
        }
        // Too few places: count says how many it needs.
        if (count <= static_cast<int>(groups.size())) return std::nullopt;
        groups.resize(static_cast<size_t>(count));
    }
    return std::vector<uint32_t>(groups.begin(), groups.end());
}

std::optional<std::vector<OwnerReading>> read_way_owners(const std::string& path) {
    std::vector<OwnerReading> way;
    std::string at = full_path(path);
    for (;;) {
        struct stat info {};
        if (lstat(at.c_str(), &info) != 0) return std::nullopt;
        // A link's own mode means nothing: it is never written through.
        const uint32_t mode = S_ISLNK(info.st_mode) ? 0 : static_cast<uint32_t>(info.st_mode & 07777);
        // The system keeps an access list apart only where it gives more than the mode.
        const bool access_list =
            !S_ISLNK(info.st_mode) && lgetxattr(at.c_str(), "system.posix_acl_access", nullptr, 0) > 0;
        way.push_back({static_cast<uint32_t>(info.st_uid), static_cast<uint32_t>(info.st_gid), mode, access_list});
        if (at == "/" || at.empty()) break;
        const std::string above = parent_folder(at);
        at = above.empty() ? "/" : above;
    }
    return way;
}

uint32_t own_group_id() { return static_cast<uint32_t>(getegid()); }
