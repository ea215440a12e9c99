// Linux stand-in: each descriptor under /proc/<pid>/fd is a "File" handle named by what it
// points at; access masks do not exist (0).
#include "sys/handles.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>

#include "base/text.h"
#include "sys/procfs.h"

// Rows come in ascending descriptor order, capped at limit, while total counts every descriptor
// and unnamed stays 0. Non-numeric entries such as "." are skipped by the number parse. Pipes show
// as "Pipe", character devices (fstatat follows the link) as "Console or device", and anything
// else as its link text, which is empty if it cannot be read.
std::optional<HandleList> read_open_handles(uint32_t pid, size_t limit) {
    const std::string folder = "/proc/" + std::to_string(pid) + "/fd";
    DIR* dir = opendir(folder.c_str());
    if (!dir) return std::nullopt;
    std::vector<uint64_t> fds;
    while (const dirent* e = readdir(dir)) {
        if (const auto fd = parse_whole_number<uint64_t>(e->d_name)) fds.push_back(*fd);
    }
    std::sort(fds.begin(), fds.end());
    HandleList list;
    list.total = fds.size();
    for (size_t i = 0; i < fds.size() && i < limit; ++i) {
        const std::string name = std::to_string(fds[i]);
        const std::string link = read_proc_link(dirfd(dir), name.c_str()).value_or("");
        struct stat st {};
        const bool device = fstatat(dirfd(dir), name.c_str(), &st, 0) == 0 && S_ISCHR(st.st_mode);
        std::string shown = link.starts_with("pipe:") ? "Pipe" : device ? "Console or device" : link;
        list.rows.push_back({"File", std::move(shown), fds[i], 0});
    }
    closedir(dir);
    return list;
}
