#include "sys/connections.h"

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <fstream>
#include <sstream>

#include "base/text.h"
#include "sys/procfs.h"

namespace {

// Socket inode → the first process found holding it.
std::unordered_map<uint64_t, uint32_t> socket_owners() {
    std::unordered_map<uint64_t, uint32_t> owners;
    DIR* proc = opendir("/proc");
    if (!proc) return owners;
    while (const dirent* e = readdir(proc)) {
        const auto pid = parse_whole_number<uint32_t>(e->d_name);
        if (!pid) continue;
        const int fd = openat(dirfd(proc), (std::string(e->d_name) + "/fd").c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (fd < 0) continue;
        DIR* fds = fdopendir(fd);
        if (!fds) {
            close(fd);
            continue;
        }
        while (const dirent* f = readdir(fds)) {
            const auto target = read_proc_link(dirfd(fds), f->d_name);
            if (!target || !target->starts_with("socket:[") || !target->ends_with("]")) continue;
            const auto inode = parse_whole_number<uint64_t>(std::string_view(*target).substr(8, target->size() - 9));
            if (inode) owners.emplace(*inode, *pid);
        }
        closedir(fds);
    }
    closedir(proc);
    return owners;
}

std::optional<std::string> read_text(const char* path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

}  // namespace

std::optional<ConnectionTable> list_connections() {
    const auto tcp4 = read_text("/proc/net/tcp");
    if (!tcp4) return std::nullopt;
    const auto owners = socket_owners();
    ConnectionTable table = parse_proc_net(*tcp4, MibTable::Tcp4, owners);
    const std::pair<const char*, MibTable> others[] = {
        {"/proc/net/tcp6", MibTable::Tcp6}, {"/proc/net/udp", MibTable::Udp4}, {"/proc/net/udp6", MibTable::Udp6}};
    for (const auto& [path, kind] : others) {
        if (const auto text = read_text(path)) {
            const auto rows = parse_proc_net(*text, kind, owners);
            table.insert(table.end(), rows.begin(), rows.end());
        }
    }
    return table;
}
