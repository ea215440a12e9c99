#pragma once
// The inventory readers' work over the bytes Windows, the firmware or Linux give: processor
// records and features, storage answers, the NVMe health log, network rows, Wi-Fi figures,
// display rates, EDID and battery answers. Pure functions; the sys layer only fetches bytes.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "hardware/inventory.h"
#include "sys/hardware_sources.h"

// ---- Processor ----

struct ProcessorCounts {
    uint32_t performance_cores = 0;
    uint32_t efficient_cores = 0;
    uint64_t l2_bytes = 0;
    uint64_t l3_bytes = 0;
};
// Cores by efficiency class and the level 2 and 3 caches from GetLogicalProcessorInformationEx records.
ProcessorCounts processor_counts(std::span<const std::byte> records);

// The processor's name with white-space runs folded to one blank and trimmed.
std::string fold_white_space(std::string_view text);

// The registry's `~MHz` when at least 101, else the firmware's rated clock.
std::optional<uint32_t> base_clock(std::optional<uint32_t> registry_mhz, std::optional<uint32_t> firmware_mhz);

// The CPUID and XGETBV answers the feature list is made from.
struct CpuFeatureBits {
    uint32_t leaf1_ecx = 0;
    uint32_t leaf7_ebx = 0;
    uint64_t xcr0 = 0;  // 0 when XGETBV may not be used
};
std::vector<std::string> processor_features(const CpuFeatureBits& bits);

// ---- Device properties ----

// A driver date from its FILETIME: "21 June 2006"; none for 0 or a year outside 1990 to 2199.
std::optional<std::string> driver_date_text(uint64_t filetime);

// ---- Drives ----

// The texts and bus type of a STORAGE_DEVICE_DESCRIPTOR of `bytes` (the count Windows returned).
struct StorageDescriptor {
    uint32_t bus_type = 0;  // 7 USB, 17 NVMe
    std::string vendor;
    std::string product;
    std::string revision;
};
StorageDescriptor parse_storage_descriptor(std::span<const std::byte> bytes);
// The product alone when the vendor is empty or begins it, else "vendor product".
std::string drive_model_text(std::string_view vendor, std::string_view product);
// The kind from the bus type and the seek-penalty answer (none when not answered).
DriveKind drive_kind_of(uint32_t bus_type, std::optional<bool> seek_penalty);
// A STORAGE_TEMPERATURE_DATA_DESCRIPTOR's first temperature when from 1 to 149 °C.
std::optional<float> storage_temperature(std::span<const std::byte> bytes);
// The NVMe health log inside a protocol-specific answer of `bytes` bytes; none when short.
std::optional<std::span<const std::byte>> nvme_log_in_answer(std::span<const std::byte> bytes);
// The health a log gives: warning and life used from 6 bytes on, every field from 200 on.
std::optional<DriveHealth> drive_health_from_log(std::span<const std::byte> log);
// The log's composite temperature in °C when from 274 to 422 K.
std::optional<float> nvme_log_temperature(std::span<const std::byte> log);
// The drives sorted by device number (stable), their paths moved along.
void sort_drives_by_number(std::vector<DriveInfo>& drives, std::vector<std::string>& paths);

// ---- Network ----

// Connected before not connected, then wired before Wi-Fi; stable.
void sort_network_adapters(std::vector<NetworkAdapter>& adapters);
std::optional<std::string> wifi_standard_text(uint32_t phy_type);
std::optional<std::string> wifi_band_text(uint32_t centre_khz);

// ---- Displays ----

// numerator / denominator rounded half away from zero; 0 when the denominator is 0.
uint32_t refresh_rate_hz(uint32_t numerator, uint32_t denominator);
// The monitor-name descriptor of an EDID block; empty when it has none.
std::string edid_monitor_name(std::span<const std::byte> edid);

// ---- Batteries ----

// A BATTERY_INFORMATION answer: none for a design capacity of 0 or relative units.
std::optional<BatteryInfo> battery_from_information(std::span<const std::byte> info, std::string_view name);
