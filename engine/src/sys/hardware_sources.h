#pragma once
// What the hardware inventory reads of Windows and the firmware, as plain answers: the SMBIOS
// tables, the processor's registry values and CPUID bits, disks and volumes, network interfaces
// and Wi-Fi, displays and batteries. The Linux stand-in reads /proc and /sys and gives the same
// answers where a plain equivalent exists (building Windows' byte layouts where the readers
// parse bytes).

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

// ---- Firmware and processor ----

// The raw SMBIOS tables with Windows' 8-byte header (the data's length at offset 4); empty
// when there are none.
std::vector<std::byte> read_smbios_tables();

struct ProcessorIdentity {
    std::optional<std::string> name;  // ProcessorNameString
    std::optional<uint32_t> mhz;      // ~MHz
};
ProcessorIdentity read_processor_identity();

// IsProcessorFeaturePresent(PF_VIRT_FIRMWARE_ENABLED).
bool firmware_virtualization_enabled();

// The processor's own answers, read once per process.
struct CpuidAnswers {
    uint32_t leaf1_ecx = 0;
    uint32_t leaf7_ebx = 0;
    uint64_t xcr0 = 0;  // 0 unless XSAVE and OSXSAVE allow XGETBV
};
const CpuidAnswers& cpuid_answers();

// ---- Disks and volumes ----

// A PCI Express link's four properties, read from the device or its parents.
struct PcieLinkReading {
    uint32_t speed = 0;
    uint32_t width = 0;
    uint32_t max_speed = 0;
    uint32_t max_width = 0;
};

struct DiskAnswers {
    std::string path;  // the device path the live refresh opens again
    uint32_t device_number = 0;
    std::vector<std::byte> descriptor;  // STORAGE_DEVICE_DESCRIPTOR, the bytes returned
    std::optional<bool> seek_penalty;   // none when not answered
    uint64_t size_bytes = 0;
    std::vector<std::byte> health_answer;  // the NVMe health log query as answered (NVMe only); empty when refused
    std::optional<bool> predict_failure;
    std::vector<std::byte> temperature;  // STORAGE_TEMPERATURE_DATA_DESCRIPTOR; empty when refused
    std::optional<bool> trim;
    std::optional<uint32_t> write_cache;  // WriteCacheEnabled: 1 off, 2 on
    std::optional<PcieLinkReading> link;  // NVMe only
};

struct VolumeAnswer {
    uint32_t disk = 0;
    std::string name;  // "C:" (Linux: the mount point)
    uint64_t free_bytes = 0;
    uint64_t total_bytes = 0;
};

// The physical disks in Windows' order (Linux: name order) and the lettered volumes.
std::vector<DiskAnswers> read_disks();
std::vector<VolumeAnswer> read_volumes();

// The live answers of one disk opened again by its path: the temperature property and, for an
// NVMe disk, its health log; none when it will not open.
struct DiskLiveAnswers {
    std::vector<std::byte> temperature;
    std::vector<std::byte> health_answer;
};
std::optional<DiskLiveAnswers> read_disk_live(const std::string& path, bool nvme);

// ---- Network ----

// One MIB_IF_ROW2, the fields the inventory uses.
struct InterfaceRow {
    std::string guid;  // "{...}", upper-case
    std::string alias;
    std::string description;
    uint32_t type = 0;  // 6 Ethernet, 71 IEEE 802.11
    bool hardware = false;
    bool filter = false;
    bool connected = false;
    uint64_t receive_bits_per_second = 0;
};
constexpr size_t interface_row_bytes = 1352;

// The interface table; empty when refused.
std::vector<InterfaceRow> read_interface_rows();
// A Linux interface's receive speed from its "speed" file in Mbps (none when unreadable), as
// Windows gives it: all ones when not known (-1, 0 or no reading).
uint64_t link_speed_from_mbps(std::optional<int64_t> mbps);
// The rows of a MIB_IF_TABLE2 (a 32-bit count, then rows from offset 8), at most 512.
std::vector<InterfaceRow> parse_interface_table(std::span<const std::byte> table);
// A GUID's 16 bytes as "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}".
std::string guid_text(std::span<const std::byte, 16> guid);

// The network-class devices' driver dates (FILETIME) by their NetCfgInstanceId, upper-case.
std::vector<std::pair<std::string, uint64_t>> network_driver_dates();

// The GUID texts of the first 16 Wi-Fi interfaces; empty when WLAN does not answer.
std::vector<std::string> wifi_interface_guids();

// What Windows withheld of a Wi-Fi connection. Windows 11 24H2 and later give the access
// point's details only to apps that may use the location, and answer "access denied" (5) to
// others: the current connection's attributes (All) or the list of access points (Band).
enum class WifiWithheld : uint8_t { Nothing, Band, All };

struct WifiConnection {
    uint32_t signal_quality = 0;
    uint32_t phy_type = 0;
    uint32_t rx_kbps = 0;
    std::optional<uint32_t> centre_khz;  // of the connected access point's entry
    WifiWithheld withheld = WifiWithheld::Nothing;  // with All, the figures above are not known
};
std::optional<WifiConnection> wifi_connection(const std::string& guid);

// Whether a WLAN call's status is the location refusal: access denied.
bool is_wifi_location_refusal(uint32_t status);

// The fields read from WLAN_CONNECTION_ATTRIBUTES (at least 604 bytes; none when shorter): the
// association (SSID at 520, BSS type 556, BSSID 560, PHY type 568, signal 576, receive rate 580)
// and the security's bSecurityEnabled (588).
struct WifiAttributes {
    uint32_t bss_type = 0;
    std::array<std::byte, 6> bssid{};
    uint32_t phy_type = 0;
    uint32_t signal_quality = 0;
    uint32_t rx_kbps = 0;
    bool security_enabled = false;  // the list of access points is asked with the same flag
};
constexpr size_t wifi_attributes_bytes = 604;
constexpr size_t wifi_attributes_ssid_at = 520;
std::optional<WifiAttributes> parse_wifi_attributes(std::span<const std::byte> bytes);

// The centre frequency (kHz, at 92) of the first among the first 256 entries of a WLAN_BSS_LIST
// (total size, count, then 360-byte entries from offset 8) whose BSSID (at 40) is `bssid`;
// none when no whole entry in `list` matches.
std::optional<uint32_t> wifi_bss_centre_khz(std::span<const std::byte> list, const std::array<std::byte, 6>& bssid);

// ---- Graphics, displays, batteries ----

struct GraphicsAdapterAnswers {
    uint32_t luid_low = 0;
    int32_t luid_high = 0;
    std::optional<uint32_t> adapter_type;  // none when not answered
    std::string name;
    uint64_t dedicated_bytes = 0;
    uint64_t shared_bytes = 0;
    std::optional<uint64_t> umd_version;
};
// Every adapter the graphics kernel lists, in its order; empty without the calls (Wine).
std::vector<GraphicsAdapterAnswers> read_graphics_adapters();

// A display-class device: its description, driver version, driver date and PCIe link.
struct DisplayDeviceAnswers {
    std::string description;
    std::optional<std::string> driver_version;
    std::optional<uint64_t> driver_date;  // FILETIME
    std::optional<PcieLinkReading> link;
};
std::vector<DisplayDeviceAnswers> read_display_devices();

// The live figures of the adapters, by LUID.
struct GraphicsLiveAnswers {
    uint32_t luid_low = 0;
    int32_t luid_high = 0;
    std::optional<uint32_t> temperature_tenths;
    std::optional<uint64_t> frequency_hz;
    std::optional<uint64_t> max_frequency_hz;
};
std::vector<GraphicsLiveAnswers> read_graphics_live();

struct DisplayAnswers {
    std::string name;
    std::vector<std::byte> edid;  // Linux: the name comes from here
    uint32_t width = 0;
    uint32_t height = 0;
    uint32_t refresh_numerator = 0;
    uint32_t refresh_denominator = 0;
    std::optional<uint32_t> best_mode_hz;  // the fastest mode at this size; none without the source name
    bool hdr_supported = false;
    bool hdr_on = false;
};
std::vector<DisplayAnswers> read_displays();

struct BatteryAnswers {
    std::vector<std::byte> information;  // BATTERY_INFORMATION, 36 bytes
    std::string name;
};
std::vector<BatteryAnswers> read_batteries();
