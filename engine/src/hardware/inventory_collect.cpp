/*
 * Turns the raw answers of Windows and the firmware into the HardwareInfo inventory and keeps its
 * live figures current. collect_hardware_info reads each source and passes its answers to the
 * plain assembly functions. It returns drive paths and adapter LUIDs in the same order as
 * info.drives and info.graphics. refresh_live_hardware relies on that alignment to read fresh
 * clocks and temperatures and apply them through the apply_ functions.
 */
#include "hardware/inventory_collect.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include <fmt/format.h>

#include "base/unicode.h"
#include "hardware/inventory_parsers.h"
#include "sys/system.h"

namespace {

// A reading is kept only when its current speed is 1 to 9 and its width is nonzero; the maxima are
// copied unchecked.
std::optional<PcieLink> pcie_link_from(const std::optional<PcieLinkReading>& reading) {
    if (!reading || reading->speed < 1 || reading->speed > 9 || reading->width == 0) return std::nullopt;
    return PcieLink{reading->speed, reading->width, reading->max_speed, reading->max_width};
}

// An empty answer means no log was read.
std::optional<std::span<const std::byte>> health_log_of(const std::vector<std::byte>& answer) {
    if (answer.empty()) return std::nullopt;
    return nvme_log_in_answer(answer);
}

// Each 16-bit quarter becomes one dotted field, highest first: quarters 31, 0, 101 and 4660 give
// "31.0.101.4660".
std::string version_text(uint64_t version) {
    return fmt::format("{}.{}.{}.{}", (version >> 48) & 0xFFFF, (version >> 32) & 0xFFFF, (version >> 16) & 0xFFFF,
                       version & 0xFFFF);
}

bool same_ascii_text(std::string_view a, std::string_view b) { return a.size() == b.size() && ascii_iequals(a, b); }

}  // namespace

// No name means no processor, even when counts were read. Zero threads becomes 1. Virtualization
// is true when either the firmware setting or the hypervisor bit is set.
std::optional<ProcessorInfo> processor_from(const ProcessorAnswers& answers, const FirmwareFacts& firmware) {
    if (!answers.identity.name) return std::nullopt;
    ProcessorInfo processor;
    processor.name = fold_white_space(*answers.identity.name);
    const ProcessorCounts counts = processor_counts(answers.records);
    processor.performance_cores = counts.performance_cores;
    processor.efficient_cores = counts.efficient_cores;
    processor.l2_bytes = counts.l2_bytes;
    processor.l3_bytes = counts.l3_bytes;
    processor.threads = answers.threads == 0 ? 1 : answers.threads;
    processor.base_mhz = base_clock(answers.identity.mhz, firmware.rated_mhz);
    processor.max_mhz = firmware.max_mhz;
    processor.virtualization = answers.firmware_virtualization || answers.hypervisor;
    processor.features = processor_features({answers.cpuid.leaf1_ecx, answers.cpuid.leaf7_ebx, answers.cpuid.xcr0});
    return processor;
}

// Each disk's path is pushed beside its DriveInfo, and both are sorted together by device number,
// so paths stay index for index.
DriveList drives_from(const std::vector<DiskAnswers>& disks, const std::vector<VolumeAnswer>& volumes) {
    DriveList list;
    for (const DiskAnswers& disk : disks) {
        const StorageDescriptor descriptor = parse_storage_descriptor(disk.descriptor);
        // Bus type 17 is the one drive_kind_of maps to Nvme. Only such drives get a health log, a
        // PCIe link and the log's temperature.
        const bool nvme = descriptor.bus_type == 17;
        DriveInfo drive;
        drive.model = drive_model_text(descriptor.vendor, descriptor.product);
        drive.firmware = descriptor.revision;
        drive.kind = drive_kind_of(descriptor.bus_type, disk.seek_penalty);
        drive.size_bytes = disk.size_bytes;
        drive.device_number = disk.device_number;
        const auto log = nvme ? health_log_of(disk.health_answer) : std::nullopt;
        if (log) drive.health = drive_health_from_log(*log);
        // The failure-prediction flag fills health only when no NVMe log did.
        if (!drive.health && disk.predict_failure) drive.health = DriveHealth{*disk.predict_failure, std::nullopt, std::nullopt};
        // Volumes attach by device number, so one disk can own several, and a volume on no listed
        // disk is dropped.
        for (const VolumeAnswer& volume : volumes)
            if (volume.disk == disk.device_number)
                drive.volumes.push_back({volume.name, volume.free_bytes, volume.total_bytes});
        if (nvme) drive.link = pcie_link_from(disk.link);
        drive.temperature_c = storage_temperature(disk.temperature);
        if (!drive.temperature_c && nvme && log) drive.temperature_c = nvme_log_temperature(*log);
        drive.trim = disk.trim;
        // Only 1 and 2 set write_cache; other values leave it unknown.
        if (disk.write_cache == 1u) drive.write_cache = false;
        if (disk.write_cache == 2u) drive.write_cache = true;
        list.drives.push_back(std::move(drive));
        list.paths.push_back(disk.path);
    }
    sort_drives_by_number(list.drives, list.paths);
    return list;
}

// Skips adapters that are software renderers, nameless, a repeated LUID, or a twin of a kept card
// by name and dedicated bytes. A LUID is pushed only for kept cards, so luids[i] belongs to
// cards[i]. A display device whose description equals the name, ignoring ASCII case, supplies the
// date, the link and, when umd_version is absent, the driver version.
GraphicsList graphics_from(const std::vector<GraphicsAdapterAnswers>& adapters,
                           const std::vector<DisplayDeviceAnswers>& devices) {
    GraphicsList list;
    for (const GraphicsAdapterAnswers& adapter : adapters) {
        if (adapter.adapter_type && (*adapter.adapter_type & 4) != 0) continue;  // a software renderer
        if (adapter.name.empty()) continue;
        const AdapterLuid luid{static_cast<uint32_t>(adapter.luid_high), adapter.luid_low};
        if (std::find(list.luids.begin(), list.luids.end(), luid) != list.luids.end()) continue;
        const bool twin = std::any_of(list.cards.begin(), list.cards.end(), [&](const GraphicsCard& card) {
            return card.name == adapter.name && card.dedicated_bytes == adapter.dedicated_bytes;
        });
        if (twin) continue;
        list.luids.push_back(luid);
        GraphicsCard card;
        card.name = adapter.name;
        card.dedicated_bytes = adapter.dedicated_bytes;
        card.shared_bytes = adapter.shared_bytes;
        if (adapter.umd_version) card.driver_version = version_text(*adapter.umd_version);
        const auto device = std::find_if(devices.begin(), devices.end(), [&](const DisplayDeviceAnswers& d) {
            return same_ascii_text(d.description, adapter.name);
        });
        if (device != devices.end()) {
            if (!card.driver_version) card.driver_version = device->driver_version;
            if (device->driver_date) card.driver_date = driver_date_text(*device->driver_date);
            card.link = pcie_link_from(device->link);
        }
        list.cards.push_back(std::move(card));
    }
    return list;
}

// Nothing gives none, which leaves wifi_note empty.
std::optional<std::string> wifi_withheld_text(WifiWithheld withheld) {
    switch (withheld) {
        case WifiWithheld::Nothing: break;
        case WifiWithheld::Band:
            return "Windows shows the Wi-Fi band only to apps allowed to use your location, so it is not known.";
        case WifiWithheld::All:
            return "Windows shows Wi-Fi details only to apps allowed to use your location, so the standard, band and "
                   "signal are not known.";
    }
    return std::nullopt;
}

// At most 512 rows are read. Types 6 and 71 become Wired and Wi-Fi, and non-hardware and filter
// rows are dropped. A row whose description was seen before is dropped, so the first one wins.
// Driver dates and Wi-Fi details need the row's GUID.
std::vector<NetworkAdapter> network_from(const std::vector<InterfaceRow>& rows,
                                         const std::vector<std::pair<std::string, uint64_t>>& driver_dates,
                                         const std::vector<std::string>& wifi_guids,
                                         const std::function<std::optional<WifiConnection>(const std::string&)>& wifi) {
    std::vector<NetworkAdapter> adapters;
    for (size_t i = 0; i < rows.size() && i < 512; ++i) {
        const InterfaceRow& row = rows[i];
        if (row.type != 6 && row.type != 71) continue;
        if (!row.hardware || row.filter) continue;
        const bool seen = std::any_of(adapters.begin(), adapters.end(),
                                      [&](const NetworkAdapter& a) { return a.description == row.description; });
        if (seen) continue;
        NetworkAdapter adapter;
        adapter.kind = row.type == 6 ? AdapterKind::Wired : AdapterKind::WiFi;
        adapter.description = row.description;
        adapter.alias = row.alias;
        adapter.connected = row.connected;
        // All ones is Windows' "speed not known", which reads as no speed.
        const bool speed_known = row.receive_bits_per_second != UINT64_MAX;
        // A disconnected adapter reports 0, whatever its row says.
        adapter.link_bits_per_second = row.connected && speed_known ? row.receive_bits_per_second : 0;
        if (!row.guid.empty())
            for (const auto& [id, filetime] : driver_dates)
                if (id == row.guid) {
                    adapter.driver_date = driver_date_text(filetime);
                    break;
                }
        const bool wifi_interface =
            !row.guid.empty() && std::find(wifi_guids.begin(), wifi_guids.end(), row.guid) != wifi_guids.end();
        // An empty callback, as connected_network_adapters passes, skips the Wi-Fi details.
        if (adapter.connected && adapter.kind == AdapterKind::WiFi && wifi_interface && wifi) {
            if (const auto connection = wifi(row.guid)) {
                adapter.wifi_note = wifi_withheld_text(connection->withheld);
                // With everything withheld, only the note is set. Otherwise the signal is capped
                // at 100, and the receive kbit/s times 1000 fills a missing link speed: 866,700
                // gives 866,700,000.
                if (connection->withheld != WifiWithheld::All) {
                    adapter.signal_percent = std::min<uint32_t>(connection->signal_quality, 100);
                    adapter.wifi_standard = wifi_standard_text(connection->phy_type);
                    if (connection->centre_khz) adapter.band = wifi_band_text(*connection->centre_khz);
                    if (adapter.link_bits_per_second == 0)
                        adapter.link_bits_per_second = uint64_t{connection->rx_kbps} * 1000;
                }
            }
        }
        adapters.push_back(std::move(adapter));
    }
    sort_network_adapters(adapters);
    return adapters;
}

// An empty name falls back to the EDID's monitor name. The highest refresh is never below the
// current one.
std::vector<DisplayInfo> displays_from(const std::vector<DisplayAnswers>& answers) {
    std::vector<DisplayInfo> displays;
    for (const DisplayAnswers& answer : answers) {
        DisplayInfo display;
        display.name = answer.name.empty() ? edid_monitor_name(answer.edid) : answer.name;
        display.width = answer.width;
        display.height = answer.height;
        display.refresh_hz = refresh_rate_hz(answer.refresh_numerator, answer.refresh_denominator);
        display.max_refresh_hz = std::max(answer.best_mode_hz.value_or(0), display.refresh_hz);
        display.hdr_supported = answer.hdr_supported;
        display.hdr_on = answer.hdr_on;
        displays.push_back(std::move(display));
    }
    return displays;
}

// Rejected answers leave no entry, so the result can be shorter than the input.
std::vector<BatteryInfo> batteries_from(const std::vector<BatteryAnswers>& answers) {
    std::vector<BatteryInfo> batteries;
    for (const BatteryAnswers& answer : answers)
        if (auto battery = battery_from_information(answer.information, answer.name)) batteries.push_back(std::move(*battery));
    return batteries;
}

// Without a base clock, the current clock is left alone. Otherwise it is cleared first, so a
// missing, non-finite or non-positive counter leaves it unset rather than stale. 115 percent of
// 3,200 MHz rounds to 3,680 MHz; results are held at the uint32 maximum.
void apply_processor_counter(ProcessorInfo& processor, std::optional<double> counter) {
    if (!processor.base_mhz) return;
    processor.current_mhz.reset();
    if (!counter || !std::isfinite(*counter) || !(*counter > 0)) return;
    const double mhz = std::round(*counter * *processor.base_mhz / 100);
    processor.current_mhz = mhz >= 4294967295.0 ? std::numeric_limits<uint32_t>::max() : static_cast<uint32_t>(mhz);
}

// Each card looks up its answer by LUID, so the order of the answers does not matter; a card
// without an answer keeps its figures.
void apply_graphics_live(std::vector<GraphicsCard>& cards, const std::vector<AdapterLuid>& luids,
                         const std::vector<GraphicsLiveAnswers>& live) {
    for (size_t i = 0; i < cards.size() && i < luids.size(); ++i) {
        const auto found = std::find_if(live.begin(), live.end(), [&](const GraphicsLiveAnswers& a) {
            return AdapterLuid{static_cast<uint32_t>(a.luid_high), a.luid_low} == luids[i];
        });
        if (found == live.end()) continue;
        GraphicsCard& card = cards[i];
        // Tenths from 1 to 1999 give 0.1 to 199.9 °C; other values keep the old temperature.
        if (found->temperature_tenths && *found->temperature_tenths >= 1 && *found->temperature_tenths <= 1999)
            card.temperature_c = static_cast<float>(*found->temperature_tenths) / 10.0f;
        // A missing or zero frequency leaves both clocks as they are. Otherwise the clock is set
        // in whole MHz, truncated, and a missing maximum clears the old one so that it never sits
        // beside a new clock.
        if (found->frequency_hz && *found->frequency_hz != 0) {
            card.clock_mhz = static_cast<uint32_t>(std::min<uint64_t>(*found->frequency_hz / 1'000'000, UINT32_MAX));
            const uint64_t max = found->max_frequency_hz.value_or(0);
            if (max != 0)
                card.max_clock_mhz = static_cast<uint32_t>(std::min<uint64_t>(max / 1'000'000, UINT32_MAX));
            else
                card.max_clock_mhz.reset();
        }
    }
}

// When neither the storage query nor, for NVMe only, the log gives a temperature, the old one
// stays.
void apply_drive_live(DriveInfo& drive, const DiskLiveAnswers& live) {
    if (const auto t = storage_temperature(live.temperature)) {
        drive.temperature_c = t;
        return;
    }
    if (drive.kind != DriveKind::Nvme) return;
    if (const auto log = health_log_of(live.health_answer))
        if (const auto t = nvme_log_temperature(*log)) drive.temperature_c = t;
}

// The firmware tables are parsed first because processor_from reads their rated and maximum
// clocks. memory_sticks is moved out before that, which is safe because processor_from never reads
// it.
std::pair<HardwareInfo, HardwareKeys> collect_hardware_info() {
    HardwareInfo info;
    HardwareKeys keys;
    const std::vector<std::byte> tables = read_smbios_tables();
    FirmwareFacts firmware = parse_raw_smbios(tables);
    info.memory_sticks = std::move(firmware.memory_sticks);
    info.memory_slots = firmware.memory_slots;
    info.system_maker = firmware.system_maker;
    info.system_model = firmware.system_model;
    info.board_maker = firmware.board_maker;
    info.board_model = firmware.board_model;
    info.firmware_vendor = firmware.firmware_vendor;
    info.firmware_version = firmware.firmware_version;
    info.firmware_date = firmware.firmware_date;

    if (const auto memory = read_memory_status()) info.total_memory = memory->total;

    const auto adapters = read_graphics_adapters();
    // With no adapters, the display devices are not read and the LUID keys stay empty.
    if (!adapters.empty()) {
        GraphicsList graphics = graphics_from(adapters, read_display_devices());
        info.graphics = std::move(graphics.cards);
        keys.adapter_luids = std::move(graphics.luids);
    }

    DriveList drives = drives_from(read_disks(), read_volumes());
    info.drives = std::move(drives.drives);
    keys.drive_paths = std::move(drives.paths);

    ProcessorAnswers processor;
    processor.identity = read_processor_identity();
    processor.records = logical_processor_info();
    processor.threads = processor_count();
    processor.firmware_virtualization = firmware_virtualization_enabled();
    processor.cpuid = cpuid_answers();
    processor.hypervisor = (processor.cpuid.leaf1_ecx >> 31) & 1;
    info.processor = processor_from(processor, firmware);

    // wifi_connection is the callback network_from calls for each connected Wi-Fi interface.
    info.network_adapters = network_from(read_interface_rows(), network_driver_dates(), wifi_interface_guids(),
                                         wifi_connection);
    info.displays = displays_from(read_displays());
    info.batteries = batteries_from(read_batteries());
    return {std::move(info), std::move(keys)};
}

// The one counter is the total processor performance percent, which apply_processor_counter scales
// by the base clock.
std::optional<CounterQuery> total_performance_query() {
    return open_pdh_query({"\\Processor Information(_Total)\\% Processor Performance"});
}

// A failed counter collection still calls apply_processor_counter with none, which clears
// current_mhz. Graphics live answers are read once for all cards; each drive is read through its
// own path.
void refresh_live_hardware(HardwareInfo& info, const HardwareKeys& keys, CounterQuery* processor_query) {
    if (processor_query && info.processor && info.processor->base_mhz) {
        std::optional<double> counter;
        if (collect_pdh_query(*processor_query)) {
            const CounterArray values = pdh_counter_array(*processor_query, 0);
            if (!values.empty()) counter = values.front().second;
        }
        apply_processor_counter(*info.processor, counter);
    }
    if (!info.graphics.empty() && !keys.adapter_luids.empty())
        apply_graphics_live(info.graphics, keys.adapter_luids, read_graphics_live());
    for (size_t i = 0; i < info.drives.size() && i < keys.drive_paths.size(); ++i)
        if (const auto live = read_disk_live(keys.drive_paths[i], info.drives[i].kind == DriveKind::Nvme))
            apply_drive_live(info.drives[i], *live);
}

// Disconnected rows are removed before network_from runs. With no dates, GUIDs or callback, the
// adapters carry only kind, names, connection and link speed.
std::vector<NetworkAdapter> connected_network_adapters() {
    std::vector<InterfaceRow> rows = read_interface_rows();
    std::erase_if(rows, [](const InterfaceRow& row) { return !row.connected; });
    std::vector<NetworkAdapter> adapters = network_from(rows, {}, {}, {});
    return adapters;
}
