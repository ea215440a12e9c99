#pragma once
// Collecting the inventory from Windows and the firmware, and keeping its live figures fresh.
// The assembly from the sources' answers is plain functions, so tests hand in answers.

#include <functional>
#include <optional>
#include <utility>
#include <vector>

#include "hardware/firmware_tables.h"
#include "hardware/inventory.h"
#include "sys/hardware_sources.h"
#include "sys/pdh.h"

// The whole inventory and, index for index, the keys the live refresh and the sample need.
// Never fails: a refused source leaves its part empty.
std::pair<HardwareInfo, HardwareKeys> collect_hardware_info();

// The query of the processor's speed in percent of its rated clock; none when refused.
std::optional<CounterQuery> total_performance_query();

// Updates the processor's clock now, each card's clocks and temperature and each drive's
// temperature; everything else stays.
void refresh_live_hardware(HardwareInfo& info, const HardwareKeys& keys, CounterQuery* processor_query);

// ---- The assembly from answers ----

struct ProcessorAnswers {
    ProcessorIdentity identity;
    std::vector<std::byte> records;  // GetLogicalProcessorInformationEx
    uint32_t threads = 0;
    bool firmware_virtualization = false;
    CpuidAnswers cpuid;
    bool hypervisor = false;  // CPUID leaf 1, ECX bit 31
};
std::optional<ProcessorInfo> processor_from(const ProcessorAnswers& answers, const FirmwareFacts& firmware);

struct DriveList {
    std::vector<DriveInfo> drives;
    std::vector<std::string> paths;
};
DriveList drives_from(const std::vector<DiskAnswers>& disks, const std::vector<VolumeAnswer>& volumes);

struct GraphicsList {
    std::vector<GraphicsCard> cards;
    std::vector<AdapterLuid> luids;
};
GraphicsList graphics_from(const std::vector<GraphicsAdapterAnswers>& adapters,
                           const std::vector<DisplayDeviceAnswers>& devices);

// The sentence that says what Windows withheld of a Wi-Fi connection and why; none when nothing.
std::optional<std::string> wifi_withheld_text(WifiWithheld withheld);

std::vector<NetworkAdapter> network_from(const std::vector<InterfaceRow>& rows,
                                         const std::vector<std::pair<std::string, uint64_t>>& driver_dates,
                                         const std::vector<std::string>& wifi_guids,
                                         const std::function<std::optional<WifiConnection>(const std::string&)>& wifi);

std::vector<DisplayInfo> displays_from(const std::vector<DisplayAnswers>& answers);
std::vector<BatteryInfo> batteries_from(const std::vector<BatteryAnswers>& answers);

// The live figures from answers; `counter` is the processor's speed in percent, when read.
void apply_processor_counter(ProcessorInfo& processor, std::optional<double> counter);
void apply_graphics_live(std::vector<GraphicsCard>& cards, const std::vector<AdapterLuid>& luids,
                         const std::vector<GraphicsLiveAnswers>& live);
void apply_drive_live(DriveInfo& drive, const DiskLiveAnswers& live);

// The connected wired and Wi-Fi adapters with their link speed only.
std::vector<NetworkAdapter> connected_network_adapters();
