// Linux stand-in: the firmware tables from /sys/firmware/dmi, the processor from /proc/cpuinfo
// and /sys/devices/system/cpu, disks from /sys/block and /proc/mounts, network interfaces from
// /sys/class/net, screens from /sys/class/drm and batteries from /sys/class/power_supply.
// Graphics adapters, Wi-Fi details and driver dates have no plain equivalent here.
#include "sys/hardware_sources.h"

#include <fcntl.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <set>
#include <sstream>

#include "base/text.h"
#include "base/unicode.h"

namespace fs = std::filesystem;

namespace {

// Reads a whole file with plain open and read. A failed open or read gives none; an empty file
// gives an empty text.
std::optional<std::string> read_text(const fs::path& path) {
    // O_CLOEXEC keeps the descriptor from being inherited by a program started through exec.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return std::nullopt;
    std::string text;
    char buffer[4096];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0) {
            ::close(fd);
            return std::nullopt;
        }
        if (n == 0) break;
        text.append(buffer, static_cast<size_t>(n));
        // The cap is checked after each append, so a text can end up to one 4096-byte chunk past 2
        // MiB. It is then returned cut short, with no error.
        if (text.size() > 2 * 1024 * 1024) break;
    }
    ::close(fd);
    return text;
}

// A missing or unreadable file gives the empty string, the same as an empty file.
std::string trimmed_text(const fs::path& path) {
    const auto text = read_text(path);
    return text ? std::string(trim_white_space(*text)) : std::string();
}

// Gives none when the file is missing or when its trimmed text is not a whole number that
// parse_whole_number accepts.
std::optional<uint64_t> read_number(const fs::path& path) {
    const auto text = read_text(path);
    if (!text) return std::nullopt;
    return parse_whole_number<uint64_t>(trim_white_space(*text));
}

std::vector<std::byte> to_bytes(std::string_view text) {
    std::vector<std::byte> bytes(text.size());
    if (!text.empty()) std::memcpy(bytes.data(), text.data(), text.size());
    return bytes;
}

// Writes `value` at byte offset `at` in native byte order, first growing the buffer with zeros
// when it is too short. For example, put<uint32_t> at 28 on a 10-byte buffer grows it to 32 bytes.
template <class T>
void put(std::vector<std::byte>& bytes, size_t at, T value) {
    if (bytes.size() < at + sizeof(T)) bytes.resize(at + sizeof(T));
    std::memcpy(bytes.data() + at, &value, sizeof(T));
}

// Entries are sorted by full path. A folder that cannot be opened gives none, and an error during
// iteration keeps the entries read so far.
std::vector<fs::path> sorted_entries(const fs::path& folder) {
    std::vector<fs::path> entries;
    std::error_code error;
    for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error))
        entries.push_back(it->path());
    // Sorting keeps the order stable from call to call. The disk numbers that read_disks hands
    // out, and that read_volumes derives again, rest on it.
    std::sort(entries.begin(), entries.end());
    return entries;
}

bool path_exists(const fs::path& path) {
    std::error_code error;
    return fs::exists(path, error);
}

// A STORAGE_DEVICE_DESCRIPTOR with the product, the revision and the bus type.
std::vector<std::byte> storage_descriptor(uint32_t bus_type, std::string_view product, std::string_view revision) {
    // A 36-byte fixed part, with the bus type at 28. The texts are appended after it, their
    // offsets stored at 16 (product) and 20 (revision), and the total size goes at 4.
    std::vector<std::byte> bytes(36);
    put<uint32_t>(bytes, 28, bus_type);
    // An empty text adds nothing and leaves its offset field 0. Each text is NUL-terminated. For
    // example, product "ABC" goes at 36–38 with its NUL at 39 and offset 36; revision "1" then
    // goes at 40 with offset 40, and the total size is 42.
    const auto add_text = [&](size_t field, std::string_view text) {
        if (text.empty()) return;
        put<uint32_t>(bytes, field, static_cast<uint32_t>(bytes.size()));
        const auto text_bytes = to_bytes(text);
        bytes.insert(bytes.end(), text_bytes.begin(), text_bytes.end());
        bytes.push_back(std::byte{0});
    };
    add_text(16, product);
    add_text(20, revision);
    // The size is written after the texts so that it covers them.
    put<uint32_t>(bytes, 4, static_cast<uint32_t>(bytes.size()));
    return bytes;
}

// A STORAGE_TEMPERATURE_DATA_DESCRIPTOR with one entry, from the disk's hwmon.
std::vector<std::byte> disk_temperature(const fs::path& block) {
    // Looks for hwmon folders first right under device, then under device/hwmon, each folder's
    // entries in sorted order. The first one whose temp1_input holds a whole number decides.
    for (const fs::path& folder : {block / "device", block / "device" / "hwmon"})
        for (const fs::path& hwmon : sorted_entries(folder)) {
            if (!hwmon.filename().string().starts_with("hwmon")) continue;
            const auto milli = read_text(hwmon / "temp1_input");
            if (!milli) continue;
            const auto value = parse_whole_number<int64_t>(trim_white_space(*milli));
            if (!value) continue;
            std::vector<std::byte> bytes(28);
            // A 28-byte record with an entry count of 1 at 12 and the temperature at 26; a disk
            // without a readable sensor gives an empty vector.
            put<uint16_t>(bytes, 12, 1);
            // Integer division by 1000 truncates toward zero, so 45999 gives 45 and -500 gives 0.
            // The result is then clamped into the int16_t range.
            put<int16_t>(bytes, 26, static_cast<int16_t>(std::clamp<int64_t>(*value / 1000, -32768, 32767)));
            return bytes;
        }
    return {};
}

// Resolves symlinks. A failure gives the empty string, which never matches a disk name below.
std::string canonical_text(const fs::path& path) {
    std::error_code error;
    const fs::path resolved = fs::canonical(path, error);
    return error ? std::string() : resolved.string();
}

}  // namespace

std::vector<std::byte> read_smbios_tables() {
    const auto data = read_text("/sys/firmware/dmi/tables/DMI");
    // A missing table, an empty one, or one over 1 MiB gives no tables.
    if (!data || data->empty() || data->size() > 1'048'576) return {};
    // The 8-byte header is zero except for the data length at offset 4; the firmware bytes follow
    // it.
    std::vector<std::byte> bytes(8);
    put<uint32_t>(bytes, 4, static_cast<uint32_t>(data->size()));
    const auto body = to_bytes(*data);
    bytes.insert(bytes.end(), body.begin(), body.end());
    return bytes;
}

ProcessorIdentity read_processor_identity() {
    ProcessorIdentity identity;
    const auto text = read_text("/proc/cpuinfo");
    if (!text) return identity;
    std::istringstream lines(*text);
    std::string line;
    // Only the first "model name" line and the first "cpu MHz" line count. The scan stops once
    // both are found, so only the first processor listed is read.
    while (std::getline(lines, line)) {
        const size_t colon = line.find(':');
        if (colon == std::string::npos) continue;
        const std::string_view key = trim_white_space(std::string_view(line).substr(0, colon));
        const std::string_view value = trim_white_space(std::string_view(line).substr(colon + 1));
        if (key == "model name" && !identity.name) identity.name = std::string(value);
        if (key == "cpu MHz" && !identity.mhz) {
            // strtod gives 0 for text that is not a number, and the range check drops it. A value
            // such as 2399.998 rounds to 2400.
            const double mhz = std::strtod(std::string(value).c_str(), nullptr);
            if (mhz > 0 && mhz < 1e6) identity.mhz = static_cast<uint32_t>(std::round(mhz));
        }
        if (identity.name && identity.mhz) break;
    }
    return identity;
}

// Nothing is read; the answer is always false.
bool firmware_virtualization_enabled() { return false; }

std::vector<DiskAnswers> read_disks() {
    std::vector<DiskAnswers> disks;
    uint32_t number = 0;
    // Only /sys/block entries that have a device folder are treated as disks. Entries without one
    // are skipped and take no number.
    for (const fs::path& block : sorted_entries("/sys/block")) {
        if (!path_exists(block / "device")) continue;
        const std::string name = block.filename().string();
        const bool nvme = name.starts_with("nvme");
        // A device whose resolved sysfs path runs through a /usb folder counts as USB, whatever
        // its name.
        const bool usb = canonical_text(block / "device").find("/usb") != std::string::npos;
        DiskAnswers disk;
        disk.path = block.string();
        // Numbers start at 0 and follow the sorted order of the disks kept. read_volumes applies
        // the same filter to match them.
        disk.device_number = number++;
        std::string revision = trimmed_text(block / "device" / "firmware_rev");
        // firmware_rev is tried first, then rev. When both are empty, the descriptor has no
        // revision.
        if (revision.empty()) revision = trimmed_text(block / "device" / "rev");
        // The bus is 7 for USB, else 17 for names starting with nvme, else 11. The Windows reader
        // takes the NVMe path only when the value at 28 of this descriptor is 17.
        disk.descriptor = storage_descriptor(usb ? 7 : nvme ? 17 : 11, trimmed_text(block / "device" / "model"), revision);
        if (const auto rotational = read_number(block / "queue" / "rotational")) disk.seek_penalty = *rotational != 0;
        // The size file counts 512-byte sectors; a missing file gives 0 bytes.
        disk.size_bytes = read_number(block / "size").value_or(0) * 512;
        disk.temperature = disk_temperature(block);
        disks.push_back(std::move(disk));
    }
    return disks;
}

std::vector<VolumeAnswer> read_volumes() {
    std::vector<VolumeAnswer> volumes;
    const auto mounts = read_text("/proc/mounts");
    if (!mounts) return volumes;
    // Disk numbers as read_disks gives them.
    std::vector<std::string> disk_names;
    for (const fs::path& block : sorted_entries("/sys/block"))
        if (path_exists(block / "device")) disk_names.push_back(block.filename().string());
    std::set<std::string> seen;
    std::istringstream lines(*mounts);
    std::string device, mount_point, rest;
    // Each line is read as a device and a mount point; the rest of the line is read and dropped.
    while (lines >> device >> mount_point && std::getline(lines, rest)) {
        if (!device.starts_with("/dev/")) continue;
        // Devices are resolved through symlinks, and each one is kept only for its first mount, so
        // a partition mounted twice gives one volume.
        const std::string resolved = canonical_text(device);
        if (resolved.empty() || !seen.insert(resolved).second) continue;
        const std::string part = fs::path(resolved).filename().string();
        // A partition's folder sits inside its disk's folder.
        std::string disk = fs::path(canonical_text("/sys/class/block/" + part)).parent_path().filename().string();
        // A whole disk mounted without partitions counts as its own disk.
        if (std::find(disk_names.begin(), disk_names.end(), part) != disk_names.end()) disk = part;
        const auto found = std::find(disk_names.begin(), disk_names.end(), disk);
        // A mount whose disk is not among the disks read_disks keeps is left out.
        if (found == disk_names.end()) continue;
        // /proc/mounts writes blanks in paths as \040.
        std::string point;
        // Every \040 in the mount point becomes a space; any other escape is kept as written.
        for (size_t i = 0; i < mount_point.size(); ++i) {
            if (mount_point.compare(i, 4, "\\040") == 0) {
                point += ' ';
                // Skips three more characters, and the loop's ++i steps past the fourth.
                i += 3;
            } else {
                point += mount_point[i];
            }
        }
        VolumeAnswer volume;
        volume.disk = static_cast<uint32_t>(found - disk_names.begin());
        volume.name = point;
        struct statvfs stats {};
        // free_bytes counts the blocks available to unprivileged users. When statvfs fails, both
        // sizes stay 0 and the volume is still listed.
        if (statvfs(point.c_str(), &stats) == 0) {
            volume.free_bytes = static_cast<uint64_t>(stats.f_bavail) * stats.f_frsize;
            volume.total_bytes = static_cast<uint64_t>(stats.f_blocks) * stats.f_frsize;
        }
        volumes.push_back(std::move(volume));
    }
    return volumes;
}

// Only checks that the path exists and reads the temperature again. The nvme flag is ignored, and
// the health answer is always empty.
std::optional<DiskLiveAnswers> read_disk_live(const std::string& path, bool) {
    if (!path_exists(path)) return std::nullopt;
    return DiskLiveAnswers{disk_temperature(path), {}};
}

std::vector<InterfaceRow> read_interface_rows() {
    std::vector<InterfaceRow> rows;
    for (const fs::path& entry : sorted_entries("/sys/class/net")) {
        InterfaceRow row;
        // The alias and the description are both the interface's name, and guid stays empty.
        row.alias = row.description = entry.filename().string();
        row.hardware = path_exists(entry / "device");
        // An interface with a wireless or phy80211 entry gets type 71; every other interface,
        // loopback included, gets 6.
        row.type = path_exists(entry / "wireless") || path_exists(entry / "phy80211") ? 71 : 6;
        row.connected = trimmed_text(entry / "carrier") == "1";
        // Speed is read only when carrier is exactly "1"; otherwise receive_bits_per_second stays
        // 0.
        if (row.connected) {
            const auto text = read_text(entry / "speed");
            row.receive_bits_per_second =
                link_speed_from_mbps(text ? parse_whole_number<int64_t>(trim_white_space(*text)) : std::nullopt);
        }
        rows.push_back(std::move(row));
    }
    return rows;
}

// Each of these always returns an empty list or none.
std::vector<std::pair<std::string, uint64_t>> network_driver_dates() { return {}; }
std::vector<std::string> wifi_interface_guids() { return {}; }
std::optional<WifiConnection> wifi_connection(const std::string&) { return std::nullopt; }
std::vector<GraphicsAdapterAnswers> read_graphics_adapters() { return {}; }
std::vector<DisplayDeviceAnswers> read_display_devices() { return {}; }
std::vector<GraphicsLiveAnswers> read_graphics_live() { return {}; }

std::vector<DisplayAnswers> read_displays() {
    std::vector<DisplayAnswers> displays;
    for (const fs::path& entry : sorted_entries("/sys/class/drm")) {
        // Entries whose names hold no dash are skipped.
        if (entry.filename().string().find('-') == std::string::npos) continue;
        if (trimmed_text(entry / "status") != "connected") continue;
        const auto edid = read_text(entry / "edid");
        // A connected display whose EDID cannot be read or is empty is left out.
        if (!edid || edid->empty()) continue;
        DisplayAnswers display;
        display.edid = to_bytes(*edid);
        const std::string modes = read_text(entry / "modes").value_or("");
        // The first listed mode gives the size; a mode such as 1920x1080i gives 1920 by 1080 once
        // the trailing letters are cut. Text that does not parse leaves 0. Name, refresh and HDR
        // keep their defaults.
        const std::string first = modes.substr(0, modes.find('\n'));
        if (const size_t x = first.find('x'); x != std::string::npos) {
            display.width = parse_whole_number<uint32_t>(first.substr(0, x)).value_or(0);
            std::string height = first.substr(x + 1);
            height = height.substr(0, height.find_first_not_of("0123456789"));
            display.height = parse_whole_number<uint32_t>(height).value_or(0);
        }
        displays.push_back(std::move(display));
    }
    return displays;
}

std::vector<BatteryAnswers> read_batteries() {
    std::vector<BatteryAnswers> batteries;
    for (const fs::path& entry : sorted_entries("/sys/class/power_supply")) {
        // Only power supplies of type Battery that have a design energy are listed.
        if (trimmed_text(entry / "type") != "Battery") continue;
        const auto design = read_number(entry / "energy_full_design");
        if (!design) continue;
        std::vector<std::byte> info(36);
        put<uint32_t>(info, 0, 0x8000'0000);  // a system battery
        // The energies are divided by 1000 and capped at 32 bits; a missing full energy or cycle
        // count gives 0.
        put<uint32_t>(info, 12, static_cast<uint32_t>(std::min<uint64_t>(*design / 1000, UINT32_MAX)));
        put<uint32_t>(info, 16,
                      static_cast<uint32_t>(std::min<uint64_t>(read_number(entry / "energy_full").value_or(0) / 1000,
                                                               UINT32_MAX)));
        put<uint32_t>(info, 32,
                      static_cast<uint32_t>(std::min<uint64_t>(read_number(entry / "cycle_count").value_or(0), UINT32_MAX)));
        batteries.push_back({std::move(info), trimmed_text(entry / "model_name")});
        // Stops after four batteries, the same cap the Windows reader puts on the paths it tries.
        if (batteries.size() == 4) break;
    }
    return batteries;
}
