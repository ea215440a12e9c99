/*
 * Gathers, as std::function members, the Windows calls that listing and switching startup entries
 * make, each defaulting to the real system function. A default-built StartupSystem therefore acts
 * on the machine, which is what the default arguments in startup_switch.h give. A test builds one
 * and replaces only the members it fakes, such as the service reading or the version reader.
 * Readers return values, optionals or Result; writers return a Windows error code, with 0 meaning
 * success.
 */
#pragma once
// The Windows calls that listing and switching startup entries make, gathered so that a test
// can replace some of them (a fake service manager, a counted version reader).

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "sys/file_version.h"
#include "sys/env.h"
#include "sys/startup.h"
#include "sys/system.h"

struct StartupSystem {
    std::function<std::vector<RegistryValueReading>(RegistryRoot, const std::string&)> registry_values =
        read_registry_values;
    std::function<std::optional<std::vector<uint8_t>>(RegistryRoot, const std::string&, const std::string&)>
        approved_value = read_approved_value;
    std::function<uint32_t(RegistryRoot, const std::string&, const std::string&, const std::vector<uint8_t>&)>
        write_approved = write_approved_value;
    std::function<uint32_t(RegistryRoot, const std::string&, const std::string&)> delete_approved =
        delete_approved_value;
    std::function<std::vector<FolderEntryReading>(const std::string&)> folder_entries = list_folder_entries;
    std::function<std::optional<ShortcutReading>(const std::string&)> shortcut = read_shortcut;
    std::function<std::vector<TaskReading>(size_t)> tasks = list_startup_tasks;
    std::function<Result<bool>(const std::string&)> task_enabled = read_task_enabled;
    std::function<uint32_t(const std::string&, bool)> set_task_enabled = write_task_enabled;
    std::function<std::vector<ServiceConfigReading>()> services = list_service_configs;
    std::function<Result<ServiceConfigReading>(const std::string&)> service_config = read_service_config;
    std::function<uint32_t(const std::string&, uint32_t)> set_service_start_type = write_service_start_type;
    std::function<uint32_t(const std::string&, bool)> set_service_delayed = write_service_delayed;
    std::function<std::optional<std::string>(const std::string&)> expand = expand_environment;
    std::function<VersionStrings(const std::string&)> version_strings = file_version_strings;
    std::function<std::optional<std::string>(const char*)> env = env_var;
    std::function<std::string()> windows_folder = ::windows_folder;
    // Consulted for whether the system has any of the startup lists that are read; the page
    // summary says so when it has none.
    std::function<bool()> lists_present = startup_lists_present;
};
