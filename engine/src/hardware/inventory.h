#pragma once
// The inventory of the PC's parts. The collectors fill it; everything else only reads it.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

struct ProcessorInfo {
    std::string name;                   // white-space runs folded to one space
    std::vector<std::string> features;  // subset of "SSE4.2", "AVX", "AVX2", "FMA3", "AVX-512", "AES", "SHA", in this order
    std::optional<uint32_t> base_mhz;
    std::optional<uint32_t> max_mhz;
    std::optional<uint32_t> current_mhz;  // set by the live refresh only
    uint64_t l2_bytes = 0;
    uint64_t l3_bytes = 0;
    uint32_t performance_cores = 0;
    uint32_t efficient_cores = 0;
    uint32_t threads = 1;
    std::optional<bool> virtualization;
};

struct MemoryStick {
    std::string slot;
    std::string bank;
    std::string kind;  // "DDR4", "LPDDR5", ... or empty
    std::string maker;
    std::string part_number;
    std::optional<uint32_t> voltage_mv;  // 500 to 3000
    std::optional<uint32_t> rank;        // 1 to 15
    uint64_t size_bytes = 0;
    uint32_t speed_mts = 0;       // 0 when unknown
    uint32_t configured_mts = 0;  // 0 when unknown
};

// Current and highest PCI Express generation and lanes of a device.
struct PcieLink {
    uint32_t generation = 0;
    uint32_t lanes = 0;
    uint32_t max_generation = 0;
    uint32_t max_lanes = 0;
    bool operator==(const PcieLink&) const = default;
};

struct GraphicsCard {
    std::string name;  // never empty
    std::optional<std::string> driver_version;
    std::optional<std::string> driver_date;
    std::optional<uint32_t> clock_mhz;      // live
    std::optional<uint32_t> max_clock_mhz;  // live
    std::optional<float> temperature_c;     // live
    uint64_t dedicated_bytes = 0;
    uint64_t shared_bytes = 0;
    std::optional<PcieLink> link;
};

enum class DriveKind { Nvme = 0, Ssd = 1, HardDisk = 2, Usb = 3, Unknown = 4 };

struct VolumeInfo {
    std::string name;  // "C:"
    uint64_t free_bytes = 0;
    uint64_t total_bytes = 0;
};

// The fields of an NVMe SMART / health log.
struct NvmeHealth {
    uint8_t critical_warning = 0;
    uint8_t available_spare = 0;
    uint8_t spare_threshold = 0;
    uint64_t bytes_read = 0;
    uint64_t bytes_written = 0;
    uint64_t power_on_hours = 0;
    uint64_t power_cycles = 0;
    uint64_t unsafe_shutdowns = 0;
    uint64_t media_errors = 0;
    uint64_t error_log_entries = 0;
    uint32_t warning_temp_minutes = 0;
    uint32_t critical_temp_minutes = 0;
    bool operator==(const NvmeHealth&) const = default;
};

struct DriveHealth {
    bool warning = false;
    std::optional<uint32_t> percentage_used;
    std::optional<NvmeHealth> nvme;
};

struct DriveInfo {
    DriveKind kind = DriveKind::Unknown;
    std::string model;
    std::string firmware;
    uint64_t size_bytes = 0;
    uint32_t device_number = 0;
    std::vector<VolumeInfo> volumes;
    std::optional<DriveHealth> health;
    std::optional<float> temperature_c;  // 1 to 149; live
    std::optional<PcieLink> link;
    std::optional<bool> trim;
    std::optional<bool> write_cache;
};

enum class AdapterKind { Wired = 0, WiFi = 1, Other = 2 };

struct NetworkAdapter {
    std::string alias;
    std::string description;
    std::optional<std::string> wifi_standard;
    std::optional<std::string> band;
    std::optional<std::string> driver_date;
    std::optional<uint32_t> signal_percent;
    std::optional<std::string> wifi_note;  // why Windows withheld Wi-Fi details
    uint64_t link_bits_per_second = 0;
    bool connected = false;
    AdapterKind kind = AdapterKind::Other;
};

struct DisplayInfo {
    std::string name;
    uint32_t width = 0;
    uint32_t height = 0;
    uint32_t refresh_hz = 0;
    uint32_t max_refresh_hz = 0;
    bool hdr_supported = false;
    bool hdr_on = false;
};

struct BatteryInfo {
    std::string name = "Battery";
    std::optional<uint32_t> cycles;
    uint64_t design_capacity_mwh = 0;
    uint64_t full_capacity_mwh = 0;
};

struct HardwareInfo {
    std::optional<ProcessorInfo> processor;
    std::vector<MemoryStick> memory_sticks;
    std::optional<uint32_t> memory_slots;
    uint64_t total_memory = 0;
    std::vector<GraphicsCard> graphics;
    std::vector<DriveInfo> drives;
    std::vector<NetworkAdapter> network_adapters;
    std::vector<DisplayInfo> displays;
    std::vector<BatteryInfo> batteries;
    std::string system_maker;
    std::string system_model;
    std::string board_maker;
    std::string board_model;
    std::string firmware_vendor;
    std::string firmware_version;
    std::string firmware_date;
};

// A graphics adapter's locally unique identifier, compared bit for bit.
struct AdapterLuid {
    uint32_t high = 0;
    uint32_t low = 0;
    bool operator==(const AdapterLuid&) const = default;
};

// Returned beside HardwareInfo: each drive's device path and each graphics card's LUID, index
// for index, for the live refresh and the hardware sample.
struct HardwareKeys {
    std::vector<std::string> drive_paths;
    std::vector<AdapterLuid> adapter_luids;
};

// The maker named by a drive's model text ("WDC WD10..." gives "WD"); empty when it has no word.
std::string drive_maker(std::string_view model);

// A drive's short name: its maker, with its size when another drive has the same maker.
std::string drive_label(const std::vector<DriveInfo>& drives, size_t index);

// A size in decimal units: "512 GB", "2 TB", "1.5 TB".
std::string decimal_size_text(uint64_t bytes);
