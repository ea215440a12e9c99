// The /proc text parsers: plain logic, built in both trees so they are tested natively.
#include "sys/procfs.h"

#include <algorithm>
#include <charconv>
#include <iterator>

std::optional<ProcStat> parse_proc_stat(std::string_view text) {
    // The name runs from the first '(' to the last ')', so the comm "a) b" in "7 (a) b) S 1 ..."
    // stays whole, and parsing resumes after the real closing parenthesis.
    const size_t open = text.find('(');
    const size_t close = text.rfind(')');
    if (open == std::string_view::npos || close == std::string_view::npos || close < open) return std::nullopt;
    ProcStat s;
    s.comm = std::string(text.substr(open + 1, close - open - 1));
    const std::string_view pid = text.substr(0, text.find(' '));
    // A pid that is not all digits is kept as 0 instead of failing the line.
    if (std::from_chars(pid.data(), pid.data() + pid.size(), s.pid).ptr != pid.data() + pid.size()) s.pid = 0;

    // Fields from the state on (field 3 of proc(5)), split on blanks; the last one read is 24.
    constexpr size_t last_field = 24;
    // Room for fields 3 to 24, 22 of them; fields[i] holds field i + 3.
    std::string_view fields[last_field - 2];
    size_t count = 0;
    const auto blank = [](char c) { return c == ' ' || c == '\n'; };
    const char* at = text.data() + close + 1;
    const char* const end = text.data() + text.size();
    while (count < std::size(fields)) {
        while (at < end && blank(*at)) ++at;
        if (at == end) break;
        const char* const start = at;
        while (at < end && !blank(*at)) ++at;
        fields[count++] = std::string_view(start, static_cast<size_t>(at - start));
    }
    // Accepts leading digits and ignores whatever trails them in the field.
    auto number = [&](size_t field, auto& out) {
        const std::string_view f = fields[field - 3];
        return std::from_chars(f.data(), f.data() + f.size(), out).ec == std::errc();
    };
    constexpr size_t required = 20;  // up to the start time
    // Field 22, the start time, is fields[19], so 20 fields must be present; the state must be a
    // single character.
    if (count < required || fields[0].size() != 1) return std::nullopt;
    s.state = fields[0][0];
    int64_t nice = 0;
    if (!number(4, s.parent_pid) || !number(9, s.flags) || !number(10, s.minor_faults) ||
        !number(12, s.major_faults) || !number(14, s.utime) || !number(15, s.stime) || !number(19, nice) ||
        !number(20, s.threads) || !number(22, s.start_ticks)) {
        return std::nullopt;
    }
    // The memory fields are read only when all 22 fields were found; a shorter line leaves them 0,
    // which proc_memory_holds treats as telling nothing.
    if (count == std::size(fields) && (!number(23, s.virtual_bytes) || !number(24, s.resident_pages)))
        return std::nullopt;
    s.nice = static_cast<int32_t>(nice);
    return s;
}

uint32_t login_session_id(std::string_view sessionid_text) {
    const size_t end = sessionid_text.find_first_of(" \n");
    const std::string_view digits = sessionid_text.substr(0, end);
    uint32_t id = 0;
    const auto [at, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), id);
    // Only a blank or newline may follow the digits: "12\n" gives 12, while "12x" or empty text
    // gives 0.
    if (ec != std::errc() || at != digits.data() + digits.size() || id == UINT32_MAX) return 0;
    return id;
}

ProcActivity proc_activity(std::optional<uint64_t> run_ns, const ProcStat& stat) {
    return {run_ns, stat.minor_faults + stat.major_faults, stat.virtual_bytes, stat.resident_pages, stat.threads,
            stat.state};
}

bool proc_idle_since(const ProcActivity& previous, std::optional<uint64_t> run_ns_now) {
    // A missing clock reading on either pass counts as activity, so the process is read again.
    return previous.run_ns && run_ns_now && *previous.run_ns == *run_ns_now && previous.state != 'R';
}

bool proc_memory_holds(const ProcActivity& previous, const ProcActivity& now) {
    if (previous.virtual_bytes == 0 || now.virtual_bytes == 0) return false;
    return previous.faults == now.faults && previous.virtual_bytes == now.virtual_bytes &&
           previous.resident_pages == now.resident_pages;
}

ProcRecheck proc_recheck(uint64_t known_start_ticks, std::string_view known_comm, const ProcStat& now) {
    // A new start time means a reused pid, so everything is read again even when comm matches.
    if (now.start_ticks != known_start_ticks) return ProcRecheck::everything;
    return now.comm == known_comm ? ProcRecheck::nothing : ProcRecheck::name;
}

bool is_kernel_thread(const ProcStat& stat) {
    constexpr uint32_t kernel_thread_flag = 0x00200000;  // PF_KTHREAD
    return (stat.flags & kernel_thread_flag) != 0;
}

// Only pid 1 maps to 0; a parent of 0 stays 0.
uint32_t windows_parent_pid(uint32_t linux_parent_pid) { return linux_parent_pid == 1 ? 0 : linux_parent_pid; }

std::optional<uint64_t> statm_anonymous_bytes(std::string_view statm_text, uint64_t page_bytes) {
    // "size resident shared text lib data dirty", in pages.
    uint64_t pages[3] = {};
    const char* at = statm_text.data();
    const char* const end = at + statm_text.size();
    // Only the first three numbers are read, and only spaces are skipped between them, so a
    // newline before the third fails the read.
    for (uint64_t& value : pages) {
        while (at < end && *at == ' ') ++at;
        const auto [next, error] = std::from_chars(at, end, value);
        if (error != std::errc()) return std::nullopt;
        at = next;
    }
    const uint64_t resident = pages[1], shared = pages[2];
    // Shared above resident gives 0 instead of wrapping; for "1000 300 120 ..." and 4096-byte
    // pages, (300 - 120) * 4096 = 737280.
    return resident >= shared ? (resident - shared) * page_bytes : 0;
}

namespace {

// The numbers of the status line "<key>:", in order; none when there is no such line or it holds
// anything but numbers.
std::optional<std::vector<uint32_t>> status_numbers(std::string_view text, std::string_view key) {
    size_t line = 0;
    while (line < text.size()) {
        const size_t end = std::min(text.find('\n', line), text.size());
        std::string_view l = text.substr(line, end - line);
        // The key must start the line with the colon right after it, so "Uid" does not match a
        // longer key that begins with it.
        if (l.size() > key.size() && l.substr(0, key.size()) == key && l[key.size()] == ':') {
            l.remove_prefix(key.size() + 1);
            std::vector<uint32_t> numbers;
            for (;;) {
                const size_t first = l.find_first_not_of(" \t");
                // Numbers end at the line's end: "Groups:" with nothing after gives an empty list,
                // and "Uid:\t1000\t1001" gives {1000, 1001}.
                if (first == std::string_view::npos) return numbers;
                l.remove_prefix(first);
                const size_t length = std::min(l.find_first_of(" \t"), l.size());
                uint32_t number = 0;
                const auto [ptr, ec] = std::from_chars(l.data(), l.data() + length, number);
                // Any token that is not wholly a number rejects the whole line.
                if (ec != std::errc() || ptr != l.data() + length) return std::nullopt;
                numbers.push_back(number);
                l.remove_prefix(length);
            }
        }
        line = end + 1;
    }
    return std::nullopt;
}

}  // namespace

std::optional<RunAs> proc_run_as(std::string_view status) {
    const auto uids = status_numbers(status, "Uid");
    const auto gids = status_numbers(status, "Gid");
    auto groups = status_numbers(status, "Groups");
    // Uid and Gid need at least one number, and the first is kept; Groups may be empty but must be
    // present.
    if (!uids || uids->empty() || !gids || gids->empty() || !groups) return std::nullopt;
    return RunAs{uids->front(), gids->front(), std::move(*groups)};
}

std::optional<uint64_t> proc_field(std::string_view text, std::string_view key) {
    size_t line = 0;
    while (line < text.size()) {
        const size_t end = std::min(text.find('\n', line), text.size());
        const std::string_view l = text.substr(line, end - line);
        // A colon or blank must follow the key, so "Vm" never matches "VmRSS:".
        if (l.size() > key.size() && l.substr(0, key.size()) == key &&
            (l[key.size()] == ':' || l[key.size()] == ' ')) {
            std::string_view value = l.substr(key.size());
            const size_t digits = value.find_first_not_of(": \t");
            if (digits == std::string_view::npos) return std::nullopt;
            value.remove_prefix(digits);
            uint64_t out = 0;
            // Digits are read up to the first other character: "VmRSS:\t  5120 kB" gives 5120.
            if (std::from_chars(value.data(), value.data() + value.size(), out).ec != std::errc()) return std::nullopt;
            return out;
        }
        line = end + 1;
    }
    return std::nullopt;
}

int32_t base_priority_from_nice(int32_t nice) {
    // By nice: -10 and below gives 13, -9 to -1 gives 10, 0 gives 8, 1 to 9 gives 6, and 10 and
    // above gives 4. For example, nice 5 gives 6.
    if (nice <= -10) return 13;
    if (nice < 0) return 10;
    if (nice == 0) return 8;
    if (nice < 10) return 6;
    return 4;
}

std::optional<std::string> exe_link_path(std::string_view link_target) {
    constexpr std::string_view deleted = " (deleted)";
    if (link_target.ends_with(deleted)) {
        link_target.remove_suffix(deleted.size());
        // Only a deleted memory file yields none; "/memfd:x" without the suffix is returned as it
        // stands.
        if (link_target.starts_with("/memfd:")) return std::nullopt;
    }
    // Empty text, including a target that was only " (deleted)", gives none.
    if (link_target.empty()) return std::nullopt;
    return std::string(link_target);
}

namespace {
constexpr size_t comm_cut = 15;
constexpr std::string_view memory_file_comm = "memfd:";
}  // namespace

bool comm_is_partial(std::string_view comm) {
    // A comm of exactly 15 bytes is treated as possibly cut even when the name really is that
    // long.
    return comm.size() == comm_cut || comm.starts_with(memory_file_comm);
}

std::vector<std::string> proc_cmdline_arguments(std::string_view cmdline) {
    std::vector<std::string> args;
    size_t start = 0;
    while (start < cmdline.size()) {
        const size_t end = std::min(cmdline.find('\0', start), cmdline.size());
        args.emplace_back(cmdline.substr(start, end - start));
        start = end + 1;
    }
    while (!args.empty() && args.back().empty()) args.pop_back();
    return args;
}

std::optional<std::string> proc_image_name(std::string_view comm, const std::optional<std::string>& exe_path,
                                           std::string_view cmdline) {
    // With no '/', rfind gives npos, and npos + 1 wraps to 0, so the whole text is the name.
    const auto file_name = [](std::string_view path) { return path.substr(path.rfind('/') + 1); };
    if (exe_path) {
        const std::string_view name = file_name(*exe_path);
        // A path ending in '/' gives an empty name and falls through to the comm rules.
        if (!name.empty()) return std::string(name);
    }
    const bool memory_file = comm.starts_with(memory_file_comm);
    if (comm_is_partial(comm)) {
        // The first word ends at a blank or a NUL, whichever comes first.
        const std::string_view first_word = cmdline.substr(0, cmdline.find_first_of(std::string_view(" \0", 2)));
        const std::string_view name = file_name(first_word);
        // For comm "very-long-progr" and cmdline "/opt/very-long-program\0-x\0", the name
        // "very-long-program" begins with comm and is returned; a memory file's comm skips that
        // prefix check.
        if (!name.empty() && (memory_file || name.starts_with(comm))) return std::string(name);
    }
    if (memory_file) return std::nullopt;
    return std::string(comm);
}
