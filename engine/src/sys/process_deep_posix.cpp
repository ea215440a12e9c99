// The Linux stand-in reads /proc: the owner's user name, whether it runs as root, the working
// folder, the machine from the program file's ELF header, the cores and the priority class; the loaded files are the
// file-backed mappings. What Linux has no equal of stays absent or not known.
#include "sys/process_deep.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>

#include "sys/process_control.h"
#include "sys/procfs.h"

namespace {

// The 4,096-byte buffer holds the entry's strings. An entry too large for it makes getpwuid_r
// fail, and the name is then absent.
std::optional<std::string> user_name(uid_t uid) {
    std::array<char, 4096> buffer{};
    passwd entry{};
    passwd* found = nullptr;
    if (getpwuid_r(uid, &entry, buffer.data(), buffer.size(), &found) != 0 || !found || !found->pw_name)
        return std::nullopt;
    return std::string(found->pw_name);
}

// The ELF header is read through "exe" under the process's /proc directory. A short read still
// goes to elf_machine, which refuses fewer than 20 bytes.
std::optional<uint16_t> program_machine(int dir_fd) {
    const int fd = openat(dir_fd, "exe", O_RDONLY | O_CLOEXEC);
    if (fd < 0) return std::nullopt;
    std::array<std::byte, 64> header{};
    const ssize_t got = read(fd, header.data(), header.size());
    close(fd);
    if (got <= 0) return std::nullopt;
    return elf_machine(std::span<const std::byte>(header.data(), static_cast<size_t>(got)));
}

}  // namespace

// On this platform the handle's native value is the /proc/PID directory's descriptor, so the owner
// is taken from that directory's uid. Elevation is set only when "status" can be read. The first
// value of the machine pair is 0, meaning native.
ProcessDeepDetails read_process_deep_details(uint32_t pid) {
    ProcessDeepDetails d;
    const CheckedProcess process = open_process_checked(pid, 0, process_query_limited_information | process_vm_read);
    if (!process) return d;
    const int fd = static_cast<int>(process.handle.native());
    struct stat info {};
    if (fstat(fd, &info) == 0) d.user = user_name(info.st_uid);
    if (read_proc_file(fd, "status")) d.elevated = process_is_elevated(process.handle) ? 1 : 0;
    d.folder = read_process_parameters(process.handle);
    if (const auto machine = program_machine(fd)) d.machine = std::pair<uint16_t, uint16_t>{0, *machine};
    if (const auto masks = read_affinity(process.handle); masks && masks->process != 0)
        d.affinity = std::pair<uint64_t, uint64_t>{masks->process, masks->system};
    if (const uint32_t cls = read_priority_class(process.handle); cls != 0) d.priority_class = cls;
    return d;
}

// A process that cannot be opened and a maps file that cannot be read both give the refusal
// message instead of an empty list.
ModuleListing list_loaded_modules(uint32_t pid, bool elevated) {
    ModuleListing listing;
    const CheckedProcess process = open_process_checked(pid, 0, process_query_limited_information | process_vm_read);
    const std::optional<std::string> maps =
        process ? read_proc_file(static_cast<int>(process.handle.native()), "maps") : std::nullopt;
    if (!maps) {
        listing.message = handles_denied_text("its loaded files", elevated);
        return listing;
    }
    listing.modules = parse_module_maps(*maps);
    return listing;
}

// Linux gives no thread start addresses or service tags here, so both maps are always empty.
std::map<uint32_t, uint64_t> thread_start_addresses(const std::vector<uint32_t>&) { return {}; }

std::map<uint32_t, std::string> thread_service_tags(uint32_t, const std::vector<uint32_t>&) { return {}; }
