#pragma once
// The driver's open modules between samples: the processor module (temperature and power) and
// the board's Super I/O chip, with the driver setup that opens them and the readings they give.

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "hardware/driver_library.h"
#include "hardware/driver_status.h"
#include "hardware/hardware_sample.h"

enum class CpuVendor { Amd = 0, Intel = 1, Other = 2 };

struct CpuIdentity {
    CpuVendor vendor = CpuVendor::Other;
    uint32_t family = 0;  // display family
};

// The maker from CPUID leaf 0's text and the display family from leaf 1's EAX.
CpuIdentity cpu_identity_from(std::string_view maker, uint32_t leaf1_eax);

struct ProcessorSession {
    MutexHandle pci_mutex = nullptr;  // AMD only
    int kind = 0;                     // 0 Intel without a usable TjMax, 1 Intel, 2 AMD
    float offset = 0;                 // Intel: TjMax; AMD: the Tctl offset
    std::optional<std::pair<std::chrono::steady_clock::time_point, uint64_t>> previous_energy;
    DriverLibraryRef library;
    DriverHandle handle = nullptr;
    double energy_unit = 0;  // joules per count; 0 when unknown
};

struct SuperIoSession {
    DriverLibraryRef library;
    DriverHandle handle = nullptr;
    MutexHandle isa_mutex = nullptr;
    uint16_t base = 0;
    int kind = 0;  // index into the chip table
};

struct DriverSessions {
    std::optional<ProcessorSession> processor;
    std::optional<std::string> version;
    std::optional<SuperIoSession> superio;
    DriverLibraryRef library;
};

struct BoardLists {
    std::vector<BoardReading> temps;
    std::vector<BoardReading> fans;
    std::vector<BoardReading> volts;
};

// The driver part of the hardware monitor.
struct DriverState {
    std::optional<DriverSessions> driver;
    ModuleStatus processor_status;
    std::optional<BoardLists> superio_cache;
    DriverStatus driver_status;
    SuperIoStatus superio_status;
    bool elevated = false;
    bool driver_tried = false;
};

// What the driver setup asks of the PC; the real one is real_driver_setup_env (driver_loader.h).
struct DriverSetupEnv {
    std::function<std::optional<std::string>()> find_library;
    std::function<std::variant<DriverLibraryRef, std::string>(const std::string& folder)> load_library;
    std::function<CpuIdentity()> cpu;
    std::string processor_name;  // the inventory's, empty when it has none
    DriverModules modules;
};

// Runs once after creation and after each reset: finds, checks and opens the driver and its
// modules, and sets the three states.
void setup_driver(DriverState& state, const DriverSetupEnv& env);

// Closes the open sessions (handles, mutexes, library references).
void drop_driver_sessions(DriverState& state);

// The reset asked for after an install: close the sessions, try the driver again next sample.
void reset_driver(DriverState& state);

// Processor temperature and power for one sample.
struct ProcessorReading {
    std::optional<float> temperature;
    std::optional<float> power;
};
ProcessorReading read_processor(ProcessorSession& session, std::chrono::steady_clock::time_point now);

// Reads the chip into the cache when it can, and gives the sample's board lists.
BoardLists read_board(DriverState& state);

// The chip kind of an identifier (its low three bits are the revision), or none.
std::optional<int> superio_chip_kind(uint16_t id);
// Whether a voltage of the named channel lies in its plausible window.
bool voltage_plausible(std::string_view key, double volts);

// The chip search of the driver setup, on its own: a session with Found, or none with the status.
std::pair<std::optional<SuperIoSession>, SuperIoStatus> find_superio_chip(const DriverLibraryRef& library,
                                                                           std::span<const uint8_t> image);
