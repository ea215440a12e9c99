#include "sys/program_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "sys/accounts.h"
#include "sys/env.h"

namespace {

FileIdentity identity_of(const struct stat& info) {
    const uint64_t written = static_cast<uint64_t>(info.st_mtim.tv_sec) * 1'000'000'000u +
                             static_cast<uint64_t>(info.st_mtim.tv_nsec);
    return {static_cast<uint64_t>(info.st_dev), 0, static_cast<uint64_t>(info.st_ino),
            static_cast<uint64_t>(info.st_size), written};
}

}  // namespace

std::optional<FileIdentity> read_file_identity(const std::string& path) {
    struct stat info {};
    if (stat(path.c_str(), &info) != 0) return std::nullopt;
    return identity_of(info);
}

std::optional<FileIdentity> running_image_identity(const ProcessHandle& process) {
    // The link in the process's folder of /proc leads to the file that runs, renamed or not.
    struct stat info {};
    if (fstatat(static_cast<int>(process.native()), "exe", &info, 0) != 0) return std::nullopt;
    return identity_of(info);
}

std::optional<std::string> real_path(const std::string& path) {
    char* resolved = ::realpath(path.c_str(), nullptr);
    if (!resolved) return std::nullopt;
    std::string text(resolved);
    std::free(resolved);
    return text;
}

void HeldProgramFile::close() {
    if (handle_ != -1) ::close(static_cast<int>(handle_));
    handle_ = -1;
}

// Linux has no share modes: the file is merely open. Another user than this program's and root
// may change it where they own, or may write, the file or its folder, or own a folder above it
// or may rename the names in one.
std::optional<HeldProgramFile> HeldProgramFile::hold(const std::string& path) {
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return std::nullopt;
    HeldProgramFile held;
    held.handle_ = fd;
    struct stat info {};
    char target[4096];
    const std::string link = "/proc/self/fd/" + std::to_string(fd);
    const ssize_t length = readlink(link.c_str(), target, sizeof target);
    if (fstat(fd, &info) != 0 || length <= 0 || static_cast<size_t>(length) >= sizeof target) return std::nullopt;
    const std::string final_path(target, static_cast<size_t>(length));
    bool others_may_change = true;
    const std::string folder = parent_folder(final_path);
    if (std::optional<std::vector<OwnerReading>> way = read_way_owners(folder.empty() ? "/" : folder)) {
        way->insert(way->begin(), {static_cast<uint32_t>(info.st_uid), static_cast<uint32_t>(info.st_gid),
                                  static_cast<uint32_t>(info.st_mode & 07777),
                                  fgetxattr(fd, "system.posix_acl_access", nullptr, 0) > 0});
        const OthersOnWay others = others_on_way(*way, 2, static_cast<uint32_t>(geteuid()), own_group_id());
        others_may_change = others.owner || others.may_write;
    }
    held.reading_ = {identity_of(info), final_path, others_may_change};
    return held;
}
