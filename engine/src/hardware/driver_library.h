#pragma once
// The sensor driver's library as a table of its entry points, the module calls Varnoke makes
// through it, and the named mutexes shared with other monitoring programs. The real table is
// filled by load_driver_library (hardware/driver_loader.h); tests hand in a fake.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>

using DriverHandle = void*;
using MutexHandle = void*;

struct DriverLibrary {
    // The library's five entry points; every result is an HRESULT. `version` may be empty.
    std::function<int32_t(DriverHandle* handle)> open;
    std::function<int32_t(DriverHandle handle, std::span<const uint8_t> image)> load;
    std::function<int32_t(DriverHandle handle, const char (&name)[32], const uint64_t* in, size_t in_count,
                          uint64_t* out, size_t out_count, size_t* returned)>
        execute;
    std::function<int32_t(DriverHandle handle)> close;
    std::function<int32_t(uint32_t* version)> version;

    // Named mutexes: make gives null on failure; wait is true when the mutex is had (also
    // when its last owner ended without releasing it).
    std::function<MutexHandle(const char* name)> make_mutex;
    std::function<bool(MutexHandle mutex, uint32_t milliseconds)> wait_mutex;
    std::function<void(MutexHandle mutex)> release_mutex;
    std::function<void(MutexHandle mutex)> close_mutex;

    // Unloads the library; run when the last reference is dropped.
    std::function<void()> unload;

    DriverLibrary() = default;
    DriverLibrary(const DriverLibrary&) = delete;
    DriverLibrary& operator=(const DriverLibrary&) = delete;
    ~DriverLibrary() {
        if (unload) unload();
    }
};

// Shared by every open driver handle; the library stays loaded until the last one lets go.
using DriverLibraryRef = std::shared_ptr<DriverLibrary>;

constexpr uint32_t e_invalidarg = 0x80070057;
constexpr uint32_t e_unexpected = 0x8000FFFF;
constexpr uint32_t status_not_supported = 0xC00000BB;

constexpr const char* pci_mutex_name = "Global\\Access_PCI";
constexpr const char* isa_mutex_name = "Global\\Access_ISABUS.HTP.Method";
constexpr uint32_t mutex_wait_ms = 100;

enum class ModuleFunction {
    ReadMsr,       // "ioctl_read_msr": MSR number -> its value
    ReadSmn,       // "ioctl_read_smn": SMN address -> register in the low 32 bits
    SelectSlot,    // "ioctl_select_slot": slot 0 or 1
    FindBars,      // "ioctl_find_bars"
    SuperIoInb,    // "ioctl_superio_inb": configuration register -> byte
    SuperIoOutb,   // "ioctl_superio_outb": register, byte
    PioInb,        // "ioctl_pio_inb": port -> byte
    PioOutb,       // "ioctl_pio_outb": port, byte
};

std::string_view module_function_name(ModuleFunction function);

struct ModuleRequest {
    ModuleFunction function;
    uint64_t first = 0;
    uint64_t second = 0;
};

// The output word of a request that gives one, or the failing HRESULT.
struct ModuleAnswer {
    uint32_t hresult = 0;
    std::optional<uint64_t> word;
    bool ok() const { return static_cast<int32_t>(hresult) >= 0; }
};

ModuleAnswer call_module(const DriverLibrary& library, DriverHandle handle, const ModuleRequest& request);
// As call_module with a function name of the caller's; a name that is not printable ASCII
// without blanks gives E_INVALIDARG without calling the driver.
ModuleAnswer call_module_named(const DriverLibrary& library, DriverHandle handle, std::string_view name,
                               std::span<const uint64_t> in, size_t out_count);

// "1.2.3" from the packed version number.
std::string driver_version_text(uint32_t packed);

// The three module images handed to the driver; an empty span means the build has none.
struct DriverModules {
    std::span<const uint8_t> intel_msr;
    std::span<const uint8_t> amd_family17;
    std::span<const uint8_t> lpc_io;
};

// The images compiled into this build (VARNOKE_PAWNIO_MODULES); empty without them.
DriverModules built_in_driver_modules();
// Whether this build carries the images; without them the driver reads nothing.
bool driver_modules_built_in();

constexpr const char* module_missing_text = "its module is not in this build";
