// The graphics figures of a hardware sample, read through sample_hardware with a graphics
// kernel that answers from byte fixtures of the public layouts and a stand-in of NVIDIA's
// library.
#include "hardware/gpu_figures.h"

#include <cstring>
#include <map>

#include <gtest/gtest.h>

#include "hardware/hardware_monitor.h"
#include "sys/env.h"

namespace {

// A graphics kernel whose adapters answer from the bytes a test sets.
struct FakeKernel {
    struct Adapter {
        uint32_t handle = 0;
        GpuLuid luid;
        std::optional<KmtAdapterPerfData> perf;
        std::optional<KmtAdapterPerfDataCaps> caps;
        std::optional<uint32_t> segment_count;
        std::map<uint32_t, std::pair<uint32_t, uint64_t>> segments;  // id: aperture, resident bytes
    };
    std::vector<Adapter> adapters;
    std::vector<uint32_t> open_handles;

    Adapter& add(uint32_t handle, GpuLuid luid) {
        adapters.push_back({handle, luid, {}, {}, {}, {}});
        return adapters.back();
    }

    GpuKernelSource source() {
        GpuKernelSource s;
        s.enum_adapters = [this] {
            std::vector<KmtAdapter> listed;
            for (const Adapter& a : adapters) {
                listed.push_back({a.handle, a.luid});
                open_handles.push_back(a.handle);
            }
            return listed;
        };
        s.query_info = [this](uint32_t handle, uint32_t type, std::span<std::byte> data) {
            for (const Adapter& a : adapters) {
                if (a.handle != handle) continue;
                if (type == kmt_info_adapter_perf_data && a.perf && data.size() == sizeof(KmtAdapterPerfData)) {
                    std::memcpy(data.data(), &*a.perf, sizeof *a.perf);
                    return true;
                }
                if (type == kmt_info_adapter_perf_data_caps && a.caps && data.size() == sizeof(KmtAdapterPerfDataCaps)) {
                    std::memcpy(data.data(), &*a.caps, sizeof *a.caps);
                    return true;
                }
            }
            return false;
        };
        s.query_statistics = [this](uint32_t type, GpuLuid luid, uint32_t id) -> std::optional<std::array<std::byte, 776>> {
            for (const Adapter& a : adapters) {
                if (!(a.luid == luid)) continue;
                std::array<std::byte, 776> result{};
                if (type == kmt_statistics_adapter && a.segment_count) {
                    std::memcpy(result.data(), &*a.segment_count, 4);  // NbSegments
                    return result;
                }
                const auto segment = a.segments.find(id);
                if (type == kmt_statistics_segment && segment != a.segments.end()) {
                    std::memcpy(result.data() + 16, &segment->second.second, 8);  // BytesResident
                    std::memcpy(result.data() + 40, &segment->second.first, 4);   // Aperture
                    return result;
                }
            }
            return std::nullopt;
        };
        s.close_adapter = [this](uint32_t handle) { std::erase(open_handles, handle); };
        return s;
    }
};

KmtAdapterPerfData perf(uint32_t temperature, uint32_t power, uint32_t fan, uint64_t memory_hz, uint64_t max_hz) {
    KmtAdapterPerfData data{};
    data.temperature = temperature;
    data.power = power;
    data.fan_rpm = fan;
    data.memory_frequency = memory_hz;
    data.max_memory_frequency = max_hz;
    return data;
}

KmtAdapterPerfDataCaps caps(uint32_t max_fan, uint32_t temp_max, uint32_t temp_warning) {
    KmtAdapterPerfDataCaps data{};
    data.max_fan_rpm = max_fan;
    data.temperature_max = temp_max;
    data.temperature_warning = temp_warning;
    return data;
}

HardwareMonitor quiet_monitor() {
    HardwareMonitor monitor;
    monitor.driver.elevated = false;
    monitor.setup_env = [](const HardwareInfo&) {
        DriverSetupEnv env;
        env.find_library = [] { return std::optional<std::string>(); };
        return env;
    };
    return monitor;
}

}  // namespace

TEST(GpuFigures, KernelFiguresOfEachAdapterInItsPlace) {
    FakeKernel kernel;
    FakeKernel::Adapter& first = kernel.add(0x40, {7, 0});
    first.perf = perf(655, 500, 1200, 7'000'999'999, 8'000'000'000);
    first.caps = caps(3000, 1000, 900);
    first.segment_count = 3;
    first.segments = {{0, {0, 2'000'000}}, {1, {1, 9'000'000}}, {2, {0, 500}}};  // segment 1 is the aperture
    FakeKernel::Adapter& second = kernel.add(0x41, {9, -1});
    second.perf = perf(0, 0, 0, 999'999, 0);   // nothing reported
    second.caps = caps(0, 1310, 390);          // no fan, limits out of range
    second.segment_count = 2;
    second.segments = {{1, {1, 10}}};          // only an aperture answers
    kernel.add(0x42, {11, 0}).perf = perf(1500, 2001, 20'000, 0, 0);  // every value out of range, no caps

    HardwareMonitor monitor = quiet_monitor();
    monitor.gpu_kernel = kernel.source();
    const HardwareSample sample = sample_hardware(
        monitor, {}, {AdapterLuid{0, 7}, AdapterLuid{0, 5}, AdapterLuid{0xFFFFFFFF, 9}, AdapterLuid{0, 11}});

    ASSERT_EQ(sample.gpus.size(), 4u);
    const GpuFigures& a = sample.gpus[0];
    EXPECT_EQ(a.temperature, 65.5f);
    EXPECT_EQ(a.power_share, 0.5f);
    EXPECT_EQ(a.fan_rpm, 1200u);
    EXPECT_EQ(a.fan_rpm_max, 3000u);
    EXPECT_EQ(a.memory_clock, 7000u);
    EXPECT_EQ(a.memory_clock_max, 8000u);
    EXPECT_EQ(a.temp_max, 100.0f);
    EXPECT_EQ(a.temp_warning, 90.0f);
    EXPECT_EQ(a.dedicated_used, 2'000'500u);

    const GpuFigures& gone = sample.gpus[1];  // an adapter the kernel no longer lists
    EXPECT_FALSE(gone.temperature || gone.fan_rpm || gone.dedicated_used || gone.memory_clock);

    const GpuFigures& b = sample.gpus[2];  // both LUID halves must match
    EXPECT_FALSE(b.temperature);
    EXPECT_FALSE(b.power_share);
    EXPECT_FALSE(b.fan_rpm);  // reads 0 and the adapter has no fan
    EXPECT_FALSE(b.memory_clock);
    EXPECT_FALSE(b.temp_max);
    EXPECT_FALSE(b.temp_warning);
    EXPECT_FALSE(b.dedicated_used);  // no segment outside the aperture answered

    const GpuFigures& c = sample.gpus[3];
    EXPECT_FALSE(c.temperature);
    EXPECT_FALSE(c.power_share);
    EXPECT_FALSE(c.fan_rpm);
    EXPECT_FALSE(c.dedicated_used);  // the adapter's statistics were refused
    EXPECT_TRUE(kernel.open_handles.empty());
}

TEST(GpuFigures, AFanThatReadsZeroStaysWhenTheLimitsAreNotAnswered) {
    FakeKernel kernel;
    kernel.add(1, {3, 0}).perf = perf(500, 0, 0, 0, 0);
    HardwareMonitor monitor = quiet_monitor();
    monitor.gpu_kernel = kernel.source();
    const HardwareSample sample = sample_hardware(monitor, {}, {AdapterLuid{0, 3}});
    EXPECT_EQ(sample.gpus.at(0).fan_rpm, 0u);
    EXPECT_EQ(sample.gpus.at(0).temperature, 50.0f);
}

namespace {

// NVIDIA's library: devices by handle with their answers; every call is recorded.
struct FakeNvml {
    struct Device {
        std::string name;
        std::map<std::string, uint32_t> values;  // figure name: the value it answers
    };
    std::vector<Device> devices;
    int32_t init_result = 0;
    bool with_shutdown = true;
    std::vector<std::string> calls;
    int loads = 0;
    std::optional<FileSignature> signature = FileSignature{"NVIDIA Corporation", "", true};

    Device& device_of(NvmlDevice handle) { return devices.at(reinterpret_cast<uintptr_t>(handle) - 1); }
    std::function<int32_t(NvmlDevice, uint32_t*)> value(std::string key) {
        return [this, key](NvmlDevice d, uint32_t* out) {
            const auto& values = device_of(d).values;
            const auto found = values.find(key);
            if (found == values.end()) return 999;
            *out = found->second;
            return 0;
        };
    }
    std::function<int32_t(NvmlDevice, uint32_t, uint32_t*)> keyed(std::string key) {
        return [this, key](NvmlDevice d, uint32_t which, uint32_t* out) { return value(key + std::to_string(which))(d, out); };
    }

    NvidiaLoadEnv env() {
        NvidiaLoadEnv e;
        e.system_folder = [] { return std::string("D:\\Win\\System32"); };
        e.file_readable = [this](const std::string& path) {
            calls.push_back("metadata " + path);
            return true;
        };
        e.signature = [this](const std::string&) { return signature; };
        e.load = [this](const std::string&) {
            ++loads;
            auto library = std::make_unique<NvmlLibrary>();
            library->init = [this] {
                calls.emplace_back("init");
                return init_result;
            };
            library->device_count = [this](uint32_t* count) {
                *count = static_cast<uint32_t>(devices.size());
                return 0;
            };
            library->device_by_index = [](uint32_t i, NvmlDevice* d) {
                *d = reinterpret_cast<NvmlDevice>(uintptr_t{i} + 1);
                return 0;
            };
            if (with_shutdown)
                library->shutdown = [this] {
                    calls.emplace_back("shutdown");
                    return 0;
                };
            library->device_name = [this](NvmlDevice d, char* text, uint32_t size) {
                std::snprintf(text, size, "%s", device_of(d).name.c_str());
                return 0;
            };
            library->driver_version = [](char* text, uint32_t size) {
                std::snprintf(text, size, " 551.23 ");
                return 0;
            };
            library->clock_info = keyed("clock");
            library->max_clock_info = keyed("maxclock");
            library->temperature = keyed("temp");
            library->temperature_threshold = keyed("threshold");
            library->fan_speed = value("fan");
            library->power_usage = value("power");
            library->enforced_power_limit = value("limit");
            library->performance_state = value("pstate");
            library->pcie_generation = value("gen");
            library->pcie_width = value("width");
            library->pcie_throughput = keyed("pcie");
            library->memory_bus_width = value("bus");
            library->gpu_cores = value("cores");
            library->encoder_utilization = [this](NvmlDevice d, uint32_t* percent, uint32_t*) {
                return value("encoder")(d, percent);
            };
            library->utilization = [this](NvmlDevice d, NvmlUtilization* u) {
                if (value("load")(d, &u->gpu) != 0) return 999;
                return value("memload")(d, &u->memory);
            };
            library->memory_info = [](NvmlDevice, NvmlMemory* m) {
                *m = {8ull << 30, 6ull << 30, 2ull << 30};
                return 0;
            };
            library->unload = [this] { calls.emplace_back("unload"); };
            return library;
        };
        return e;
    }
};

HardwareInfo cards(std::initializer_list<const char*> names) {
    HardwareInfo info;
    for (const char* name : names) {
        GraphicsCard card;
        card.name = name;
        info.graphics.push_back(card);
    }
    return info;
}

}  // namespace

TEST(GpuFigures, NvidiaFiguresOfTheMatchingDevice) {
    FakeNvml nvml;
    nvml.devices = {{"NVIDIA GeForce RTX 3060 Laptop GPU",
                     {{"clock0", 1500}, {"maxclock0", 2100}, {"clock2", 7000}, {"maxclock2", 0}, {"temp0", 61},
                      {"threshold1", 93}, {"threshold0", 0}, {"fan", 101}, {"power", 45'500}, {"limit", 0},
                      {"pstate", 16}, {"gen", 4}, {"width", 0}, {"pcie1", 100}, {"pcie0", 28}, {"bus", 192},
                      {"cores", 3840}, {"encoder", 40}, {"load", 55}, {"memload", 200}}},
                    {"Other", {}}};
    HardwareMonitor monitor = quiet_monitor();
    monitor.nvidia_env = nvml.env();
    const HardwareInfo inventory = cards({"Intel UHD Graphics", "NVIDIA GeForce RTX 3060", "NVIDIA GeForce RTX 3060"});
    const HardwareSample sample = sample_hardware(monitor, inventory, std::vector<AdapterLuid>(3));

    ASSERT_EQ(sample.gpus.size(), 3u);
    EXPECT_FALSE(sample.gpus[0].nvidia);
    ASSERT_TRUE(sample.gpus[1].nvidia);
    ASSERT_TRUE(sample.gpus[2].nvidia);  // two identical cards both take the first device
    const NvidiaFigures& f = *sample.gpus[1].nvidia;
    EXPECT_EQ(f.core_clock, 1500u);
    EXPECT_EQ(f.core_clock_max, 2100u);
    EXPECT_EQ(f.memory_clock, 7000u);
    EXPECT_FALSE(f.memory_clock_max);  // 0
    EXPECT_EQ(f.temperature, 61.0f);
    EXPECT_EQ(f.slowdown_temp, 93.0f);
    EXPECT_FALSE(f.shutdown_temp);  // 0
    EXPECT_FALSE(f.fan_duty);       // above 100 %
    EXPECT_EQ(f.power, 45.5f);
    EXPECT_FALSE(f.power_limit);  // 0
    EXPECT_FALSE(f.pstate);       // 16
    EXPECT_FALSE(f.pcie_link);    // a width of 0
    EXPECT_FALSE(f.pcie_link_max);  // the library lacks the calls
    EXPECT_EQ(f.pcie_bytes_per_sec, 128u * 1024);
    EXPECT_EQ(f.bus_width, 192u);
    EXPECT_EQ(f.cuda_cores, 3840u);
    EXPECT_EQ(f.encoder_load, 0.4f);
    EXPECT_FALSE(f.decoder_load);  // the library lacks the call
    EXPECT_EQ(f.load, 0.55f);
    EXPECT_FALSE(f.memory_load);  // above 100 %
    EXPECT_EQ(f.memory_total, 8ull << 30);
    EXPECT_EQ(f.memory_used, 2ull << 30);
    EXPECT_EQ(f.driver_version, "551.23");
    EXPECT_EQ(nvml.calls.front(), "metadata " + join_path("D:\\Win\\System32", "nvml.dll"));
}

TEST(GpuFigures, NvidiaLibraryLoadedOnceAndReleasedWithTheMonitor) {
    FakeNvml nvml;
    nvml.devices = {{"NVIDIA RTX A2000", {{"temp0", 50}}}};
    {
        HardwareMonitor monitor = quiet_monitor();
        monitor.nvidia_env = nvml.env();
        const HardwareInfo inventory = cards({"NVIDIA RTX A2000"});
        for (int i = 0; i < 3; ++i) sample_hardware(monitor, inventory, std::vector<AdapterLuid>(1));
        reset_driver(monitor.driver);  // a driver reset does not try NVIDIA's library again
        EXPECT_EQ(sample_hardware(monitor, inventory, std::vector<AdapterLuid>(1)).gpus.at(0).nvidia->temperature, 50.0f);
        EXPECT_EQ(nvml.loads, 1);
    }
    EXPECT_EQ(nvml.calls, (std::vector<std::string>{nvml.calls.front(), "init", "shutdown", "unload"}));
}

TEST(GpuFigures, NvidiaLibraryRefused) {
    struct Case {
        const char* what;
        const char* card;
        std::optional<FileSignature> signature;
        int32_t init_result;
        int loads;
        std::vector<std::string> calls_after_metadata;
    };
    const FileSignature nvidia{"NVIDIA Corporation", "", true};
    const Case cases[] = {
        {"no NVIDIA card", "AMD Radeon RX 7600", nvidia, 0, 0, {}},
        {"another signer", "NVIDIA T400", FileSignature{"Someone Else", "Someone", true}, 0, 0, {}},
        {"the organization counts", "NVIDIA T400", FileSignature{"", "nvidia corporation", true}, 0, 1, {"init"}},
        {"untrusted", "NVIDIA T400", FileSignature{"NVIDIA Corporation", "", false}, 0, 0, {}},
        {"unsigned", "NVIDIA T400", std::nullopt, 0, 0, {}},
        {"does not start", "NVIDIA T400", nvidia, 3, 1, {"init", "unload"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FakeNvml nvml;
        nvml.devices = {{"NVIDIA T400", {{"temp0", 40}}}};
        nvml.signature = c.signature;
        nvml.init_result = c.init_result;
        HardwareMonitor monitor = quiet_monitor();
        monitor.nvidia_env = nvml.env();
        const HardwareInfo inventory = cards({c.card});
        const HardwareSample first = sample_hardware(monitor, inventory, std::vector<AdapterLuid>(1));
        sample_hardware(monitor, inventory, std::vector<AdapterLuid>(1));
        EXPECT_TRUE(monitor.nvidia_tried);
        EXPECT_EQ(nvml.loads, c.loads);  // never retried
        EXPECT_EQ(first.gpus.at(0).nvidia.has_value(), c.loads == 1 && c.init_result == 0);
        std::vector<std::string> calls = nvml.calls;
        if (!calls.empty() && calls.front().starts_with("metadata")) calls.erase(calls.begin());
        if (c.loads == 1 && c.init_result == 0) {
            monitor.nvidia.reset();
            calls = nvml.calls;
            calls.erase(calls.begin());
            EXPECT_EQ(calls, (std::vector<std::string>{"init", "shutdown", "unload"}));
        } else {
            EXPECT_EQ(calls, c.calls_after_metadata);
        }
    }
}

TEST(GpuFigures, CBufferText) {
    const char text[] = {' ', 'R', 'T', 'X', ' ', '\0', 'x', 'y'};
    EXPECT_EQ(c_buffer_text(text), "RTX");
    const char unended[] = {'\xff', 'a'};
    EXPECT_EQ(c_buffer_text(unended), "\xEF\xBF\xBD" "a");
}
