#include "sys/trace.h"

#include "base/text.h"
#include "base/unicode.h"
#include "base/wide.h"
#include "sys/instance.h"
#include "sys/process_facts.h"

namespace {

constexpr std::string_view session_prefixes[] = {"Varnoke trace ", "Varnoke short trace "};

}  // namespace

size_t trace_properties_size(size_t name_units) {
    const size_t size = trace_properties_header + 1024 + 2 * (name_units + 1);
    return (size + 7) / 8 * 8;
}

std::string wide_string_at(std::span<const std::byte> buffer, uint64_t offset) {
    if (offset > buffer.size()) return {};
    std::u16string units;
    for (uint64_t at = offset; at + 2 <= buffer.size(); at += 2) {
        const auto unit = static_cast<char16_t>(std::to_integer<uint16_t>(buffer[at]) |
                                                std::to_integer<uint16_t>(buffer[at + 1]) << 8);
        if (unit == 0) break;
        units.push_back(unit);
    }
    return utf16_to_utf8(units);
}

std::optional<uint32_t> trace_session_pid(std::string_view name) {
    for (const std::string_view prefix : session_prefixes) {
        if (name.starts_with(prefix)) return parse_whole_number<uint32_t>(name.substr(prefix.size()));
    }
    return std::nullopt;
}

std::vector<std::string> stale_trace_sessions(const std::vector<std::string>& running, uint32_t own_pid,
                                              std::string_view own_file,
                                              const std::function<std::optional<std::string>(uint32_t)>& image_of) {
    std::vector<std::string> stale;
    for (const std::string& name : running) {
        const auto pid = trace_session_pid(name);
        if (!pid || *pid == own_pid) continue;
        if (!own_file.empty()) {
            const auto image = image_of(*pid);
            if (image && ascii_lower(*image).ends_with(own_file)) continue;
        }
        stale.push_back(name);
    }
    return stale;
}

void stop_stale_trace_sessions() {
    const TraceCalls calls = system_trace_calls();
    if (const auto running = running_trace_session_names()) {
        std::string own_file = ascii_lower(own_program_path());
        if (const size_t slash = own_file.find_last_of("\\/"); slash != std::string::npos) own_file.erase(0, slash + 1);
        const auto image_of = [](uint32_t pid) -> std::optional<std::string> {
            const ProcessHandle process = open_process_for_query(pid);
            return process ? process_image_path(process) : std::nullopt;
        };
        for (const std::string& name : stale_trace_sessions(*running, own_process_id(), own_file, image_of))
            calls.stop(name);
    }
    calls.stop("Varnoke trace");
    calls.stop("Varnoke short trace");
}
