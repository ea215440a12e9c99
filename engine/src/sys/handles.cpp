/*
 * Reads the raw buffers Windows returns for handle snapshots, object type tables and object names,
 * and turns registry names and final paths into display text. Each read is bounded by the buffer's
 * size, so a short or inconsistent buffer yields fewer entries or empty text. Names in the type
 * and name buffers are absolute addresses, which base turns into offsets.
 */
#include "sys/handles.h"

#include <fmt/format.h>

#include <algorithm>
#include <cstring>

#include "base/bytes.h"
#include "base/unicode.h"
#include "base/wide.h"

namespace {

// The text of a UNICODE_STRING whose bytes must lie inside the buffer at `base`.
std::string string_inside(std::span<const std::byte> buffer, uint64_t base, uint16_t length, uint64_t address) {
    // Rejects a zero length, an address before base, and text running past the end: with a 32-byte
    // buffer, an address of base+16 and length 20, only 16 bytes remain, so the result is empty.
    if (length == 0 || address < base || address - base > buffer.size() || length > buffer.size() - (address - base))
        return "";
    // An odd length drops its last byte.
    std::u16string units(length / 2, u'\0');
    std::memcpy(units.data(), buffer.data() + (address - base), units.size() * 2);
    return utf16_to_utf8(units);
}

}  // namespace

std::vector<HandleEntry> parse_handle_snapshot(std::span<const std::byte> valid) {
    std::vector<HandleEntry> entries;
    if (valid.size() < 16) return entries;
    // The count is capped by the whole 40-byte entries present: 100 bytes hold (100−16)/40 = 2
    // entries, even if the header claims 10.
    const size_t count = static_cast<size_t>(std::min<uint64_t>(read_at<uint64_t>(valid, 0), (valid.size() - 16) / 40));
    entries.reserve(count);
    for (size_t i = 0; i < count; ++i) {
        const size_t at = 16 + i * 40;
        // The handle is at +0, the access mask at +24 and the type index at +28.
        entries.push_back({read_at<uint64_t>(valid, at), read_at<uint32_t>(valid, at + 24), read_at<uint32_t>(valid, at + 28)});
    }
    return entries;
}

std::map<uint8_t, std::string> parse_type_table(std::span<const std::byte> buffer, uint64_t base) {
    std::map<uint8_t, std::string> types;
    if (buffer.size() < 4) return types;
    const uint32_t count = std::min<uint32_t>(read_at<uint32_t>(buffer, 0), 256);
    size_t at = 8;
    for (uint32_t i = 0; i < count; ++i) {
        // Stops at the first entry whose 104-byte header does not fit in the buffer.
        if (at > buffer.size() || buffer.size() - at < 104) break;
        const auto length = read_at<uint16_t>(buffer, at);
        const auto maximum = read_at<uint16_t>(buffer, at + 2);
        const auto address = read_at<uint64_t>(buffer, at + 8);
        const auto index = read_at<uint8_t>(buffer, at + 90);
        types[index] = string_inside(buffer, base, length, address);
        // The next entry follows the name buffer, rounded up to 8 bytes: a maximum of 22 moves the
        // position 104+24 = 128 bytes on.
        at += 104 + (size_t{maximum} + 7) / 8 * 8;
    }
    return types;
}

std::string parse_object_name(std::span<const std::byte> buffer, uint64_t base) {
    if (buffer.size() < 16) return "";
    return string_inside(buffer, base, read_at<uint16_t>(buffer, 0), read_at<uint64_t>(buffer, 8));
}

std::string handle_type_text(const std::map<uint8_t, std::string>& types, uint32_t index) {
    // Only the low byte selects the type: index 0x125 looks up 0x25, and if that is missing the
    // text is "Type 293".
    const auto found = types.find(static_cast<uint8_t>(index & 0xff));
    return found != types.end() ? found->second : fmt::format("Type {}", index);
}

bool is_skipped_file_access(uint32_t access) {
    return access == 0x00100000 || access == 0x00120189 || access == 0x0012019F || access == 0x001A019F;
}

std::string key_name_text(std::string_view name) {
    const std::pair<std::string_view, std::string_view> prefixes[] = {
        {"\\REGISTRY\\MACHINE", "HKLM"}, {"\\REGISTRY\\USER", "HKU"}, {"\\REGISTRY\\A", "App hive"}};
    for (const auto& [prefix, short_name] : prefixes) {
        if (ascii_istarts_with(name, prefix)) return std::string(short_name) + std::string(name.substr(prefix.size()));
    }
    return std::string(name);
}

std::string final_path_text(std::string_view path) {
    if (path.starts_with("\\\\?\\UNC\\")) return "\\\\" + std::string(path.substr(8));
    if (path.starts_with("\\\\?\\")) return std::string(path.substr(4));
    return std::string(path);
}

size_t grown_handle_buffer(size_t current, size_t returned) {
    if (current >= size_t{64} << 20) return 0;
    // With current 4096 and returned 10000: max(10000, 8192) = 10000, already a multiple of 8,
    // plus 4096 gives 14096.
    return (std::max(returned, current * 2) + 7) / 8 * 8 + 4096;
}
