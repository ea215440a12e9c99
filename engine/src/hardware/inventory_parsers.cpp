/*
 * Decodes the byte answers of Windows and the firmware into inventory fields and turns codes into
 * display texts. Each byte parser checks the length before reading fixed offsets with read_at, and
 * answers none or empty when the input is too short. nvme_log_in_answer's span feeds
 * drive_health_from_log and nvme_log_temperature.
 */
#include "hardware/inventory_parsers.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <map>
#include <numeric>

#include <fmt/format.h>

#include "base/bytes.h"
#include "base/text.h"
#include "base/unicode.h"
#include "base/when_text.h"
#include "base/wide.h"

namespace {

// The bytes at an offset up to the first NUL (or the end), decoded as UTF-8 and trimmed.
std::string narrow_text_at(std::span<const std::byte> bytes, uint32_t offset) {
    // Offset 0 means no text. strnlen within the remaining room stops an unterminated text at the
    // buffer's end.
    if (offset == 0 || offset >= bytes.size()) return {};
    const auto* start = reinterpret_cast<const char*>(bytes.data()) + offset;
    const size_t room = bytes.size() - offset;
    const size_t length = strnlen(start, room);
    return std::string(trim_white_space(valid_utf8(std::string_view(start, length))));
}

// Answers the uint64 maximum instead of wrapping; factor must be nonzero.
uint64_t saturating_times(uint64_t value, uint64_t factor) {
    if (value != 0 && value > std::numeric_limits<uint64_t>::max() / factor) return std::numeric_limits<uint64_t>::max();
    return value * factor;
}

bool bit(uint64_t value, unsigned n) { return (value >> n) & 1; }

}  // namespace

// Relationship-0 records count cores per class byte at offset 9. Relationship-2 records add the
// size at offset 12 to L2 or L3, chosen by the level byte at offset 8. The highest class holds the
// performance cores and all lower classes are efficient: classes {0: 8, 1: 6} give 6 performance
// and 8 efficient cores. A single class makes every core a performance core.
ProcessorCounts processor_counts(std::span<const std::byte> records) {
    ProcessorCounts counts;
    std::map<uint8_t, uint32_t> classes;
    size_t at = 0;
    while (records.size() - at >= 8) {
        const auto relationship = read_at<uint32_t>(records, at);
        const auto size = read_at<uint32_t>(records, at + 4);
        // A size under 8 would stall the walk and one past the end would overrun the buffer, so
        // parsing stops and keeps the counts so far.
        if (size < 8 || size > records.size() - at) break;
        const auto entry = records.subspan(at, size);
        if (relationship == 0) {
            ++classes[size > 9 ? static_cast<uint8_t>(entry[9]) : uint8_t{0}];
        } else if (relationship == 2 && size != 8) {
            const auto level = static_cast<uint8_t>(entry[8]);
            const uint64_t bytes = size >= 16 ? read_at<uint32_t>(entry, 12) : 0;
            if (level == 2) counts.l2_bytes += bytes;
            if (level == 3) counts.l3_bytes += bytes;
        }
        at += size;
    }
    if (!classes.empty()) {
        counts.performance_cores = classes.rbegin()->second;
        for (auto it = classes.begin(); it != std::prev(classes.end()); ++it) counts.efficient_cores += it->second;
    }
    return counts;
}

std::string fold_white_space(std::string_view text) {
    std::string folded;
    for (std::string_view word : split_white_space(text)) {
        if (!folded.empty()) folded += ' ';
        folded += word;
    }
    return folded;
}

// A registry clock of 100 MHz or less falls back to the firmware's clock, which may itself be
// none.
std::optional<uint32_t> base_clock(std::optional<uint32_t> registry_mhz, std::optional<uint32_t> firmware_mhz) {
    if (registry_mhz && *registry_mhz >= 101) return registry_mhz;
    return firmware_mhz;
}

// AVX, AVX2 and FMA3 also need avx_state, which means ECX bits 26 and 27 plus XCR0 bits 1 and 2.
// AVX-512 further needs XCR0 bits 5 to 7 and ECX bits 12 and 29.
std::vector<std::string> processor_features(const CpuFeatureBits& bits) {
    const uint32_t ecx = bits.leaf1_ecx;
    const uint32_t ebx = bits.leaf7_ebx;
    const bool avx_state = bit(ecx, 26) && bit(ecx, 27) && bit(bits.xcr0, 1) && bit(bits.xcr0, 2);
    std::vector<std::string> features;
    if (bit(ecx, 20)) features.emplace_back("SSE4.2");
    if (bit(ecx, 28) && avx_state) features.emplace_back("AVX");
    if (bit(ebx, 5) && avx_state) features.emplace_back("AVX2");
    if (bit(ecx, 12) && avx_state) features.emplace_back("FMA3");
    if (bit(ebx, 16) && avx_state && bit(bits.xcr0, 5) && bit(bits.xcr0, 6) && bit(bits.xcr0, 7) && bit(ecx, 12) &&
        bit(ecx, 29))
        features.emplace_back("AVX-512");
    if (bit(ecx, 25)) features.emplace_back("AES");
    if (bit(ebx, 29)) features.emplace_back("SHA");
    return features;
}

// Zero means no date, and years outside 1990 to 2199 give none. Traced: 134,774 days gives z
// 719,468, era 4, doe 135,080, yoe 369, doy 306 and mp 10, so 1 January 1970, which is then
// rejected.
std::optional<std::string> driver_date_text(uint64_t filetime) {
    if (filetime == 0) return std::nullopt;
    // Days since 1 March of year 0, then the civil date (a March-based era of 146,097 days).
    const int64_t days_since_1601 = static_cast<int64_t>(filetime / 864'000'000'000ULL);
    const int64_t z = days_since_1601 - 134'774 + 719'468;  // 1601-01-01 to 1970-01-01, then to 0000-03-01
    const int64_t era = z / 146'097;
    const int64_t doe = z - era * 146'097;
    const int64_t yoe = (doe - doe / 1460 + doe / 36'524 - doe / 146'096) / 365;
    const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const int64_t mp = (5 * doy + 2) / 153;
    const int64_t day = doy - (153 * mp + 2) / 5 + 1;
    const int64_t month = mp < 10 ? mp + 3 : mp - 9;
    const int64_t year = yoe + era * 400 + (month <= 2 ? 1 : 0);
    if (year < 1990 || year > 2199) return std::nullopt;
    return fmt::format("{} {} {}", day, month_name(static_cast<uint32_t>(month)), year);
}

// Under 16 bytes gives an empty descriptor. Later fields are read only when their offset fits, so
// 20 bytes give vendor and product only.
StorageDescriptor parse_storage_descriptor(std::span<const std::byte> bytes) {
    StorageDescriptor d;
    const size_t n = bytes.size();
    if (n < 16) return d;
    if (n >= 32) d.bus_type = read_at<uint32_t>(bytes, 28);
    d.vendor = narrow_text_at(bytes, read_at<uint32_t>(bytes, 12));
    if (n >= 20) d.product = narrow_text_at(bytes, read_at<uint32_t>(bytes, 16));
    if (n >= 24) d.revision = narrow_text_at(bytes, read_at<uint32_t>(bytes, 20));
    return d;
}

// Vendor "Samsung" with product "SAMSUNG SSD 870" gives just the product; vendor "WDC" with
// product "WD10EZEX" gives "WDC WD10EZEX".
std::string drive_model_text(std::string_view vendor, std::string_view product) {
    if (vendor.empty() || unicode_lower(product).starts_with(unicode_lower(vendor))) return std::string(product);
    return fmt::format("{} {}", vendor, product);
}

// Bus types 7 and 17 decide on their own. Otherwise a seek penalty means a hard disk, no penalty
// means an SSD, and an unread penalty means unknown.
DriveKind drive_kind_of(uint32_t bus_type, std::optional<bool> seek_penalty) {
    if (bus_type == 7) return DriveKind::Usb;
    if (bus_type == 17) return DriveKind::Nvme;
    if (!seek_penalty) return DriveKind::Unknown;
    return *seek_penalty ? DriveKind::HardDisk : DriveKind::Ssd;
}

// A zero at offset 12, or a value at offset 26 outside 1 to 149 °C, gives none.
std::optional<float> storage_temperature(std::span<const std::byte> bytes) {
    if (bytes.size() < 28 || read_at<uint16_t>(bytes, 12) == 0) return std::nullopt;
    const auto t = read_at<int16_t>(bytes, 26);
    if (t < 1 || t > 149) return std::nullopt;
    return static_cast<float>(t);
}

// The log starts 8 bytes past the offset stored at 24, with at least 6 bytes after it; the 64-bit
// sum cannot wrap.
std::optional<std::span<const std::byte>> nvme_log_in_answer(std::span<const std::byte> bytes) {
    if (bytes.size() < 28) return std::nullopt;
    const uint64_t start = 8 + uint64_t{read_at<uint32_t>(bytes, 24)};
    if (bytes.size() < start || bytes.size() - start < 6) return std::nullopt;
    return bytes.subspan(static_cast<size_t>(start));
}

// Six bytes give the warning, set when any of byte 0's low five bits is set, and the percentage
// used; the full NvmeHealth needs 200 bytes. Read and written counts are in 512,000-byte units: 3
// units are 1,536,000 bytes.
std::optional<DriveHealth> drive_health_from_log(std::span<const std::byte> log) {
    if (log.size() < 6) return std::nullopt;
    DriveHealth health;
    health.warning = (static_cast<uint8_t>(log[0]) & 0x1F) != 0;
    health.percentage_used = static_cast<uint8_t>(log[5]);
    if (log.size() < 200) return health;
    NvmeHealth n;
    n.critical_warning = static_cast<uint8_t>(log[0]);
    n.available_spare = static_cast<uint8_t>(log[3]);
    n.spare_threshold = static_cast<uint8_t>(log[4]);
    n.bytes_read = saturating_times(read_at<uint64_t>(log, 32), 512'000);
    n.bytes_written = saturating_times(read_at<uint64_t>(log, 48), 512'000);
    n.power_cycles = read_at<uint64_t>(log, 112);
    n.power_on_hours = read_at<uint64_t>(log, 128);
    n.unsafe_shutdowns = read_at<uint64_t>(log, 144);
    n.media_errors = read_at<uint64_t>(log, 160);
    n.error_log_entries = read_at<uint64_t>(log, 176);
    n.warning_temp_minutes = read_at<uint32_t>(log, 192);
    n.critical_temp_minutes = read_at<uint32_t>(log, 196);
    health.nvme = n;
    return health;
}

// 274 to 422 K maps to 1 to 149 °C, so 300 K reads as 27 °C.
std::optional<float> nvme_log_temperature(std::span<const std::byte> log) {
    if (log.size() < 3) return std::nullopt;
    const auto kelvin = read_at<uint16_t>(log, 1);
    if (kelvin < 274 || kelvin > 422) return std::nullopt;
    return static_cast<float>(kelvin - 273);
}

// Sorting an index permutation lets the paths follow the drives. The stable sort keeps equal
// device numbers in input order.
void sort_drives_by_number(std::vector<DriveInfo>& drives, std::vector<std::string>& paths) {
    std::vector<size_t> order(drives.size());
    std::iota(order.begin(), order.end(), size_t{0});
    std::stable_sort(order.begin(), order.end(),
                     [&](size_t a, size_t b) { return drives[a].device_number < drives[b].device_number; });
    std::vector<DriveInfo> sorted;
    std::vector<std::string> sorted_paths;
    for (size_t i : order) {
        sorted.push_back(std::move(drives[i]));
        if (i < paths.size()) sorted_paths.push_back(std::move(paths[i]));
    }
    drives = std::move(sorted);
    paths = std::move(sorted_paths);
}

// Connected adapters come first, then wired before Wi-Fi; the stable sort keeps other pairs in
// input order.
void sort_network_adapters(std::vector<NetworkAdapter>& adapters) {
    std::stable_sort(adapters.begin(), adapters.end(), [](const NetworkAdapter& a, const NetworkAdapter& b) {
        if (a.connected != b.connected) return a.connected;
        return a.kind == AdapterKind::Wired && b.kind == AdapterKind::WiFi;
    });
}

std::optional<std::string> wifi_standard_text(uint32_t phy_type) {
    switch (phy_type) {
        case 4:
        case 6: return "Older Wi-Fi (802.11a or g)";
        case 5: return "Older Wi-Fi (802.11b)";
        case 7: return "Wi-Fi 4";
        case 8: return "Wi-Fi 5";
        case 10: return "Wi-Fi 6";
        case 11: return "Wi-Fi 7";
        default: return std::nullopt;
    }
}

// The ranges are half-open and in kHz: 5,180,000 gives "5 GHz", and exactly 5,925,000 gives "6
// GHz".
std::optional<std::string> wifi_band_text(uint32_t khz) {
    if (khz >= 2'400'000 && khz < 2'501'000) return "2.4 GHz";
    if (khz >= 4'900'000 && khz < 5'925'000) return "5 GHz";
    if (khz >= 5'925'000 && khz < 7'126'000) return "6 GHz";
    return std::nullopt;
}

// 59,940 over 1,000 rounds to 60 Hz; a zero denominator gives 0.
uint32_t refresh_rate_hz(uint32_t numerator, uint32_t denominator) {
    if (denominator == 0) return 0;
    return static_cast<uint32_t>(std::round(static_cast<double>(numerator) / denominator));
}

// Checks the descriptors at 54, 72, 90 and 108 for three zero bytes followed by 0xFC, and takes
// text from byte 5 up to a newline or NUL. The first match decides, even if its text trims to
// empty.
std::string edid_monitor_name(std::span<const std::byte> edid) {
    if (edid.size() < 128) return {};
    for (size_t at = 54; at + 18 <= 126; at += 18) {
        const auto d = edid.subspan(at, 18);
        if (d[0] != std::byte{0} || d[1] != std::byte{0} || d[2] != std::byte{0} || d[3] != std::byte{0xFC}) continue;
        std::string name;
        for (size_t i = 5; i < 18 && d[i] != std::byte{0x0A} && d[i] != std::byte{0}; ++i)
            name += static_cast<char>(d[i]);
        return std::string(trim_white_space(valid_utf8(name)));
    }
    return {};
}

// A blank name keeps "Battery"; cycles and full capacity are copied from offsets 32 and 16.
std::optional<BatteryInfo> battery_from_information(std::span<const std::byte> info, std::string_view name) {
    if (info.size() < 36) return std::nullopt;
    const auto capabilities = read_at<uint32_t>(info, 0);
    const auto design = read_at<uint32_t>(info, 12);
    if (design == 0 || (capabilities & 0x4000'0000) != 0) return std::nullopt;
    BatteryInfo battery;
    const std::string_view trimmed = trim_white_space(name);
    if (!trimmed.empty()) battery.name = std::string(trimmed);
    battery.cycles = read_at<uint32_t>(info, 32);
    battery.design_capacity_mwh = design;
    battery.full_capacity_mwh = read_at<uint32_t>(info, 16);
    return battery;
}
