#include "sys/process_control.h"

#include "base/text.h"
#include "base/wide.h"

#include <vector>

StartEnvironment start_environment(std::optional<bool> same_account) {
    return same_account.value_or(false) ? StartEnvironment::Ours : StartEnvironment::ShellAccount;
}

std::optional<std::string> current_folder_text(std::span<const std::byte> bytes) {
    if (bytes.empty() || bytes.size() % 2 != 0) return std::nullopt;
    std::u16string units(bytes.size() / 2, u'\0');
    for (size_t i = 0; i < units.size(); ++i) {
        units[i] = static_cast<char16_t>(std::to_integer<uint16_t>(bytes[2 * i]) |
                                         std::to_integer<uint16_t>(bytes[2 * i + 1]) << 8);
    }
    // A path never holds a NUL: such bytes are a folder not yet written (a process still
    // starting) or not a folder at all.
    if (units.find(u'\0') != std::u16string::npos) return std::nullopt;
    std::string folder = utf16_to_utf8(units);
    while (!folder.empty() && folder.back() == '\\') folder.pop_back();
    if (folder.size() == 2 && folder[1] == ':') folder += '\\';  // a drive root stays a root
    if (folder.empty()) return std::nullopt;
    return folder;
}

std::optional<std::string> read_current_folder(const MemoryReader& read, uint64_t peb_address,
                                               const PebLayout& layout) {
    // Pointers are little-endian of the layout's width; the upper bytes stay 0 for 32-bit ones.
    uint64_t parameters = 0;
    uint16_t length = 0;
    uint64_t buffer = 0;
    if (peb_address == 0 || !read(peb_address + layout.parameters_at, &parameters, layout.pointer_bytes) ||
        parameters == 0 || !read(parameters + layout.folder_length_at, &length, sizeof length) || length == 0 ||
        !read(parameters + layout.folder_buffer_at, &buffer, layout.pointer_bytes) || buffer == 0)
        return std::nullopt;
    std::vector<std::byte> bytes(length);
    if (!read(buffer, bytes.data(), bytes.size())) return std::nullopt;
    return current_folder_text(bytes);
}

uint64_t cpu_list_mask(std::string_view text) {
    while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) text.remove_suffix(1);
    uint64_t mask = 0;
    while (!text.empty()) {
        const size_t comma = text.find(',');
        const std::string_view item = text.substr(0, comma);
        text = comma == std::string_view::npos ? std::string_view() : text.substr(comma + 1);
        const size_t dash = item.find('-');
        const auto first = parse_whole_number<uint32_t>(item.substr(0, dash));
        const auto last =
            dash == std::string_view::npos ? first : parse_whole_number<uint32_t>(item.substr(dash + 1));
        if (!first || !last || *last < *first) return 0;
        for (uint32_t cpu = *first; cpu <= *last && cpu < 64; ++cpu) mask |= uint64_t{1} << cpu;
    }
    return mask;
}

std::optional<AffinityMasks> affinity_from_cpu_lists(std::string_view allowed, std::string_view online) {
    const uint64_t system = cpu_list_mask(online);
    if (system == 0) return std::nullopt;
    return AffinityMasks{cpu_list_mask(allowed), system};
}

int32_t nice_for_priority_class(uint32_t priority_class) {
    switch (priority_class) {
        case idle_priority_class: return 19;
        case below_normal_priority_class: return 5;
        case above_normal_priority_class: return -5;
        case high_priority_class: return -10;
        case realtime_priority_class: return -20;
        default: return 0;
    }
}

uint32_t priority_class_for_nice(int32_t nice) {
    if (nice >= 10) return idle_priority_class;
    if (nice > 0) return below_normal_priority_class;
    if (nice == 0) return normal_priority_class;
    if (nice > -10) return above_normal_priority_class;
    return high_priority_class;
}

bool lowered_nice_goes_back(const NiceReadings& readings, int32_t lowered) {
    const int64_t back = nice_for_priority_class(priority_class_for_nice(readings.nice));
    if (back >= lowered || readings.may_set_any) return true;
    // The kernel's ceiling: a nice value down to 20 minus the limit.
    return readings.nice_limit >= static_cast<uint64_t>(20 - back);
}

Result<uint32_t> helper_start(bool elevated, bool shell_found,
                              const std::function<Result<uint32_t>(bool as_user)>& start) {
    if (!elevated) return start(false);
    constexpr std::string_view refused = "Varnoke runs as administrator and Windows could not start the updater "
                                         "with your own rights, so it was not started as you.";
    if (!shell_found) return Error{std::string(refused), 0};
    Result<uint32_t> started = start(true);
    if (!started) return Error{std::string(refused), started.error().code};
    return started;
}

RefusedWait refused_wait(uint32_t error) {
    constexpr uint32_t access_denied = 5;
    constexpr uint32_t invalid_parameter = 87;
    if (error == invalid_parameter) return RefusedWait::Ended;
    if (error == access_denied) return RefusedWait::Running;
    return RefusedWait::Failed;
}
