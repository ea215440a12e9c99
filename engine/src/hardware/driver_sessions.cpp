#include "hardware/driver_sessions.h"

#include "hardware/processor_figures.h"

namespace {

// The Super I/O chips read, by identifier without its revision bits.
struct SuperIoChip {
    uint16_t id;
    const char* name;
};
constexpr SuperIoChip chip_table[] = {
    {0xC560, "Nuvoton NCT6779D"}, {0xC800, "Nuvoton NCT6791D"}, {0xC910, "Nuvoton NCT6792D"},
    {0xD120, "Nuvoton NCT6793D"}, {0xD350, "Nuvoton NCT6795D"}, {0xD420, "Nuvoton NCT6796D"},
    {0xD450, "Nuvoton NCT6797D"}, {0xD428, "Nuvoton NCT6798D"}, {0xD800, "Nuvoton NCT6799D"},
};

struct Channel {
    uint16_t reg;
    const char* key;
    const char* label;
};

constexpr Channel volt_channels[] = {
    {0x80, "CPUVCORE", "Processor core"}, {0x83, "3VCC", "3.3 V supply"},
    {0x87, "3VSB", "3.3 V standby"},      {0x88, "VBAT", "Board battery"},
};
constexpr Channel temp_channels[] = {
    {0x90, "SYSTIN", "Board"},          {0x91, "CPUTIN", "Processor socket"}, {0x92, "AUXTIN0", "Extra sensor 1"},
    {0x93, "AUXTIN1", "Extra sensor 2"}, {0x94, "AUXTIN2", "Extra sensor 3"},  {0x95, "AUXTIN3", "Extra sensor 4"},
};
// Each fan's first register, with its bank in the high byte; the second follows it.
constexpr Channel fan_channels[] = {
    {0x4C0, "SYSFANIN", "Case fan"}, {0x4C2, "CPUFANIN", "Processor fan"}, {0x4C4, "AUXFANIN0", "Fan 3"},
    {0x4C6, "AUXFANIN1", "Fan 4"},   {0x4C8, "AUXFANIN2", "Fan 5"},        {0x4CA, "AUXFANIN3", "Fan 6"},
    {0x4CE, "AUXFANIN4", "Fan 7"},
};

constexpr uint64_t msr_temperature_target = 0x1A2;
constexpr uint64_t msr_intel_power_unit = 0x606;
constexpr uint64_t msr_package_therm_status = 0x1B1;
constexpr uint64_t msr_intel_package_energy = 0x611;
constexpr uint64_t msr_amd_power_unit = 0xC0010299;
constexpr uint64_t msr_amd_package_energy = 0xC001029B;
constexpr uint64_t smn_tctl = 0x00059800;

// One module handle: open it and load an image into it, or the failing HRESULT.
std::variant<DriverHandle, uint32_t> open_module(const DriverLibrary& library, std::span<const uint8_t> image) {
    DriverHandle handle = nullptr;
    const int32_t opened = library.open(&handle);
    if (opened < 0 || handle == nullptr) return static_cast<uint32_t>(opened < 0 ? opened : int32_t(e_unexpected));
    const int32_t loaded = library.load(handle, image);
    if (loaded < 0) {
        library.close(handle);
        return static_cast<uint32_t>(loaded);
    }
    return handle;
}

ModuleAnswer read_msr(const ProcessorSession& session, uint64_t msr) {
    return call_module(*session.library, session.handle, {ModuleFunction::ReadMsr, msr});
}

void close_processor_session(ProcessorSession& session) {
    session.library->close(session.handle);
    if (session.pci_mutex) session.library->close_mutex(session.pci_mutex);
    session.library.reset();
}

void close_superio_session(SuperIoSession& session) {
    session.library->close(session.handle);
    if (session.isa_mutex) session.library->close_mutex(session.isa_mutex);
    session.library.reset();
}

std::pair<std::optional<ProcessorSession>, ModuleStatus> open_processor_module(const DriverLibraryRef& library,
                                                                               const DriverSetupEnv& env) {
    const CpuIdentity cpu = env.cpu();
    const bool intel = cpu.vendor == CpuVendor::Intel;
    const bool amd = cpu.vendor == CpuVendor::Amd && cpu.family >= 0x17 && cpu.family <= 0x1A;
    if (!intel && !amd) return {std::nullopt, {ModuleStatus::Kind::NotCovered, ""}};
    const std::span<const uint8_t> image = intel ? env.modules.intel_msr : env.modules.amd_family17;
    if (image.empty()) return {std::nullopt, {ModuleStatus::Kind::Failed, module_missing_text}};
    const auto opened = open_module(*library, image);
    if (const uint32_t* error = std::get_if<uint32_t>(&opened)) {
        if (unwrap_ntstatus(*error) == status_not_supported) return {std::nullopt, {ModuleStatus::Kind::NotCovered, ""}};
        return {std::nullopt, {ModuleStatus::Kind::Failed, driver_error_text(*error)}};
    }
    ProcessorSession session;
    session.library = library;
    session.handle = std::get<DriverHandle>(opened);
    uint64_t unit_msr = msr_intel_power_unit;
    if (intel) {
        const ModuleAnswer target = read_msr(session, msr_temperature_target);
        const auto tjmax = target.ok() ? intel_tjmax(target.word.value_or(0)) : std::nullopt;
        session.kind = tjmax ? 1 : 0;
        session.offset = tjmax.value_or(0);
    } else {
        session.kind = 2;
        session.offset = amd_tctl_offset(env.processor_name);
        unit_msr = msr_amd_power_unit;
        session.pci_mutex = library->make_mutex(pci_mutex_name);
    }
    const ModuleAnswer unit = read_msr(session, unit_msr);
    session.energy_unit = energy_unit_from(unit.ok(), unit.word);
    return {std::move(session), {ModuleStatus::Kind::Ready, intel ? "IntelMSR" : "AMDFamily17"}};
}

// Register access of the chip's hardware monitor: index port at base + 5, data at base + 6.
struct HwmPorts {
    const DriverLibrary& library;
    DriverHandle handle;
    uint16_t base;

    ModuleAnswer out(uint64_t port, uint64_t byte) const {
        return call_module(library, handle, {ModuleFunction::PioOutb, port, byte});
    }
    std::optional<uint8_t> read(uint16_t reg, uint32_t& error) const {
        ModuleAnswer answer = out(base + 5u, reg & 0xFF);
        if (answer.ok()) answer = call_module(library, handle, {ModuleFunction::PioInb, base + 6u});
        if (!answer.ok()) {
            error = answer.hresult;
            return std::nullopt;
        }
        return static_cast<uint8_t>(answer.word.value_or(0));
    }
    bool select_bank(uint64_t bank, uint32_t& error) const {
        ModuleAnswer answer = out(base + 5u, 0x4E);
        if (answer.ok()) answer = out(base + 6u, bank);
        if (!answer.ok()) error = answer.hresult;
        return answer.ok();
    }
};

}  // namespace

CpuIdentity cpu_identity_from(std::string_view maker, uint32_t leaf1_eax) {
    CpuIdentity identity;
    identity.vendor = maker == "GenuineIntel" ? CpuVendor::Intel : maker == "AuthenticAMD" ? CpuVendor::Amd
                                                                                          : CpuVendor::Other;
    const uint32_t base = (leaf1_eax >> 8) & 0xF;
    identity.family = base == 15 ? 15 + ((leaf1_eax >> 20) & 0xFF) : base;
    return identity;
}


std::optional<int> superio_chip_kind(uint16_t id) {
    for (size_t kind = 0; kind < std::size(chip_table); ++kind)
        if (chip_table[kind].id == (id & 0xFFF8)) return static_cast<int>(kind);
    return std::nullopt;
}

bool voltage_plausible(std::string_view key, double volts) {
    if (key == "CPUVCORE") return volts >= 0.2 && volts <= 2.0;
    if (key == "3VCC" || key == "3VSB") return volts >= 2.8 && volts <= 3.8;
    if (key == "VBAT") return volts >= 1.8 && volts <= 3.6;
    return false;
}

std::pair<std::optional<SuperIoSession>, SuperIoStatus> find_superio_chip(const DriverLibraryRef& library,
                                                                           std::span<const uint8_t> image) {
    using Kind = SuperIoStatus::Kind;
    if (image.empty()) return {std::nullopt, {Kind::Failed, 0, module_missing_text}};
    const auto opened = open_module(*library, image);
    if (const uint32_t* error = std::get_if<uint32_t>(&opened))
        return {std::nullopt, {Kind::Failed, 0, driver_error_text(*error)}};
    const DriverHandle handle = std::get<DriverHandle>(opened);
    const MutexHandle mutex = library->make_mutex(isa_mutex_name);
    const auto give_up = [&](SuperIoStatus status) {
        if (mutex) library->close_mutex(mutex);
        library->close(handle);
        return std::pair<std::optional<SuperIoSession>, SuperIoStatus>{std::nullopt, std::move(status)};
    };
    if (!mutex) return give_up({Kind::Failed, 0, "its lock could not be made"});

    const auto call = [&](ModuleFunction function, uint64_t first = 0, uint64_t second = 0) {
        return call_module(*library, handle, {function, first, second});
    };
    std::optional<uint16_t> unknown;
    std::optional<std::pair<int, uint16_t>> found;  // kind, base
    for (uint64_t slot = 0; slot < 2 && !found; ++slot) {
        const uint64_t port = slot == 0 ? 0x2E : 0x4E;
        if (!library->wait_mutex(mutex, mutex_wait_ms)) return give_up({Kind::Failed, 0, "another program kept the chip busy"});
        std::optional<SuperIoStatus> failure;
        const auto step = [&](ModuleAnswer answer) {
            if (!answer.ok() && !failure) failure = SuperIoStatus{Kind::Failed, 0, driver_error_text(answer.hresult)};
            return answer.ok() ? answer.word.value_or(0) : 0;
        };
        step(call(ModuleFunction::SelectSlot, slot));
        if (!failure) step(call(ModuleFunction::PioOutb, port, 0x87));
        if (!failure) step(call(ModuleFunction::PioOutb, port, 0x87));
        uint16_t id = 0;
        if (!failure) id = static_cast<uint16_t>((step(call(ModuleFunction::SuperIoInb, 0x20)) & 0xFF) << 8);
        if (!failure) id = static_cast<uint16_t>(id | (step(call(ModuleFunction::SuperIoInb, 0x21)) & 0xFF));
        if (!failure && id != 0x0000 && id != 0xFFFF) {
            const auto kind = superio_chip_kind(id);
            if (!kind) {
                if (!unknown) unknown = id;
            } else {
                step(call(ModuleFunction::SuperIoOutb, 0x07, 0x0B));
                uint64_t active = 0, high = 0, low = 0;
                if (!failure) active = step(call(ModuleFunction::SuperIoInb, 0x30)) & 0xFF;
                if (!failure) high = step(call(ModuleFunction::SuperIoInb, 0x60)) & 0xFF;
                if (!failure) low = step(call(ModuleFunction::SuperIoInb, 0x61)) & 0xFF;
                const auto base = static_cast<uint16_t>(high * 256 + (low & 0xF8));
                if (!failure && ((active & 1) == 0 || high == 0 || base == 0xFFF8))
                    failure = SuperIoStatus{Kind::Failed, 0, "its hardware monitor is switched off"};
                if (!failure) step(call(ModuleFunction::FindBars));
                if (!failure) found = std::pair{*kind, base};
            }
        }
        call(ModuleFunction::PioOutb, port, 0xAA);
        library->release_mutex(mutex);
        if (failure) return give_up(*failure);
    }
    if (!found) {
        if (unknown) return give_up({Kind::UnknownChip, *unknown, ""});
        return give_up({Kind::NoChip, 0, ""});
    }

    // The chip must answer with Nuvoton's vendor id in banks 0x80 and 0.
    const HwmPorts ports{*library, handle, found->second};
    if (!library->wait_mutex(mutex, mutex_wait_ms)) return give_up({Kind::Failed, 0, "another program kept the chip busy"});
    uint32_t error = 0;
    uint16_t vendor = 0;
    bool ok = false;
    if (const auto bank = ports.read(0x4E, error)) {
        std::optional<uint8_t> high, low;
        if (ports.select_bank(0x80, error)) high = ports.read(0x4F, error);
        if (high && ports.select_bank(0, error)) low = ports.read(0x4F, error);
        if (low && ports.select_bank(*bank, error)) {
            vendor = static_cast<uint16_t>(*high << 8 | *low);
            ok = true;
        }
    }
    library->release_mutex(mutex);
    if (!ok) return give_up({Kind::Failed, 0, driver_error_text(error)});
    if (vendor != 0x5CA3) return give_up({Kind::Failed, 0, "it did not answer as a Nuvoton chip does"});
    SuperIoSession session{library, handle, mutex, found->second, found->first};
    return {std::move(session), {Kind::Found, 0, chip_table[found->first].name}};
}

void setup_driver(DriverState& state, const DriverSetupEnv& env) {
    state.driver_tried = true;
    state.processor_status = {};
    state.superio_status = {};
    const auto folder = env.find_library();
    if (!folder) {
        state.driver_status = {DriverStatus::Kind::NotInstalled, ""};
        return;
    }
    if (!state.elevated) {
        state.driver_status = {DriverStatus::Kind::NeedsAdmin, ""};
        return;
    }
    auto loaded = env.load_library(*folder);
    if (auto* reason = std::get_if<std::string>(&loaded)) {
        state.driver_status = {DriverStatus::Kind::Refused, std::move(*reason)};
        return;
    }
    DriverLibraryRef library = std::move(std::get<DriverLibraryRef>(loaded));
    DriverHandle probe = nullptr;
    const int32_t opened = library->open(&probe);
    if (opened < 0 || probe == nullptr) {
        state.driver_status = {DriverStatus::Kind::Refused,
                               driver_error_text(static_cast<uint32_t>(opened < 0 ? opened : int32_t(e_unexpected)))};
        return;
    }
    library->close(probe);

    DriverSessions sessions;
    sessions.library = library;
    auto [processor, processor_status] = open_processor_module(library, env);
    sessions.processor = std::move(processor);
    auto [superio, superio_status] = find_superio_chip(library, env.modules.lpc_io);
    sessions.superio = std::move(superio);
    if (library->version) {
        uint32_t packed = 0;
        if (library->version(&packed) >= 0) sessions.version = driver_version_text(packed);
    }
    drop_driver_sessions(state);
    state.driver = std::move(sessions);
    state.processor_status = std::move(processor_status);
    state.superio_status = std::move(superio_status);
    state.driver_status = {DriverStatus::Kind::Ready, ""};
}

void drop_driver_sessions(DriverState& state) {
    if (!state.driver) return;
    if (state.driver->processor) close_processor_session(*state.driver->processor);
    if (state.driver->superio) close_superio_session(*state.driver->superio);
    state.driver.reset();
}

void reset_driver(DriverState& state) {
    drop_driver_sessions(state);
    state.driver_tried = false;
    state.superio_cache.reset();
}

ProcessorReading read_processor(ProcessorSession& session, std::chrono::steady_clock::time_point now) {
    ProcessorReading reading;
    if (session.kind == 1) {
        const ModuleAnswer status = read_msr(session, msr_package_therm_status);
        if (status.ok()) reading.temperature = intel_package_temperature(session.offset, status.word.value_or(0));
    } else if (session.kind == 2 && session.pci_mutex) {
        if (session.library->wait_mutex(session.pci_mutex, mutex_wait_ms)) {
            const ModuleAnswer tctl =
                call_module(*session.library, session.handle, {ModuleFunction::ReadSmn, smn_tctl});
            session.library->release_mutex(session.pci_mutex);
            if (tctl.ok())
                reading.temperature =
                    amd_package_temperature(static_cast<uint32_t>(tctl.word.value_or(0)), session.offset);
        }
    }
    if (reading.temperature) reading.temperature = plausible_cpu_temperature(*reading.temperature);

    const ModuleAnswer energy = read_msr(session, session.kind == 2 ? msr_amd_package_energy : msr_intel_package_energy);
    if (!energy.ok() || session.energy_unit == 0) return reading;
    const uint64_t counter = energy.word.value_or(0);
    if (session.previous_energy) {
        const auto elapsed = now - session.previous_energy->first;
        const double seconds = elapsed.count() > 0 ? std::chrono::duration<double>(elapsed).count() : 0.0;
        reading.power = package_power(session.energy_unit, session.previous_energy->second, counter, seconds);
    }
    session.previous_energy = std::pair{now, counter};
    return reading;
}

BoardLists read_board(DriverState& state) {
    if (!state.driver) return {};
    if (state.driver->superio) {
        const SuperIoSession& session = *state.driver->superio;
        const DriverLibrary& library = *session.library;
        if (library.wait_mutex(session.isa_mutex, mutex_wait_ms)) {
            const HwmPorts ports{library, session.handle, session.base};
            uint32_t error = 0;
            BoardLists lists;
            bool ok = false;
            if (const auto kept = ports.read(0x4E, error); kept && ports.select_bank(4, error)) {
                ok = true;
                uint16_t bank = 4;
                for (const Channel& channel : volt_channels) {
                    const auto byte = ports.read(channel.reg, error);
                    if (!(ok = byte.has_value())) break;
                    const double volts = *byte * (channel.reg == 0x80 ? 0.008 : 0.016);
                    if (voltage_plausible(channel.key, volts)) lists.volts.push_back({channel.key, channel.label, volts});
                }
                for (const Channel& channel : temp_channels) {
                    if (!ok) break;
                    const auto byte = ports.read(channel.reg, error);
                    if (!(ok = byte.has_value())) break;
                    const int celsius = static_cast<int8_t>(*byte);
                    if (celsius >= 1 && celsius <= 120) lists.temps.push_back({channel.key, channel.label, double(celsius)});
                }
                const size_t fans = session.kind >= 5 ? 7 : 6;
                for (size_t i = 0; i < fans && ok; ++i) {
                    const Channel& channel = fan_channels[i];
                    const uint16_t fan_bank = channel.reg >> 8;
                    if (fan_bank != bank) {
                        if (!(ok = ports.select_bank(fan_bank, error))) break;
                        bank = fan_bank;
                    }
                    const auto high = ports.read(channel.reg, error);
                    const auto low = high ? ports.read(static_cast<uint16_t>(channel.reg + 1), error) : std::nullopt;
                    if (!(ok = low.has_value())) break;
                    const unsigned rpm = *high * 256u + *low;
                    if (rpm <= 19999) lists.fans.push_back({channel.key, channel.label, double(rpm)});
                }
                if (ok) ok = ports.select_bank(*kept, error);
            }
            library.release_mutex(session.isa_mutex);
            if (ok) state.superio_cache = std::move(lists);
        }
    }
    return state.superio_cache.value_or(BoardLists{});
}
