// Linux stand-ins: /proc/<pid>/fd links name the files a process has open, /proc/<pid>/cwd its
// working folder. The Restart Manager's stand-in reads /proc once per batch and keeps the
// index for that batch's per-file queries, which the lookup makes next on the same thread.
#include "sys/locked_lookup.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <unordered_map>
#include <unordered_set>

#include "base/text.h"
#include "sys/procfs.h"

namespace {

struct OpenFiles {
    std::unordered_set<std::string> batch;                         // the paths indexed
    std::unordered_map<std::string, std::vector<uint32_t>> users;  // path → pids, /proc order
};
thread_local OpenFiles batch_index;

// Calls f(pid, folder fd) for each process folder of /proc.
template <class F>
void for_each_process(F f) {
    DIR* proc = opendir("/proc");
    if (!proc) return;
    while (const dirent* e = readdir(proc)) {
        const auto pid = parse_whole_number<uint32_t>(e->d_name);
        if (!pid || *pid == 0) continue;
        const int fd = openat(dirfd(proc), e->d_name, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (fd < 0) continue;
        f(*pid, fd);
        close(fd);
    }
    closedir(proc);
}

// Calls f(target) for each open file link of a process.
template <class F>
void for_each_open_file(int process_fd, F f) {
    const int fd = openat(process_fd, "fd", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    DIR* dir = fdopendir(fd);
    if (!dir) {
        close(fd);
        return;
    }
    while (const dirent* e = readdir(dir)) {
        if (e->d_name[0] == '.') continue;
        if (auto target = read_proc_link(dirfd(dir), e->d_name)) f(*target);
    }
    closedir(dir);
}

RmHolder holder_of(uint32_t pid, int process_fd) {
    RmHolder h;
    h.pid = pid;
    const auto stat_text = read_proc_file(process_fd, "stat");
    const auto stat = stat_text ? parse_proc_stat(*stat_text) : std::nullopt;
    if (!stat) return h;
    const auto exe = read_proc_link(process_fd, "exe");
    const auto exe_path = exe ? exe_link_path(*exe) : std::nullopt;
    std::optional<std::string> cmdline;
    if (!exe_path && comm_is_partial(stat->comm)) cmdline = read_proc_file(process_fd, "cmdline");
    h.app_name = proc_image_name(stat->comm, exe_path, cmdline.value_or("")).value_or("");
    h.start_time = proc_start_file_time(stat->start_ticks);
    return h;
}

}  // namespace

std::optional<bool> path_is_folder(const std::string& path) {
    struct stat st {};
    if (stat(path.c_str(), &st) != 0) return std::nullopt;
    return S_ISDIR(st.st_mode);
}

void list_folder(const std::string& folder, const std::function<bool(const FolderEntry&)>& each) {
    DIR* dir = opendir(folder.c_str());
    if (!dir) return;
    while (const dirent* e = readdir(dir)) {
        FolderEntry entry;
        entry.name = e->d_name;
        struct stat st {};
        if (fstatat(dirfd(dir), e->d_name, &st, AT_SYMLINK_NOFOLLOW) == 0) {
            entry.is_folder = S_ISDIR(st.st_mode);
            entry.name_surrogate = S_ISLNK(st.st_mode);
        }
        if (!each(entry)) break;
    }
    closedir(dir);
}

std::optional<std::vector<RmHolder>> restart_manager_holders(std::span<const std::string> paths) {
    batch_index = {};
    batch_index.batch.insert(paths.begin(), paths.end());
    std::vector<RmHolder> holders;
    for_each_process([&](uint32_t pid, int fd) {
        bool holds = false;
        for_each_open_file(fd, [&](const std::string& target) {
            if (!batch_index.batch.contains(target)) return;
            auto& users = batch_index.users[target];
            if (std::find(users.begin(), users.end(), pid) == users.end()) users.push_back(pid);
            holds = true;
        });
        if (holds) holders.push_back(holder_of(pid, fd));
    });
    return holders;
}

std::optional<std::vector<uint32_t>> pids_using_file(const std::string& path) {
    struct stat st {};
    if (stat(path.c_str(), &st) != 0) return std::nullopt;
    if (!S_ISDIR(st.st_mode) && batch_index.batch.contains(path)) {
        const auto found = batch_index.users.find(path);
        return found == batch_index.users.end() ? std::vector<uint32_t>{} : found->second;
    }
    std::vector<uint32_t> pids;
    for_each_process([&](uint32_t pid, int fd) {
        bool uses = false;
        for_each_open_file(fd, [&](const std::string& target) { uses = uses || target == path; });
        if (S_ISDIR(st.st_mode) && read_proc_link(fd, "cwd") == path) uses = true;
        if (uses) pids.push_back(pid);
    });
    return pids;
}
