#pragma once
// The graphics figures of each hardware sample: what the graphics kernel reports per adapter
// and, for NVIDIA cards, what NVIDIA's library reports. The sources are tables of functions so
// tests hand in their own bytes and entry points.

#include <array>
#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "hardware/hardware_sample.h"
#include "hardware/inventory.h"
#include "sys/gpu.h"
#include "sys/nvml.h"
#include "sys/trust.h"

// How the kernel's figures are read; the real one calls gdi32.
struct GpuKernelSource {
    std::function<std::vector<KmtAdapter>()> enum_adapters;
    std::function<bool(uint32_t adapter_handle, uint32_t type, std::span<std::byte> data)> query_info;
    std::function<std::optional<std::array<std::byte, 776>>(uint32_t type, GpuLuid adapter, uint32_t id)>
        query_statistics;
    std::function<void(uint32_t adapter_handle)> close_adapter;
};
GpuKernelSource real_gpu_kernel_source();

// One GpuFigures per adapter asked for, in order, with the kernel's figures; an adapter the
// kernel no longer lists gets every figure absent. Every listed handle is closed.
std::vector<GpuFigures> kernel_gpu_figures(const GpuKernelSource& source, const std::vector<AdapterLuid>& adapters);

// The loaded NVIDIA library, its devices and driver version; shut down and unloaded when it
// goes.
struct NvidiaDevice {
    NvmlDevice handle = nullptr;
    std::string name;
};
class NvidiaSession {
public:
    NvidiaSession(std::unique_ptr<NvmlLibrary> library, std::vector<NvidiaDevice> devices, std::string driver_version);
    NvidiaSession(NvidiaSession&&) = default;
    NvidiaSession& operator=(NvidiaSession&&) = default;
    ~NvidiaSession();

    const NvmlLibrary& library() const { return *library_; }
    const std::vector<NvidiaDevice>& devices() const { return devices_; }
    const std::string& driver_version() const { return driver_version_; }

private:
    std::unique_ptr<NvmlLibrary> library_;
    std::vector<NvidiaDevice> devices_;
    std::string driver_version_;
};

// What the one-time load reaches outside itself; the real one reads the PC.
struct NvidiaLoadEnv {
    // Windows' system folder as Windows gives it: never from SystemRoot, which the user may set.
    std::function<std::string()> system_folder;
    std::function<bool(const std::string& path)> file_readable;
    std::function<std::optional<FileSignature>(const std::string& path)> signature;
    std::function<std::unique_ptr<NvmlLibrary>(const std::string& path)> load;
};
NvidiaLoadEnv real_nvidia_load_env();

// The library opened when some card is NVIDIA's, the file is signed by NVIDIA and trusted, and
// it starts; none otherwise (the reason is not kept).
std::optional<NvidiaSession> open_nvidia_session(const NvidiaLoadEnv& env, const HardwareInfo& inventory);

// The figures of the device whose name matches the card's; none without a match.
std::optional<NvidiaFigures> nvidia_figures(const NvidiaSession& session, const std::string& card_name);

// The text of a C buffer up to its first NUL, invalid UTF-8 replaced, trimmed.
std::string c_buffer_text(std::span<const char> buffer);
