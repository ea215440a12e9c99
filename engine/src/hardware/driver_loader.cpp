#include "hardware/driver_loader.h"

#include "cards/signature.h"
#include "sys/env.h"
#include "sys/registry.h"
#include "sys/sensor_driver.h"
#include "sys/trust.h"

namespace {

constexpr const char* library_file = "PawnIOLib.dll";

}  // namespace

std::string_view trim_char(std::string_view text, char c) {
    while (!text.empty() && text.front() == c) text.remove_prefix(1);
    while (!text.empty() && text.back() == c) text.remove_suffix(1);
    return text;
}

std::optional<std::string> pick_pawnio_folder(std::optional<std::string> install_location,
                                              std::optional<std::string> program_files,
                                              const std::function<bool(const std::string& folder)>& exists) {
    if (install_location) {
        const std::string folder(trim_char(*install_location, '"'));
        if (!folder.empty() && exists(folder)) return folder;
    }
    if (program_files) {
        const std::string folder = join_path(*program_files, "PawnIO");
        if (exists(folder)) return folder;
    }
    return std::nullopt;
}

std::optional<std::string> find_pawnio_library() {
    return pick_pawnio_folder(
        reg_get_string(RegistryRoot::LocalMachine, "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\PawnIO",
                       "InstallLocation"),
        program_files_folder(), [](const std::string& folder) { return is_plain_file(join_path(folder, library_file)); });
}

std::variant<DriverLibraryRef, std::string> load_driver_library(const std::string& folder) {
    const std::string path = join_path(folder, library_file);
    const auto signature = check_file_signature(path);
    if (!signature) return std::string("its library could not be checked");
    if (!is_driver_signer(*signature)) return std::string("its library is not signed by tervalk");
    auto code = std::make_shared<DriverLibraryCode>();
    switch (load_driver_code(path, *code)) {
        case LibraryLoad::Loaded: break;
        case LibraryLoad::WouldNotLoad: return std::string("its library would not load");
        case LibraryLoad::LacksFunctions: return std::string("its library lacks the functions Varnoke uses");
    }
    auto library = std::make_shared<DriverLibrary>();
    library->open = [code](DriverHandle* handle) { return driver_open(*code, handle); };
    library->load = [code](DriverHandle handle, std::span<const uint8_t> image) {
        return driver_load(*code, handle, image.data(), image.size());
    };
    library->execute = [code](DriverHandle handle, const char (&name)[32], const uint64_t* in, size_t in_count,
                              uint64_t* out, size_t out_count, size_t* returned) {
        return driver_execute(*code, handle, name, in, in_count, out, out_count, returned);
    };
    library->close = [code](DriverHandle handle) { return driver_close(*code, handle); };
    if (code->version) library->version = [code](uint32_t* version) { return driver_version(*code, version); };
    library->make_mutex = [](const char* name) { return make_named_mutex(name); };
    library->wait_mutex = [](MutexHandle mutex, uint32_t ms) { return wait_named_mutex(mutex, ms); };
    library->release_mutex = [](MutexHandle mutex) { release_named_mutex(mutex); };
    library->close_mutex = [](MutexHandle mutex) { close_named_mutex(mutex); };
    library->unload = [code] { unload_driver_code(code->module); };
    return library;
}

CpuIdentity cpu_vendor_family() {
    const CpuidIdentity identity = read_cpuid_identity();
    return cpu_identity_from(identity.maker, identity.leaf1_eax);
}

DriverSetupEnv real_driver_setup_env(std::string processor_name) {
    DriverSetupEnv env;
    env.find_library = [] { return find_pawnio_library(); };
    env.load_library = [](const std::string& folder) { return load_driver_library(folder); };
    env.cpu = [] { return cpu_vendor_family(); };
    env.processor_name = std::move(processor_name);
    env.modules = built_in_driver_modules();
    return env;
}
