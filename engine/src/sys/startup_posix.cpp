#include "sys/startup.h"

#include "sys/env.h"

// Nothing starts by itself the Windows way here: every list is empty and every change is
// refused with ERROR_NOT_SUPPORTED.

namespace {

constexpr uint32_t not_supported = 50;

}  // namespace

bool startup_lists_present() { return false; }

std::vector<RegistryValueReading> read_registry_values(RegistryRoot, const std::string&) { return {}; }

std::optional<std::vector<uint8_t>> read_approved_value(RegistryRoot, const std::string&, const std::string&) {
    return std::nullopt;
}

uint32_t write_approved_value(RegistryRoot, const std::string&, const std::string&, const std::vector<uint8_t>&) {
    return not_supported;
}

uint32_t delete_approved_value(RegistryRoot, const std::string&, const std::string&) { return not_supported; }

std::vector<FolderEntryReading> list_folder_entries(const std::string&) { return {}; }

std::optional<ShortcutReading> read_shortcut(const std::string&) { return std::nullopt; }

std::vector<TaskReading> list_startup_tasks(size_t) { return {}; }

Result<bool> read_task_enabled(const std::string&) {
    return Error{"Windows refused the change.", not_supported};
}

uint32_t write_task_enabled(const std::string&, bool) { return not_supported; }

std::vector<ServiceConfigReading> list_service_configs() { return {}; }

Result<ServiceConfigReading> read_service_config(const std::string&) {
    return Error{"Windows refused the change.", not_supported};
}

uint32_t write_service_start_type(const std::string&, uint32_t) { return not_supported; }

uint32_t write_service_delayed(const std::string&, bool) { return not_supported; }

// %NAME% is replaced by the variable's value when it is set and left as it is otherwise, as
// Windows does.
std::optional<std::string> expand_environment(const std::string& text) {
    std::string out;
    size_t pos = 0;
    while (pos < text.size()) {
        const size_t open = text.find('%', pos);
        const size_t close = open == std::string::npos ? std::string::npos : text.find('%', open + 1);
        if (close == std::string::npos) {
            out.append(text, pos);
            break;
        }
        out.append(text, pos, open - pos);
        const std::string name = text.substr(open + 1, close - open - 1);
        const std::optional<std::string> value = name.empty() ? std::nullopt : env_var(name.c_str());
        if (value) {
            out += *value;
            pos = close + 1;
        } else {
            out += '%';
            out += name;
            pos = close;  // the closing % may open the next variable
        }
    }
    if (out.size() >= 2048) return std::nullopt;
    return out;
}
