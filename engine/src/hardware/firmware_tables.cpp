/*
 * Extracts firmware facts from a raw SMBIOS table. parse_raw_smbios strips the 8-byte header and
 * hands the table to parse_smbios_structures. That function walks the table structure by
 * structure, gathers each one's formatted area and string set into a Structure, and passes types
 * up to 17 to use_structure. use_structure fills one FirmwareFacts with firmware, system, board,
 * processor-clock and memory facts, decoding memory devices through memory_stick.
 * firmware_date_text rewrites a month/day/year date.
 */
#include "hardware/firmware_tables.h"

#include <fmt/format.h>

#include "base/text.h"
#include "base/unicode.h"
#include "base/when_text.h"

namespace {

// Multi-byte fields are read little-endian from at onward; callers check the length first.
uint8_t byte_at(std::span<const std::byte> s, size_t at) { return static_cast<uint8_t>(s[at]); }
uint16_t u16_at(std::span<const std::byte> s, size_t at) {
    return static_cast<uint16_t>(byte_at(s, at) | (byte_at(s, at + 1) << 8));
}
uint32_t u32_at(std::span<const std::byte> s, size_t at) {
    return static_cast<uint32_t>(u16_at(s, at)) | (static_cast<uint32_t>(u16_at(s, at + 2)) << 16);
}

// One structure: its formatted area and its strings.
struct Structure {
    std::span<const std::byte> area;
    std::vector<std::string> strings;

    // The string a field names (1-based), trimmed; empty for 0 or a number beyond the set.
    std::string text(size_t field) const {
        // field is an offset into the formatted area whose byte holds a 1-based string number, so
        // a byte of 2 there picks strings[1]. An offset past the area also gives empty.
        if (field >= area.size()) return {};
        const uint8_t number = byte_at(area, field);
        if (number == 0 || number > strings.size()) return {};
        return std::string(trim_white_space(strings[number - 1]));
    }
};

std::optional<uint32_t> valid_clock(uint16_t mhz) {
    // Clocks from 1 to 19 999 MHz count; 0 and larger values give none.
    if (mhz >= 1 && mhz <= 19'999) return mhz;
    return std::nullopt;
}

std::string memory_kind(uint8_t type) {
    switch (type) {
        case 0x12: return "DDR";
        case 0x13: return "DDR2";
        case 0x18: return "DDR3";
        case 0x1A: return "DDR4";
        case 0x1B: return "LPDDR";
        case 0x1C: return "LPDDR2";
        case 0x1D: return "LPDDR3";
        case 0x1E: return "LPDDR4";
        case 0x22: return "DDR5";
        case 0x23: return "LPDDR5";
        default: return {};
    }
}

std::optional<MemoryStick> memory_stick(const Structure& s) {
    const auto& a = s.area;
    const size_t length = a.size();
    // For the size at 0x0C, 0 and 0xFFFF give no stick. 0x7FFF uses the 32-bit field at 0x1C in
    // megabytes, bit 15 set means kilobytes, and otherwise the value is megabytes. So 0x2000 is
    // 8192 MB (8 GiB), and 0x8400 is 1024 KB.
    const uint16_t size = u16_at(a, 0x0C);
    if (size == 0 || size == 0xFFFF) return std::nullopt;
    MemoryStick stick;
    if (size == 0x7FFF) {
        if (length < 32) return std::nullopt;
        stick.size_bytes = static_cast<uint64_t>(u32_at(a, 0x1C) & 0x7FFF'FFFF) << 20;
    } else if (size & 0x8000) {
        stick.size_bytes = static_cast<uint64_t>(size & 0x7FFF) << 10;
    } else {
        stick.size_bytes = static_cast<uint64_t>(size) << 20;
    }
    if (stick.size_bytes == 0) return std::nullopt;  // 0x8000 or an Extended Size of 0: no stick either
    // Each later field is read only when the area reaches it, so a shorter structure leaves it
    // unset. An offset of 0x10, for example, needs 17 bytes.
    if (length >= 17) stick.slot = s.text(0x10);
    if (length >= 18) stick.bank = s.text(0x11);
    if (length >= 19) stick.kind = memory_kind(byte_at(a, 0x12));
    if (length >= 23) {
        const uint16_t speed = u16_at(a, 0x15);
        // On 0xFFFF, the 32-bit field at 0x54 is used instead when the area reaches it; otherwise
        // the speed is 0.
        stick.speed_mts = speed != 0xFFFF ? speed : length >= 88 ? u32_at(a, 0x54) : 0;
    }
    if (length >= 24) stick.maker = s.text(0x17);
    if (length >= 27) stick.part_number = s.text(0x1A);
    if (length >= 28)
        if (const uint32_t rank = byte_at(a, 0x1B) & 0x0F; rank != 0) stick.rank = rank;
    if (length >= 34) {
        const uint16_t speed = u16_at(a, 0x20);
        stick.configured_mts = speed != 0xFFFF ? speed : length >= 92 ? u32_at(a, 0x58) : 0;
    }
    if (length >= 40)
        if (const uint16_t mv = u16_at(a, 0x26); mv >= 500 && mv <= 3000) stick.voltage_mv = mv;
    return stick;
}

void use_structure(uint8_t type, const Structure& s, FirmwareFacts& facts) {
    const size_t length = s.area.size();
    // Later structures of types 0, 1 and 2 overwrite the facts of earlier ones.
    switch (type) {
        case 0:
            if (length >= 5) facts.firmware_vendor = s.text(4);
            if (length >= 6) facts.firmware_version = s.text(5);
            if (length >= 9) facts.firmware_date = firmware_date_text(s.text(8));
            break;
        case 1:
            facts.system_maker = s.text(4);
            facts.system_model = s.text(5);
            break;
        case 2:
            facts.board_maker = s.text(4);
            facts.board_model = s.text(5);
            break;
        case 4:
            // Once a valid maximum clock is set, later processor structures are skipped. A
            // structure with no valid clock still lets the next one try.
            if (facts.max_mhz) break;
            if (length >= 22) facts.max_mhz = valid_clock(u16_at(s.area, 0x14));
            if (length >= 24) facts.rated_mhz = valid_clock(u16_at(s.area, 0x16));
            break;
        case 16:
            // Only arrays whose byte at offset 5 is 3 count. Their device counts of 1 to 255 add
            // up, so two arrays of 2 give 4 slots.
            if (length >= 15 && byte_at(s.area, 5) == 3) {
                const uint16_t devices = u16_at(s.area, 0x0D);
                if (devices >= 1 && devices <= 255) facts.memory_slots = facts.memory_slots.value_or(0) + devices;
            }
            break;
        case 17:
            // 14 bytes is the least that holds the size at 0x0C.
            if (length >= 14)
                if (auto stick = memory_stick(s)) facts.memory_sticks.push_back(std::move(*stick));
            break;
        default: break;
    }
}

}  // namespace

FirmwareFacts parse_smbios_structures(std::span<const std::byte> data) {
    FirmwareFacts facts;
    size_t at = 0;
    // At least 4 header bytes must remain; fewer ends the walk.
    while (data.size() - at >= 4) {
        const uint8_t type = byte_at(data, at);
        const uint8_t length = byte_at(data, at + 1);
        // A length below 4, or one past the data's end, ends the walk; the facts gathered so far
        // are kept.
        if (length < 4 || length > data.size() - at) break;
        Structure s{data.subspan(at, length), {}};
        size_t pos = at + length;
        bool ended = false;  // a string ran past the end without its NUL
        // With no strings, the area is followed directly by a double NUL, skipped as two bytes.
        if (pos < data.size() && byte_at(data, pos) == 0) {
            pos += 2;
        } else {
            for (;;) {
                size_t nul = pos;
                while (nul < data.size() && byte_at(data, nul) != 0) ++nul;
                if (nul >= data.size()) {
                    ended = true;
                    break;
                }
                const std::string_view raw(reinterpret_cast<const char*>(data.data()) + pos, nul - pos);
                // Each string passes through valid_utf8 before it is stored.
                s.strings.push_back(valid_utf8(raw));
                pos = nul + 1;
                // A second NUL right after a string's NUL ends the string set.
                if (pos < data.size() && byte_at(data, pos) == 0) {
                    pos += 1;
                    break;
                }
                if (pos >= data.size()) {
                    ended = true;
                    break;
                }
            }
        }
        // Type 127 ends the table, as SMBIOS defines, and is not used.
        if (type == 127) break;
        if (type <= 17) use_structure(type, s, facts);
        // A string set cut off by the end of the data, or a skip past it, stops the walk, though
        // only after this structure was used.
        if (ended || pos > data.size()) break;
        at = pos;
    }
    return facts;
}

FirmwareFacts parse_raw_smbios(std::span<const std::byte> buffer) {
    // The first 8 bytes are a header whose bytes 4 to 7 hold the table's length. A length beyond
    // the buffer is cut to it: a 100-byte buffer with length 200 leaves a 92-byte table.
    if (buffer.size() < 8) return {};
    const uint64_t length = u32_at(buffer, 4);
    const uint64_t end = std::min<uint64_t>(length + 8, buffer.size());
    // Fewer than 4 table bytes cannot hold a structure header, so the facts come back empty.
    if (end - 8 < 4) return {};
    return parse_smbios_structures(buffer.subspan(8, static_cast<size_t>(end - 8)));
}

// Splits on every slash. Only exactly three whole-number parts, with month 1 to 12 and day 1 to
// 31, are rewritten; anything else comes back trimmed but otherwise unchanged.
std::string firmware_date_text(std::string_view text) {
    const std::string_view trimmed = trim_white_space(text);
    std::vector<std::string_view> parts;
    size_t start = 0;
    for (;;) {
        const size_t slash = trimmed.find('/', start);
        parts.push_back(trimmed.substr(start, slash == std::string_view::npos ? std::string_view::npos : slash - start));
        if (slash == std::string_view::npos) break;
        start = slash + 1;
    }
    if (parts.size() == 3) {
        const auto month = parse_whole_number<uint32_t>(parts[0]);
        const auto day = parse_whole_number<uint32_t>(parts[1]);
        const auto year = parse_whole_number<int32_t>(parts[2]);
        if (month && day && year && *month >= 1 && *month <= 12 && *day >= 1 && *day <= 31) {
            int64_t y = *year;
            // Two-digit years below 80 become 20xx and 80 to 99 become 19xx, so "03/15/21" gives
            // 15, month_name(3), 2021. Years of 100 and up stay as they are.
            if (y < 80) y += 2000;
            else if (y < 100) y += 1900;
            return fmt::format("{} {} {}", *day, month_name(*month), y);
        }
    }
    return std::string(trimmed);
}
