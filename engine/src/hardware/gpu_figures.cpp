#include "hardware/gpu_figures.h"

#include <algorithm>
#include <cstring>

#include "base/text.h"
#include "base/unicode.h"
#include "sys/env.h"
#include "sys/files.h"
#include "sys/system.h"

namespace {

constexpr uint32_t max_segments = 64;
constexpr uint32_t max_nvidia_devices = 16;
constexpr uint32_t nvml_text_bytes = 96;

bool same_adapter(const KmtAdapter& listed, const AdapterLuid& asked) {
    return listed.luid.low == asked.low && static_cast<uint32_t>(listed.luid.high) == asked.high;
}

std::optional<float> tenths_within(uint32_t tenths, float lowest, float highest) {
    const float value = static_cast<float>(tenths) / 10.0f;
    if (value < lowest || value > highest) return std::nullopt;
    return value;
}

std::optional<uint32_t> whole_mhz(uint64_t hertz) {
    if (hertz < 1'000'000) return std::nullopt;
    return static_cast<uint32_t>(std::min<uint64_t>(hertz / 1'000'000, UINT32_MAX));
}

void read_kernel_figures(const GpuKernelSource& source, const KmtAdapter& adapter, GpuFigures& figures) {
    std::array<std::byte, sizeof(KmtAdapterPerfData)> perf{};
    std::optional<uint32_t> fan_read;
    if (source.query_info(adapter.handle, kmt_info_adapter_perf_data, perf)) {
        if (const auto data = parse_adapter_perf_data(perf)) {
            fan_read = data->fan_rpm;
            if (data->fan_rpm < 20'000) figures.fan_rpm = data->fan_rpm;
            if (data->power >= 1 && data->power <= 2'000) figures.power_share = static_cast<float>(data->power) / 1000.0f;
            if (data->temperature >= 1 && data->temperature <= 1'499)
                figures.temperature = static_cast<float>(data->temperature) / 10.0f;
            figures.memory_clock = whole_mhz(data->memory_frequency);
            figures.memory_clock_max = whole_mhz(data->max_memory_frequency);
        }
    }
    std::array<std::byte, sizeof(KmtAdapterPerfDataCaps)> caps_bytes{};
    if (source.query_info(adapter.handle, kmt_info_adapter_perf_data_caps, caps_bytes)) {
        if (const auto caps = parse_adapter_perf_caps(caps_bytes)) {
            if (caps->max_fan_rpm >= 1 && caps->max_fan_rpm <= 19'999) figures.fan_rpm_max = caps->max_fan_rpm;
            figures.temp_max = tenths_within(caps->temperature_max, 40, 130);
            figures.temp_warning = tenths_within(caps->temperature_warning, 40, 130);
            // A fan that reads 0 counts only when the adapter says it has one.
            if (!figures.fan_rpm_max && fan_read == 0u) figures.fan_rpm.reset();
        }
    }

    const auto statistics = source.query_statistics(kmt_statistics_adapter, adapter.luid, 0);
    const auto counts = statistics ? parse_adapter_statistics(*statistics) : std::nullopt;
    if (!counts) return;
    std::optional<uint64_t> resident;
    for (uint32_t segment = 0; segment < std::min(counts->segment_count, max_segments); ++segment) {
        const auto result = source.query_statistics(kmt_statistics_segment, adapter.luid, segment);
        if (!result) continue;
        const auto aperture = parse_segment_aperture(*result);
        const auto bytes = parse_segment_resident(*result);
        if (aperture != 0u || !bytes) continue;
        resident = resident.value_or(0) + std::min(*bytes, UINT64_MAX - resident.value_or(0));
    }
    figures.dedicated_used = resident;
}

std::string matching_name(std::string_view name) { return ascii_lower(trim_white_space(name)); }

// A C text the library writes into a zero-filled buffer of 96 bytes.
std::string library_text(const std::function<int32_t(char*, uint32_t)>& call) {
    if (!call) return {};
    std::array<char, nvml_text_bytes> buffer{};
    if (call(buffer.data(), nvml_text_bytes) != 0) return {};
    return c_buffer_text(buffer);
}

std::optional<float> share_of_percent(uint32_t percent) {
    if (percent > 100) return std::nullopt;
    return static_cast<float>(percent) / 100.0f;
}

}  // namespace

std::string c_buffer_text(std::span<const char> buffer) {
    const auto end = std::find(buffer.begin(), buffer.end(), '\0');
    const std::string text = valid_utf8(std::string_view(buffer.data(), static_cast<size_t>(end - buffer.begin())));
    return std::string(trim_white_space(text));
}

GpuKernelSource real_gpu_kernel_source() {
    GpuKernelSource source;
    source.enum_adapters = enum_gpu_adapters;
    source.query_info = query_gpu_adapter_info;
    source.query_statistics = query_gpu_statistics;
    source.close_adapter = close_gpu_adapter;
    return source;
}

std::vector<GpuFigures> kernel_gpu_figures(const GpuKernelSource& source, const std::vector<AdapterLuid>& adapters) {
    std::vector<GpuFigures> figures(adapters.size());
    if (adapters.empty() || !source.enum_adapters) return figures;
    const std::vector<KmtAdapter> listed = source.enum_adapters();
    for (size_t i = 0; i < adapters.size(); ++i) {
        const auto found = std::find_if(listed.begin(), listed.end(),
                                        [&](const KmtAdapter& a) { return same_adapter(a, adapters[i]); });
        if (found != listed.end()) read_kernel_figures(source, *found, figures[i]);
    }
    for (const KmtAdapter& adapter : listed) source.close_adapter(adapter.handle);
    return figures;
}

NvidiaSession::NvidiaSession(std::unique_ptr<NvmlLibrary> library, std::vector<NvidiaDevice> devices,
                             std::string driver_version)
    : library_(std::move(library)), devices_(std::move(devices)), driver_version_(std::move(driver_version)) {}

NvidiaSession::~NvidiaSession() {
    if (library_ && library_->shutdown) library_->shutdown();
    library_.reset();  // unloads the library before the device list goes
}

NvidiaLoadEnv real_nvidia_load_env() {
    NvidiaLoadEnv env;
    env.system_folder = [] { return ::system_folder(); };
    env.file_readable = [](const std::string& path) { return file_stamp(path).ok(); };
    env.signature = check_file_signature;
    env.load = load_nvml_library;
    return env;
}

std::optional<NvidiaSession> open_nvidia_session(const NvidiaLoadEnv& env, const HardwareInfo& inventory) {
    const bool has_nvidia = std::any_of(inventory.graphics.begin(), inventory.graphics.end(), [](const GraphicsCard& card) {
        return ascii_lower(card.name).find("nvidia") != std::string::npos;
    });
    if (!has_nvidia) return std::nullopt;
    const std::string path = join_path(env.system_folder(), "nvml.dll");
    if (!env.file_readable(path)) return std::nullopt;
    const auto signature = env.signature(path);
    if (!signature || !signature->trusted ||
        !(ascii_iequals(signature->signer_name, "NVIDIA Corporation") ||
          ascii_iequals(signature->organization, "NVIDIA Corporation")))
        return std::nullopt;
    std::unique_ptr<NvmlLibrary> library = env.load(path);
    if (!library || !library->init || !library->device_count || !library->device_by_index) return std::nullopt;
    if (library->init() != 0) return std::nullopt;  // unloads without a shutdown: it never started

    std::vector<NvidiaDevice> devices;
    uint32_t count = 0;
    if (library->device_count(&count) == 0) {
        for (uint32_t i = 0; i < std::min(count, max_nvidia_devices); ++i) {
            NvmlDevice handle = nullptr;
            if (library->device_by_index(i, &handle) != 0 || !handle) continue;
            std::function<int32_t(char*, uint32_t)> name;
            if (library->device_name)
                name = [&](char* text, uint32_t size) { return library->device_name(handle, text, size); };
            devices.push_back({handle, library_text(name)});
        }
    }
    std::string driver_version = library_text(library->driver_version);
    return NvidiaSession(std::move(library), std::move(devices), std::move(driver_version));
}

std::optional<NvidiaFigures> nvidia_figures(const NvidiaSession& session, const std::string& card_name) {
    const std::string card = matching_name(card_name);
    const NvidiaDevice* device = nullptr;
    for (const NvidiaDevice& d : session.devices()) {
        const std::string name = matching_name(d.name);
        if (!name.empty() && (name == card || card.find(name) != std::string::npos || name.find(card) != std::string::npos)) {
            device = &d;
            break;
        }
    }
    if (!device) return std::nullopt;
    const NvmlLibrary& nv = session.library();
    const NvmlDevice h = device->handle;
    NvidiaFigures f;

    // One unsigned figure: present when the call is there and answers 0.
    const auto read = [h](const std::function<int32_t(NvmlDevice, uint32_t*)>& call) -> std::optional<uint32_t> {
        uint32_t value = 0;
        if (!call || call(h, &value) != 0) return std::nullopt;
        return value;
    };
    const auto read_with = [h](const std::function<int32_t(NvmlDevice, uint32_t, uint32_t*)>& call,
                               uint32_t which) -> std::optional<uint32_t> {
        uint32_t value = 0;
        if (!call || call(h, which, &value) != 0) return std::nullopt;
        return value;
    };
    const auto not_zero = [](std::optional<uint32_t> v) { return v == 0u ? std::nullopt : v; };
    const auto as_float = [](std::optional<uint32_t> v) -> std::optional<float> {
        if (!v) return std::nullopt;
        return static_cast<float>(*v);
    };
    const auto watts = [](std::optional<uint32_t> milliwatts) -> std::optional<float> {
        if (!milliwatts) return std::nullopt;
        return static_cast<float>(*milliwatts) / 1000.0f;
    };

    f.core_clock = read_with(nv.clock_info, 0);
    f.core_clock_max = not_zero(read_with(nv.max_clock_info, 0));
    f.memory_clock = read_with(nv.clock_info, 2);
    f.memory_clock_max = not_zero(read_with(nv.max_clock_info, 2));
    f.temperature = as_float(read_with(nv.temperature, 0));
    f.slowdown_temp = as_float(not_zero(read_with(nv.temperature_threshold, 1)));
    f.shutdown_temp = as_float(not_zero(read_with(nv.temperature_threshold, 0)));
    if (const auto fan = read(nv.fan_speed)) f.fan_duty = share_of_percent(*fan);
    f.power = watts(read(nv.power_usage));
    f.power_limit = watts(not_zero(read(nv.enforced_power_limit)));
    const auto coder = [h](const std::function<int32_t(NvmlDevice, uint32_t*, uint32_t*)>& call) -> std::optional<float> {
        uint32_t percent = 0;
        uint32_t period = 0;
        if (!call || call(h, &percent, &period) != 0) return std::nullopt;
        return share_of_percent(percent);
    };
    f.encoder_load = coder(nv.encoder_utilization);
    f.decoder_load = coder(nv.decoder_utilization);
    if (const auto pstate = read(nv.performance_state); pstate && *pstate < 16) f.pstate = pstate;
    const auto link = [&](const auto& generation, const auto& width) -> std::optional<std::pair<uint32_t, uint32_t>> {
        const auto g = read(generation);
        const auto w = read(width);
        if (!g || !w || *g == 0 || *w == 0) return std::nullopt;
        return std::pair{*g, *w};
    };
    f.pcie_link = link(nv.pcie_generation, nv.pcie_width);
    f.pcie_link_max = link(nv.pcie_max_generation, nv.pcie_max_width);
    const auto receive = read_with(nv.pcie_throughput, 1);
    const auto transmit = read_with(nv.pcie_throughput, 0);
    if (receive && transmit) f.pcie_bytes_per_sec = (uint64_t{*receive} + *transmit) * 1024;
    f.bus_width = not_zero(read(nv.memory_bus_width));
    f.cuda_cores = not_zero(read(nv.gpu_cores));
    if (nv.vbios_version)
        f.vbios_version = library_text([&](char* text, uint32_t size) { return nv.vbios_version(h, text, size); });
    NvmlUtilization utilization{};
    if (nv.utilization && nv.utilization(h, &utilization) == 0) {
        f.load = share_of_percent(utilization.gpu);
        f.memory_load = share_of_percent(utilization.memory);
    }
    NvmlMemory memory{};
    if (nv.memory_info && nv.memory_info(h, &memory) == 0 && memory.total != 0) {
        f.memory_total = memory.total;
        f.memory_used = memory.used;
    }
    uint64_t reasons = 0;
    if (nv.throttle_reasons && nv.throttle_reasons(h, &reasons) == 0) f.throttle_reasons = reasons;
    f.driver_version = session.driver_version();
    return f;
}
