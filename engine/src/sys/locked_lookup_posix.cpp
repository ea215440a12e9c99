// Linux stand-ins: /proc/<pid>/fd links name the files a process has open, /proc/<pid>/cwd its
// working folder. Within one lookup (cache_open_files) /proc is read once and its index serves
// every batch and per-file query; outside one, each query reads /proc afresh.
#include "sys/locked_lookup.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <unordered_map>

#include "base/text.h"
#include "sys/procfs.h"

namespace {

// Who has what open: path → pids in /proc order, each once.
struct OpenFiles {
    bool built = false;
    std::unordered_map<std::string, std::vector<uint32_t>> files;
    std::unordered_map<std::string, std::vector<uint32_t>> working_folders;
};
thread_local bool caching = false;
thread_local OpenFiles cache;

void add(std::vector<uint32_t>& pids, uint32_t pid) {
    if (std::find(pids.begin(), pids.end(), pid) == pids.end()) pids.push_back(pid);
}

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

OpenFiles read_open_files() {
    OpenFiles index;
    index.built = true;
    for_each_process([&](uint32_t pid, int fd) {
        for_each_open_file(fd, [&](const std::string& target) { add(index.files[target], pid); });
        if (auto cwd = read_proc_link(fd, "cwd")) add(index.working_folders[*cwd], pid);
    });
    return index;
}

const OpenFiles& open_files() {
    if (caching && cache.built) return cache;
    cache = read_open_files();
    return cache;
}

// The process as the process list names it, with its start time.
RmHolder holder_of(uint32_t pid) {
    RmHolder h;
    h.pid = pid;
    const int fd = open(("/proc/" + std::to_string(pid)).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return h;
    const auto stat_text = read_proc_file(fd, "stat");
    const auto stat = stat_text ? parse_proc_stat(*stat_text) : std::nullopt;
    if (stat) {
        const auto exe = read_proc_link(fd, "exe");
        const auto exe_path = exe ? exe_link_path(*exe) : std::nullopt;
        std::optional<std::string> cmdline;
        if (!exe_path && comm_is_partial(stat->comm)) cmdline = read_proc_file(fd, "cmdline");
        h.app_name = proc_image_name(stat->comm, exe_path, cmdline.value_or("")).value_or("");
        h.start_time = proc_start_file_time(stat->start_ticks);
    }
    close(fd);
    return h;
}

}  // namespace

void cache_open_files(bool on) {
    caching = on;
    cache = {};
}

std::optional<bool> path_is_folder(const std::string& path) {
    struct stat st {};
    if (stat(path.c_str(), &st) != 0) return std::nullopt;
    return S_ISDIR(st.st_mode);
}

void list_folder(const std::string& folder, const std::function<bool(const WalkEntry&)>& each) {
    DIR* dir = opendir(folder.c_str());
    if (!dir) return;
    while (const dirent* e = readdir(dir)) {
        WalkEntry entry;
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
    const OpenFiles& index = open_files();
    std::vector<uint32_t> pids;
    for (const std::string& path : paths) {
        const auto users = index.files.find(path);
        if (users == index.files.end()) continue;
        for (const uint32_t pid : users->second) add(pids, pid);
    }
    std::vector<RmHolder> holders;
    for (const uint32_t pid : pids) holders.push_back(holder_of(pid));
    return holders;
}

std::optional<std::vector<uint32_t>> pids_using_file(const std::string& path) {
    struct stat st {};
    if (stat(path.c_str(), &st) != 0) return std::nullopt;
    const OpenFiles& index = open_files();
    std::vector<uint32_t> pids;
    if (const auto users = index.files.find(path); users != index.files.end()) pids = users->second;
    if (S_ISDIR(st.st_mode)) {
        if (const auto users = index.working_folders.find(path); users != index.working_folders.end())
            for (const uint32_t pid : users->second) add(pids, pid);
    }
    return pids;
}
