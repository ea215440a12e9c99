#pragma once
// Finding the sensor driver's library on the PC, checking its signer and loading it.

#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "hardware/driver_library.h"
#include "hardware/driver_sessions.h"

// The text without every leading and trailing occurrence of the character.
std::string_view trim_char(std::string_view text, char c);

// Where the driver library may be: its uninstall entry's folder, then PawnIO under Program
// Files. `exists` tells whether a folder holds the library as a plain file.
std::optional<std::string> pick_pawnio_folder(std::optional<std::string> install_location,
                                              std::optional<std::string> program_files,
                                              const std::function<bool(const std::string& folder)>& exists);

// The folder holding PawnIOLib.dll, or none.
std::optional<std::string> find_pawnio_library();

// The library in the folder, loaded after its signer was checked, or a reason fragment such as
// "its library is not signed by tervalk".
std::variant<DriverLibraryRef, std::string> load_driver_library(const std::string& folder);

// The processor's maker and display family from CPUID.
CpuIdentity cpu_vendor_family();

// The real driver setup: the finder, loader and CPUID above with the built-in module images.
DriverSetupEnv real_driver_setup_env(std::string processor_name);
