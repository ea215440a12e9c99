/*
 * Parses what either platform reads: an ELF header's machine value and the text of /proc/PID/maps
 * turned into loaded files. It also sorts loaded files by their lowercase names and words the
 * message shown when Windows refuses a listing.
 */
#include "sys/process_deep.h"

#include <fmt/format.h>

#include <algorithm>
#include <charconv>
#include <map>

#include "base/text.h"
#include "base/unicode.h"

std::optional<uint16_t> elf_machine(std::span<const std::byte> header) {
    // e_ident: 0x7F 'E' 'L' 'F', class, data (1 little-endian, 2 big-endian); e_machine at 18.
    if (header.size() < 20) return std::nullopt;
    auto byte = [&](size_t i) { return std::to_integer<uint8_t>(header[i]); };
    if (byte(0) != 0x7F || byte(1) != 'E' || byte(2) != 'L' || byte(3) != 'F') return std::nullopt;
    uint16_t machine = 0;
    // Byte 5 gives the byte order, and e_machine at bytes 18–19 is read in it. For example,
    // little-endian bytes 62 and 0 give 62, which returns machine_x64.
    if (byte(5) == 1)
        machine = static_cast<uint16_t>(byte(18) | byte(19) << 8);
    else if (byte(5) == 2)
        machine = static_cast<uint16_t>(byte(18) << 8 | byte(19));
    else
        return std::nullopt;
    switch (machine) {
        case 3: return machine_x86;
        case 40: return machine_arm;
        case 62: return machine_x64;
        case 183: return machine_arm64;
        default: return std::nullopt;
    }
}

namespace {

// At most 16 digits, so the value always fits 64 bits. Any trailing character or prefix such as
// "0x" is rejected.
std::optional<uint64_t> parse_hex(std::string_view text) {
    if (text.empty() || text.size() > 16) return std::nullopt;
    uint64_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value, 16);
    if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return value;
}

}  // namespace

std::vector<LoadedModule> parse_module_maps(std::string_view maps) {
    struct Span {
        uint64_t low = UINT64_MAX;
        uint64_t high = 0;
    };
    // One span per path, widened by each of its mappings. For example, 0x1000-0x2000 and
    // 0x5000-0x6000 of one file give base 0x1000 and size 0x5000.
    std::map<std::string, Span, std::less<>> spans;
    while (!maps.empty()) {
        const size_t end = maps.find('\n');
        std::string_view line = maps.substr(0, end);
        maps = end == std::string_view::npos ? std::string_view() : maps.substr(end + 1);
        // "start-end perms offset dev inode path"; the path starts after the fifth field.
        const std::vector<std::string_view> fields = split_white_space(line);
        // Only fields that begin with '/' are files, so anonymous and bracketed mappings are
        // skipped.
        if (fields.size() < 6 || !fields[5].starts_with('/')) continue;
        const size_t dash = fields[0].find('-');
        if (dash == std::string_view::npos) continue;
        const auto low = parse_hex(fields[0].substr(0, dash));
        const auto high = parse_hex(fields[0].substr(dash + 1));
        if (!low || !high || *high < *low) continue;
        // The path runs to the end of the line and may hold spaces.
        // Keyed by the shown text, so two byte forms that read the same give one file.
        const std::string path =
            valid_utf8(trim_white_space(line.substr(static_cast<size_t>(fields[5].data() - line.data()))));
        // After 4,096 distinct paths new files are dropped, while mappings of files already seen
        // still widen their spans.
        if (spans.size() >= 4096 && !spans.contains(path)) continue;
        Span& span = spans[path];
        span.low = std::min(span.low, *low);
        span.high = std::max(span.high, *high);
    }
    std::vector<LoadedModule> modules;
    for (const auto& [path, span] : spans) {
        LoadedModule m;
        m.path = path;
        const size_t slash = m.path.rfind('/');
        // The path always starts with '/', so the name is the text after the last slash.
        m.name = m.path.substr(slash + 1);
        m.base = span.low;
        m.size = static_cast<uint32_t>(std::min<uint64_t>(span.high - span.low, UINT32_MAX));
        modules.push_back(std::move(m));
    }
    sort_modules(modules);
    return modules;
}

void sort_modules(std::vector<LoadedModule>& modules) {
    // The sort is stable, so files with equal names keep the path order that the map gave them.
    std::stable_sort(modules.begin(), modules.end(), [](const LoadedModule& a, const LoadedModule& b) {
        return unicode_lower(a.name) < unicode_lower(b.name);
    });
}

std::string handles_denied_text(std::string_view what, bool elevated) {
    if (elevated) return fmt::format("Windows does not show {} for this process, even to an administrator.", what);
    return fmt::format("Windows shows {} only for your own programs. Run Varnoke as administrator to see the rest.", what);
}
