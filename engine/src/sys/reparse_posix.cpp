/*
 * Gives name_is_link and HeldFolder their Linux form with lstat and open. A held folder is an
 * O_DIRECTORY descriptor opened with O_NOFOLLOW, so a link as the last part of the path is
 * refused.
 */
#include "sys/reparse.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fmt/format.h>

#include "sys/error_text.h"

bool name_is_link(const std::string& path) {
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode);
}

void HeldFolder::close() {
    if (handle_ != -1) ::close(static_cast<int>(handle_));
    handle_ = -1;
}

Result<HeldFolder> HeldFolder::hold(const std::string& folder) {
    const int fd = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
        const auto code = static_cast<uint32_t>(errno);
        // A link refused with O_DIRECTORY reads as "not a folder".
        struct stat st {};
        // A link can fail with either ELOOP or ENOTDIR, so lstat confirms that it is a link before
        // the link message is chosen; any other case reports errno as it is.
        if ((code == ELOOP || code == ENOTDIR) && ::lstat(folder.c_str(), &st) == 0 && S_ISLNK(st.st_mode))
            return Error{fmt::format("The folder {} is a link to another place.", folder), static_cast<uint32_t>(ELOOP)};
        return Error{fmt::format("Could not open the folder {}: {}", folder, system_error_text(code)), code};
    }
    HeldFolder held;
    held.handle_ = fd;
    return held;
}
