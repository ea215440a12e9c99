// The parts of the hardware sources both trees share: the interface table's layout and the
// processor's CPUID answers.
#include "sys/hardware_sources.h"

#include <cpuid.h>

#include <algorithm>
#include <cstring>

#include <fmt/format.h>

#include "base/bytes.h"
#include "base/unicode.h"
#include "base/wide.h"

namespace {

// UTF-16 units from `at`, at most `units`, up to the first NUL; decoded and trimmed.
std::string utf16_text_at(std::span<const std::byte> bytes, size_t at, size_t units) {
    std::u16string text;
    // Stops at `units`, at the first NUL, or when fewer than two bytes remain, whichever comes
    // first. A short span therefore gives a shorter text instead of a read past its end.
    for (size_t i = 0; i < units && at + 2 * i + 2 <= bytes.size(); ++i) {
        const auto unit = read_at<char16_t>(bytes, at + 2 * i);
        if (unit == 0) break;
        text += unit;
    }
    return std::string(trim_white_space(utf16_to_utf8(text)));
}

uint64_t read_xcr0() {
    uint32_t low = 0;
    uint32_t high = 0;
    __asm__ volatile("xgetbv" : "=a"(low), "=d"(high) : "c"(0));
    // EDX gives the high half and EAX the low half of one 64-bit value.
    return (static_cast<uint64_t>(high) << 32) | low;
}

}  // namespace

const CpuidAnswers& cpuid_answers() {
    // Built by a static initializer on the first call; every later call returns the same answers.
    static const CpuidAnswers answers = [] {
        CpuidAnswers a;
        unsigned eax = 0, ebx = 0, ecx = 0, edx = 0;
        // A leaf is read only when the highest supported leaf reaches it, so the fields of
        // unsupported leaves stay 0.
        const unsigned highest = __get_cpuid_max(0, nullptr);
        if (highest >= 1 && __get_cpuid(1, &eax, &ebx, &ecx, &edx)) a.leaf1_ecx = ecx;
        if (highest >= 7) {
            __cpuid_count(7, 0, eax, ebx, ecx, edx);
            a.leaf7_ebx = ebx;
        }
        // XGETBV runs only when bits 26 and 27 of leaf 1 ECX are both set; otherwise xcr0 stays 0.
        const bool xsave = (a.leaf1_ecx >> 26 & 1) && (a.leaf1_ecx >> 27 & 1);
        if (xsave) a.xcr0 = read_xcr0();
        return a;
    }();
    return answers;
}

std::string guid_text(std::span<const std::byte, 16> guid) {
    const std::span<const std::byte> g(guid);
    // The first three groups are integers read with read_at from offsets 0, 4 and 6. The last two
    // groups are bytes 8–9 and 10–15, each printed as two hex digits in stored order.
    std::string text = fmt::format("{{{:08X}-{:04X}-{:04X}-", read_at<uint32_t>(g, 0), read_at<uint16_t>(g, 4),
                                   read_at<uint16_t>(g, 6));
    for (size_t i = 8; i < 16; ++i) {
        if (i == 10) text += '-';
        text += fmt::format("{:02X}", static_cast<uint8_t>(g[i]));
    }
    return text + "}";
}

uint64_t link_speed_from_mbps(std::optional<int64_t> mbps) {
    // No reading, 0, or a negative value such as -1 gives UINT64_MAX. Otherwise the value is
    // scaled to bits, so 1000 gives 1,000,000,000.
    if (!mbps || *mbps <= 0) return UINT64_MAX;
    return static_cast<uint64_t>(*mbps) * 1'000'000;
}

std::vector<InterfaceRow> parse_interface_table(std::span<const std::byte> table) {
    std::vector<InterfaceRow> rows;
    if (table.size() < 8) return rows;
    // The table's own count is capped at 512. Rows stop at the first one that does not fit whole
    // in the span, so a short table or an overstated count never reads past the end.
    const uint32_t count = std::min<uint32_t>(read_at<uint32_t>(table, 0), 512);
    for (uint32_t i = 0; i < count; ++i) {
        const size_t at = 8 + size_t{i} * interface_row_bytes;
        // The test is written as a subtraction so that `at` plus the row size cannot overflow.
        if (table.size() < at || table.size() - at < interface_row_bytes) break;
        const auto r = table.subspan(at, interface_row_bytes);
        InterfaceRow row;
        // These offsets are within the 1352-byte row. The GUID takes the 16 bytes from 12.
        row.guid = guid_text(r.subspan<12, 16>());
        row.alias = utf16_text_at(r, 28, 257);
        row.description = utf16_text_at(r, 542, 257);
        row.type = read_at<uint32_t>(r, 1128);
        const auto flags = static_cast<uint8_t>(r[1152]);
        row.hardware = (flags & 1) != 0;
        row.filter = (flags & 2) != 0;
        // Connected only when the value is exactly 1; any other value reads as false.
        row.connected = read_at<uint32_t>(r, 1164) == 1;
        row.receive_bits_per_second = read_at<uint64_t>(r, 1200);
        rows.push_back(std::move(row));
    }
    return rows;
}

bool is_wifi_location_refusal(uint32_t status) { return status == 5; }

std::optional<WifiAttributes> parse_wifi_attributes(std::span<const std::byte> bytes) {
    // A span shorter than the full record is refused, so every fixed-offset read below stays in
    // bounds.
    if (bytes.size() < wifi_attributes_bytes) return std::nullopt;
    WifiAttributes a;
    a.bss_type = read_at<uint32_t>(bytes, 556);
    std::memcpy(a.bssid.data(), bytes.data() + 560, a.bssid.size());
    a.phy_type = read_at<uint32_t>(bytes, 568);
    a.signal_quality = read_at<uint32_t>(bytes, 576);
    a.rx_kbps = read_at<uint32_t>(bytes, 580);
    a.security_enabled = read_at<uint32_t>(bytes, 588) != 0;
    return a;
}

std::optional<uint32_t> wifi_bss_centre_khz(std::span<const std::byte> list, const std::array<std::byte, 6>& bssid) {
    constexpr size_t entry_bytes = 360;
    if (list.size() < 8) return std::nullopt;
    // The count is read at offset 4, after the total size at 0, and capped at 256.
    const uint32_t count = std::min<uint32_t>(read_at<uint32_t>(list, 4), 256);
    for (uint32_t i = 0; i < count; ++i) {
        const size_t at = 8 + size_t{i} * entry_bytes;
        // Stops at the first entry that would run past the span. The size check at the top keeps
        // `list.size() - 8` from wrapping.
        if (list.size() - 8 < size_t{i + 1} * entry_bytes) break;
        // The first match wins, so later entries with the same BSSID are never looked at.
        if (std::memcmp(list.data() + at + 40, bssid.data(), bssid.size()) == 0) return read_at<uint32_t>(list, at + 92);
    }
    return std::nullopt;
}
