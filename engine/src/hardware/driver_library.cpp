#include "hardware/driver_library.h"

#include <fmt/format.h>

std::string_view module_function_name(ModuleFunction function) {
    switch (function) {
        case ModuleFunction::ReadMsr: return "ioctl_read_msr";
        case ModuleFunction::ReadSmn: return "ioctl_read_smn";
        case ModuleFunction::SelectSlot: return "ioctl_select_slot";
        case ModuleFunction::FindBars: return "ioctl_find_bars";
        case ModuleFunction::SuperIoInb: return "ioctl_superio_inb";
        case ModuleFunction::SuperIoOutb: return "ioctl_superio_outb";
        case ModuleFunction::PioInb: return "ioctl_pio_inb";
        case ModuleFunction::PioOutb: return "ioctl_pio_outb";
    }
    return {};
}

ModuleAnswer call_module_named(const DriverLibrary& library, DriverHandle handle, std::string_view name,
                               std::span<const uint64_t> in, size_t out_count) {
    char field[32] = {};
    if (name.size() > sizeof field) return {e_invalidarg, std::nullopt};
    for (size_t i = 0; i < name.size(); ++i) {
        if (name[i] < 0x21 || name[i] > 0x7E) return {e_invalidarg, std::nullopt};
        field[i] = name[i];
    }
    uint64_t out[1] = {0};
    size_t returned = 0;
    const int32_t result =
        library.execute(handle, field, in.data(), in.size(), out_count ? out : nullptr, out_count, &returned);
    if (result < 0) return {static_cast<uint32_t>(result), std::nullopt};
    if (returned < out_count) return {e_unexpected, std::nullopt};
    if (out_count == 0) return {static_cast<uint32_t>(result), std::nullopt};
    return {static_cast<uint32_t>(result), out[0]};
}

ModuleAnswer call_module(const DriverLibrary& library, DriverHandle handle, const ModuleRequest& request) {
    uint64_t in[2] = {request.first, request.second};
    size_t in_count = 0, out_count = 0;
    switch (request.function) {
        case ModuleFunction::ReadMsr:
        case ModuleFunction::ReadSmn:
        case ModuleFunction::SuperIoInb:
        case ModuleFunction::PioInb: in_count = 1, out_count = 1; break;
        case ModuleFunction::SelectSlot: in_count = 1; break;
        case ModuleFunction::FindBars: break;
        case ModuleFunction::SuperIoOutb:
        case ModuleFunction::PioOutb: in_count = 2; break;
    }
    return call_module_named(library, handle, module_function_name(request.function),
                             std::span<const uint64_t>(in, in_count), out_count);
}

std::string driver_version_text(uint32_t packed) {
    return fmt::format("{}.{}.{}", packed >> 16, (packed >> 8) & 0xFF, packed & 0xFF);
}

#ifdef VARNOKE_PAWNIO_MODULES
extern const char varnoke_pawnio_IntelMSR[];
extern const size_t varnoke_pawnio_IntelMSR_size;
extern const char varnoke_pawnio_AMDFamily17[];
extern const size_t varnoke_pawnio_AMDFamily17_size;
extern const char varnoke_pawnio_LpcIO[];
extern const size_t varnoke_pawnio_LpcIO_size;

namespace {

std::span<const uint8_t> image(const char* bytes, size_t size) {
    return {reinterpret_cast<const uint8_t*>(bytes), size};
}

}  // namespace

DriverModules built_in_driver_modules() {
    return {image(varnoke_pawnio_IntelMSR, varnoke_pawnio_IntelMSR_size),
            image(varnoke_pawnio_AMDFamily17, varnoke_pawnio_AMDFamily17_size),
            image(varnoke_pawnio_LpcIO, varnoke_pawnio_LpcIO_size)};
}
#else
DriverModules built_in_driver_modules() { return {}; }
#endif

bool driver_modules_built_in() { return !built_in_driver_modules().intel_msr.empty(); }
