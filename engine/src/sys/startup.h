#pragma once
// The Windows readings and writes behind the startup list and its switches: registry values in
// the 64-bit view, startup folders and shortcuts, the Task Scheduler and the service manager.
// Every call that can fail gives a Windows error code (0 = success); the stand-in elsewhere
// lists nothing and refuses every change with ERROR_NOT_SUPPORTED (50).

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "base/result.h"
#include "sys/registry.h"

inline constexpr uint32_t reg_type_sz = 1;
inline constexpr uint32_t reg_type_expand_sz = 2;
inline constexpr uint32_t reg_type_binary = 3;

// Whether the system has the lists read here (Windows); the stand-in has none.
bool startup_lists_present();

// One value of a registry key.
struct RegistryValueReading {
    std::string name;
    uint32_t type = 0;
    std::vector<uint8_t> data;
};

// The values of a key in index order: at most 512 indexes are looked at, and a value whose name
// (over 511 characters) or data (over 8,192 bytes) does not fit is passed over. Empty when the
// key does not open.
std::vector<RegistryValueReading> read_registry_values(RegistryRoot root, const std::string& key);

// A value's bytes, cut to 64; none when the key or the value is missing.
std::optional<std::vector<uint8_t>> read_approved_value(RegistryRoot root, const std::string& key,
                                                        const std::string& value);
// Creates the key when needed and sets the value as REG_BINARY.
uint32_t write_approved_value(RegistryRoot root, const std::string& key, const std::string& value,
                              const std::vector<uint8_t>& bytes);
// Opens (or creates) the key and deletes the value; a missing value gives 2.
uint32_t delete_approved_value(RegistryRoot root, const std::string& key, const std::string& value);

// One directory entry of a folder.
struct FolderEntryReading {
    std::string name;
    bool folder_or_link = false;  // a directory, symbolic link or junction
};
// At most 200 entries of a folder ("." and ".." left out); empty when it cannot be listed.
std::vector<FolderEntryReading> list_folder_entries(const std::string& folder);

struct ShortcutReading {
    std::string target;
    std::string arguments;
};
// A shortcut file's target and arguments; none when it cannot be loaded.
std::optional<ShortcutReading> read_shortcut(const std::string& path);

// A scheduled task with an enabled sign-in or start-up trigger.
struct TaskReading {
    std::string name;
    std::string path;
    bool enabled = false;
    bool logon = false;  // an enabled sign-in trigger
    bool boot = false;   // an enabled start-up trigger
    bool exec = false;   // the first action runs a program
    std::string program;
    std::string arguments;
};
// Walks the Task Scheduler's folders from "\" (nine levels at most), stopping as a folder is
// entered once already_listed plus the tasks found exceed 2,000. Empty when it cannot connect.
std::vector<TaskReading> list_startup_tasks(size_t already_listed);

// A task's enabled flag, and setting it. A missing task gives 2.
Result<bool> read_task_enabled(const std::string& path);
uint32_t write_task_enabled(const std::string& path, bool enabled);

// A service's configuration.
struct ServiceConfigReading {
    std::string name;
    std::string display_name;
    std::string program;  // empty when the configuration has none
    uint32_t start_type = 0;
    bool delayed = false;  // only when the delayed-start flag could be read and is set
};
// Every Win32 service with its configuration, in the order Windows lists them; a service whose
// configuration cannot be read is left out.
std::vector<ServiceConfigReading> list_service_configs();
// One service's configuration, with the display name the list of services gives (empty when
// Windows gives none): code 5 when the service manager or the configuration refuses, the open's
// own code when the service does not open.
Result<ServiceConfigReading> read_service_config(const std::string& name);
// Changes only a service's start type.
uint32_t write_service_start_type(const std::string& name, uint32_t start_type);
// Changes only the delayed flag of a service's automatic start.
uint32_t write_service_delayed(const std::string& name, bool delayed);

// The text with %VARIABLES% expanded; none when expansion fails or needs over 2,048 characters.
std::optional<std::string> expand_environment(const std::string& text);
