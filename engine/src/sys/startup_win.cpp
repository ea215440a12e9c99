/*
 * Implements the startup-list readers and switches on Windows. Registry values are read and
 * written in the 64-bit view, folders are listed with FindFirstFileEx, shortcuts are loaded
 * through the shell's link object, scheduled tasks are walked and toggled through the Task
 * Scheduler's COM interfaces, and service configurations are read and changed through the service
 * manager. Each function opens and closes its own handles, keys and COM apartment, so calls are
 * independent of each other. Fixed caps bound every loop and buffer. Failures surface as Windows
 * error codes, and hresult_code turns COM results into them.
 */
#include "sys/startup.h"

#include <objbase.h>
#include <objidl.h>
#include <oleauto.h>
#include <shlobj.h>
#include <taskschd.h>

#include <algorithm>
#include <array>
#include <cwchar>

#include "sys/com_win.h"
#include "sys/win.h"

namespace {

constexpr size_t max_run_values = 512;
constexpr DWORD value_name_units = 512;
constexpr DWORD value_data_bytes = 8192;
constexpr size_t max_approved_bytes = 64;
constexpr size_t max_folder_entries = 200;
// depth starts at 0 and a folder is skipped only above 8, so nine levels are walked.
constexpr int max_task_depth = 8;
constexpr size_t max_listed = 2000;

// Owns a BSTR.
class Bstr {
public:
    Bstr() = default;
    explicit Bstr(const std::string& text) : b_(SysAllocString(to_wide(text).c_str())) {}
    Bstr(const Bstr&) = delete;
    Bstr& operator=(const Bstr&) = delete;
    // SysFreeString accepts null, so an empty Bstr needs no check.
    ~Bstr() { SysFreeString(b_); }
    BSTR get() const { return b_; }
    // Hands the slot to a COM getter that writes a newly allocated string for this object to free.
    BSTR* out() { return &b_; }
    // SysStringLen gives the length, so embedded nulls are kept and no terminator is searched for.
    std::string text() const { return b_ ? from_wide(std::wstring_view(b_, SysStringLen(b_))) : std::string(); }

private:
    BSTR b_ = nullptr;
};

// Owns a service-manager or service handle and closes it on scope exit; a null handle is left
// alone.
class ServiceHandle {
public:
    explicit ServiceHandle(SC_HANDLE h) : h_(h) {}
    ServiceHandle(const ServiceHandle&) = delete;
    ServiceHandle& operator=(const ServiceHandle&) = delete;
    ~ServiceHandle() {
        if (h_) CloseServiceHandle(h_);
    }
    SC_HANDLE get() const { return h_; }

private:
    SC_HANDLE h_;
};

// A failed COM call as a Windows error code: 0x8007xxxx gives xxxx, anything else itself.
uint32_t hresult_code(HRESULT hr) {
    const auto value = static_cast<uint32_t>(hr);
    // 0x80070002 gives 2, the missing-task code the header documents.
    return (value & 0xFFFF0000u) == 0x80070000u ? (value & 0xFFFFu) : value;
}

std::string wide_text(const wchar_t* text, size_t max_units) {
    // wcsnlen stops at max_units, so a buffer without a terminator is never read past that many
    // characters.
    return text ? from_wide(std::wstring_view(text, wcsnlen(text, max_units))) : std::string();
}

Com<ITaskService> connect_task_service() {
    Com<ITaskService> service;
    if (FAILED(CoCreateInstance(CLSID_TaskScheduler, nullptr, CLSCTX_INPROC_SERVER, IID_ITaskService,
                                service.void_out()))) {
        return {};
    }
    VARIANT empty;
    VariantInit(&empty);
    // Four empty variants connect to the local machine as the current user.
    if (FAILED(service->Connect(empty, empty, empty, empty))) return {};
    return service;
}

// The task at path, or the failing call's code.
HRESULT open_task(ITaskService* service, const std::string& path, Com<IRegisteredTask>& task) {
    Com<ITaskFolder> root;
    Bstr root_path("\\");
    HRESULT hr = service->GetFolder(root_path.get(), root.out());
    if (FAILED(hr)) return hr;
    Bstr task_path(path);
    // The path is looked up from the root folder "\\".
    return root->GetTask(task_path.get(), task.out());
}

// The kinds of enabled trigger of a task definition: sign-in and start-up.
void read_triggers(ITaskDefinition* definition, TaskReading& task) {
    Com<ITriggerCollection> triggers;
    if (FAILED(definition->get_Triggers(triggers.out())) || !triggers) return;
    LONG count = 0;
    if (FAILED(triggers->get_Count(&count))) return;
    // Task Scheduler collections are indexed from 1.
    for (LONG i = 1; i <= count; ++i) {
        Com<ITrigger> trigger;
        if (FAILED(triggers->get_Item(i, trigger.out())) || !trigger) continue;
        VARIANT_BOOL enabled = VARIANT_TRUE;  // unreadable counts as enabled
        if (FAILED(trigger->get_Enabled(&enabled))) enabled = VARIANT_TRUE;
        if (enabled == VARIANT_FALSE) continue;
        TASK_TRIGGER_TYPE2 type = TASK_TRIGGER_EVENT;
        // A trigger whose type cannot be read is skipped rather than guessed.
        if (FAILED(trigger->get_Type(&type))) continue;
        if (type == TASK_TRIGGER_LOGON) task.logon = true;
        if (type == TASK_TRIGGER_BOOT) task.boot = true;
    }
}

void read_first_action(ITaskDefinition* definition, TaskReading& task) {
    Com<IActionCollection> actions;
    if (FAILED(definition->get_Actions(actions.out())) || !actions) return;
    Com<IAction> action;
    // Only the first action is looked at; any other kind than running a program leaves exec false.
    if (FAILED(actions->get_Item(1, action.out())) || !action) return;
    TASK_ACTION_TYPE type = TASK_ACTION_EXEC;
    if (FAILED(action->get_Type(&type)) || type != TASK_ACTION_EXEC) return;
    Com<IExecAction> exec;
    if (FAILED(action->QueryInterface(IID_IExecAction, exec.void_out())) || !exec) return;
    Bstr program;
    Bstr arguments;
    if (FAILED(exec->get_Path(program.out()))) return;
    // If the arguments cannot be read they stay empty, but the program still counts.
    exec->get_Arguments(arguments.out());  // none when it fails
    task.exec = true;
    task.program = program.text();
    task.arguments = arguments.text();
}

void walk_task_folder(ITaskFolder* folder, int depth, size_t already_listed, std::vector<TaskReading>& tasks) {
    // The limit is checked only on entering a folder, so one folder's tasks can take the total
    // past 2,000.
    if (depth > max_task_depth || already_listed + tasks.size() > max_listed) return;
    Com<IRegisteredTaskCollection> collection;
    // TASK_ENUM_HIDDEN includes hidden tasks in the list.
    if (SUCCEEDED(folder->GetTasks(TASK_ENUM_HIDDEN, collection.out())) && collection) {
        LONG count = 0;
        if (FAILED(collection->get_Count(&count))) count = 0;
        for (LONG i = 1; i <= count; ++i) {
            VARIANT index;
            VariantInit(&index);
            index.vt = VT_I4;
            index.lVal = i;
            Com<IRegisteredTask> registered;
            if (FAILED(collection->get_Item(index, registered.out())) || !registered) continue;
            Com<ITaskDefinition> definition;
            if (FAILED(registered->get_Definition(definition.out())) || !definition) continue;
            TaskReading task;
            read_triggers(definition.get(), task);
            // Only tasks with an enabled sign-in or start-up trigger are kept; the rest are
            // skipped before their names are read.
            if (!task.logon && !task.boot) continue;
            Bstr name;
            Bstr path;
            if (SUCCEEDED(registered->get_Name(name.out()))) task.name = name.text();
            if (SUCCEEDED(registered->get_Path(path.out()))) task.path = path.text();
            VARIANT_BOOL enabled = VARIANT_FALSE;
            // enabled is true only when the flag could be read and is set.
            task.enabled = SUCCEEDED(registered->get_Enabled(&enabled)) && enabled == VARIANT_TRUE;
            read_first_action(definition.get(), task);
            tasks.push_back(std::move(task));
        }
    }
    Com<ITaskFolderCollection> subfolders;
    if (FAILED(folder->GetFolders(0, subfolders.out())) || !subfolders) return;
    LONG count = 0;
    if (FAILED(subfolders->get_Count(&count))) return;
    for (LONG i = 1; i <= count; ++i) {
        VARIANT index;
        VariantInit(&index);
        index.vt = VT_I4;
        index.lVal = i;
        Com<ITaskFolder> subfolder;
        if (FAILED(subfolders->get_Item(index, subfolder.out())) || !subfolder) continue;
        // already_listed is passed unchanged, because tasks itself carries the count found so far.
        walk_task_folder(subfolder.get(), depth + 1, already_listed, tasks);
    }
}

// QueryServiceConfigW into 8 KiB, then the delayed flag.
std::optional<ServiceConfigReading> service_start_config(SC_HANDLE service) {
    // Backed by uint64_t so that the structure is suitably aligned. A configuration larger than
    // 8192 bytes makes the query fail and gives none.
    std::vector<uint64_t> buffer(8192 / sizeof(uint64_t), 0);
    DWORD needed = 0;
    auto* config = reinterpret_cast<QUERY_SERVICE_CONFIGW*>(buffer.data());
    if (!QueryServiceConfigW(service, config, 8192, &needed)) return std::nullopt;
    ServiceConfigReading reading;
    reading.program = wide_text(config->lpBinaryPathName, 4096);
    reading.start_type = config->dwStartType;
    SERVICE_DELAYED_AUTO_START_INFO delayed{};
    DWORD delayed_needed = 0;
    // delayed is true only when the second query succeeds and the flag is set.
    reading.delayed = QueryServiceConfig2W(service, SERVICE_CONFIG_DELAYED_AUTO_START_INFO,
                                           reinterpret_cast<BYTE*>(&delayed), sizeof(delayed), &delayed_needed) &&
                      delayed.fDelayedAutostart;
    return reading;
}

}  // namespace

std::vector<RegistryValueReading> read_registry_values(RegistryRoot root, const std::string& key) {
    std::vector<RegistryValueReading> values;
    UniqueKey opened;
    if (RegOpenKeyExW(root_key(root), to_wide(key).c_str(), 0, KEY_READ | KEY_WOW64_64KEY, opened.out()) !=
        ERROR_SUCCESS) {
        return values;
    }
    std::vector<wchar_t> name(value_name_units);
    std::vector<BYTE> data(value_data_bytes);
    for (DWORD index = 0; index < max_run_values; ++index) {
        // The buffers are cleared each round so that no bytes from an earlier value remain.
        std::fill(name.begin(), name.end(), L'\0');
        std::fill(data.begin(), data.end(), BYTE{0});
        // Both sizes are in-out, so they are reset before every call.
        DWORD name_units = value_name_units;
        DWORD data_size = value_data_bytes;
        DWORD type = 0;
        const LSTATUS status =
            RegEnumValueW(opened.get(), index, name.data(), &name_units, nullptr, &type, data.data(), &data_size);
        if (status == ERROR_MORE_DATA) continue;  // too long for the buffers: pass it over
        if (status != ERROR_SUCCESS) break;       // the end of the values, or the key went
        RegistryValueReading value;
        // std::min guards against a reported size above the buffer.
        value.name = from_wide(std::wstring_view(name.data(), std::min(name_units, value_name_units)));
        value.type = type;
        value.data.assign(data.begin(), data.begin() + std::min(data_size, value_data_bytes));
        values.push_back(std::move(value));
    }
    return values;
}

std::optional<std::vector<uint8_t>> read_approved_value(RegistryRoot root, const std::string& key,
                                                        const std::string& value) {
    UniqueKey opened;
    if (RegOpenKeyExW(root_key(root), to_wide(key).c_str(), 0, KEY_READ | KEY_WOW64_64KEY, opened.out()) !=
        ERROR_SUCCESS) {
        return std::nullopt;
    }
    const std::wstring name = to_wide(value);
    DWORD size = 0;
    // The first query only learns the size.
    if (RegQueryValueExW(opened.get(), name.c_str(), nullptr, nullptr, nullptr, &size) != ERROR_SUCCESS) {
        return std::nullopt;
    }
    std::vector<uint8_t> bytes(size, 0);
    LSTATUS status = RegQueryValueExW(opened.get(), name.c_str(), nullptr, nullptr, bytes.data(), &size);
    // If the value grew between the two reads, it is read once more at the new size.
    if (status == ERROR_MORE_DATA) {  // it grew meanwhile: the first bytes are what counts
        bytes.assign(size, 0);
        status = RegQueryValueExW(opened.get(), name.c_str(), nullptr, nullptr, bytes.data(), &size);
    }
    if (status != ERROR_SUCCESS) return std::nullopt;
    // Cut to 64 bytes: a 12-byte value stays 12 bytes, and a 100-byte value keeps its first 64.
    bytes.resize(std::min<size_t>({size, bytes.size(), max_approved_bytes}));
    return bytes;
}

namespace {

// Creates the key if it is missing, with rights to query and set values in the 64-bit view.
LSTATUS create_key(RegistryRoot root, const std::string& key, UniqueKey& opened) {
    return RegCreateKeyExW(root_key(root), to_wide(key).c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE,
                           KEY_QUERY_VALUE | KEY_SET_VALUE | KEY_WOW64_64KEY, nullptr, opened.out(), nullptr);
}

}  // namespace

uint32_t write_approved_value(RegistryRoot root, const std::string& key, const std::string& value,
                              const std::vector<uint8_t>& bytes) {
    UniqueKey opened;
    if (const LSTATUS status = create_key(root, key, opened); status != ERROR_SUCCESS) return status;
    return RegSetValueExW(opened.get(), to_wide(value).c_str(), 0, REG_BINARY, bytes.data(),
                          static_cast<DWORD>(bytes.size()));
}

uint32_t delete_approved_value(RegistryRoot root, const std::string& key, const std::string& value) {
    UniqueKey opened;
    // Deleting also creates the key when it is missing; a missing value then gives the delete's
    // own code.
    if (const LSTATUS status = create_key(root, key, opened); status != ERROR_SUCCESS) return status;
    return RegDeleteValueW(opened.get(), to_wide(value).c_str());
}

std::vector<FolderEntryReading> list_folder_entries(const std::string& folder) {
    std::vector<FolderEntryReading> entries;
    WIN32_FIND_DATAW found{};
    const std::wstring pattern = to_wide(folder + "\\*");
    // FindExInfoBasic skips looking up short names.
    HANDLE search = FindFirstFileExW(pattern.c_str(), FindExInfoBasic, &found, FindExSearchNameMatch, nullptr, 0);
    if (search == INVALID_HANDLE_VALUE) return entries;
    size_t examined = 0;
    do {
        const std::string name = wide_text(found.cFileName, MAX_PATH);
        // In a do-while loop, continue jumps to the condition, so "." and ".." are skipped without
        // counting and the search still moves on.
        if (name == "." || name == "..") continue;
        ++examined;
        const DWORD attributes = found.dwFileAttributes;
        entries.push_back(FolderEntryReading{
            name, (attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)) != 0});
        // Cleared so that nothing from this entry is left behind for the next one.
        found = WIN32_FIND_DATAW{};
    } while (examined < max_folder_entries && FindNextFileW(search, &found));
    FindClose(search);
    return entries;
}

std::optional<ShortcutReading> read_shortcut(const std::string& path) {
    // The apartment lives for the whole call, so the COM objects are released before it ends.
    ComApartment apartment;
    Com<IShellLinkW> link;
    if (FAILED(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkW, link.void_out()))) {
        return std::nullopt;
    }
    Com<IPersistFile> file;
    if (FAILED(link->QueryInterface(IID_IPersistFile, file.void_out()))) return std::nullopt;
    if (FAILED(file->Load(to_wide(path).c_str(), STGM_READ))) return std::nullopt;
    std::vector<wchar_t> target(1024, L'\0');
    std::vector<wchar_t> arguments(2048, L'\0');
    ShortcutReading reading;
    // A path or arguments that cannot be read leave that field empty, and the shortcut is still
    // returned.
    if (SUCCEEDED(link->GetPath(target.data(), static_cast<int>(target.size()), nullptr, 0))) {
        reading.target = wide_text(target.data(), target.size());
    }
    if (SUCCEEDED(link->GetArguments(arguments.data(), static_cast<int>(arguments.size())))) {
        reading.arguments = wide_text(arguments.data(), arguments.size());
    }
    return reading;
}

bool startup_lists_present() { return true; }

std::vector<TaskReading> list_startup_tasks(size_t already_listed) {
    std::vector<TaskReading> tasks;
    ComApartment apartment;
    Com<ITaskService> service = connect_task_service();
    if (!service) return tasks;
    Com<ITaskFolder> root;
    Bstr root_path("\\");
    if (FAILED(service->GetFolder(root_path.get(), root.out())) || !root) return tasks;
    walk_task_folder(root.get(), 0, already_listed, tasks);
    return tasks;
}

Result<bool> read_task_enabled(const std::string& path) {
    ComApartment apartment;
    Com<ITaskService> service = connect_task_service();
    // A scheduler that cannot be reached gives 5, ERROR_ACCESS_DENIED.
    if (!service) return Error{"The Task Scheduler did not answer.", ERROR_ACCESS_DENIED};
    Com<IRegisteredTask> task;
    HRESULT hr = open_task(service.get(), path, task);
    VARIANT_BOOL enabled = VARIANT_FALSE;
    // The first failure, either opening the task or reading its flag, decides the returned code.
    if (SUCCEEDED(hr)) hr = task->get_Enabled(&enabled);
    if (FAILED(hr)) return Error{"The task could not be read.", hresult_code(hr)};
    return enabled == VARIANT_TRUE;
}

uint32_t write_task_enabled(const std::string& path, bool enabled) {
    ComApartment apartment;
    Com<ITaskService> service = connect_task_service();
    if (!service) return ERROR_ACCESS_DENIED;
    Com<IRegisteredTask> task;
    HRESULT hr = open_task(service.get(), path, task);
    // Changing the flag on the registered task saves it in the scheduler.
    if (SUCCEEDED(hr)) hr = task->put_Enabled(enabled ? VARIANT_TRUE : VARIANT_FALSE);
    return FAILED(hr) ? hresult_code(hr) : 0;
}

std::vector<ServiceConfigReading> list_service_configs() {
    std::vector<ServiceConfigReading> configs;
    ServiceHandle manager(OpenSCManagerW(nullptr, nullptr, SC_MANAGER_CONNECT | SC_MANAGER_ENUMERATE_SERVICE));
    if (!manager.get()) return configs;

    constexpr DWORD buffer_bytes = 256 * 1024;
    std::vector<uint64_t> buffer(buffer_bytes / sizeof(uint64_t));
    std::vector<std::pair<std::wstring, std::string>> names;  // service name, display name
    DWORD resume = 0;
    // At most 16 calls, each continuing from resume. ERROR_MORE_DATA still fills the buffer with
    // whole records, so they are taken before the next call.
    for (int call = 0; call < 16; ++call) {
        std::fill(buffer.begin(), buffer.end(), 0);
        DWORD needed = 0;
        DWORD returned = 0;
        const BOOL ok = EnumServicesStatusExW(manager.get(), SC_ENUM_PROCESS_INFO, SERVICE_WIN32, SERVICE_STATE_ALL,
                                              reinterpret_cast<BYTE*>(buffer.data()), buffer_bytes, &needed,
                                              &returned, &resume, nullptr);
        if (!ok && GetLastError() != ERROR_MORE_DATA) break;
        const auto* records = reinterpret_cast<const ENUM_SERVICE_STATUS_PROCESSW*>(buffer.data());
        // The count is capped by how many records the buffer could hold.
        const size_t count = std::min<size_t>(returned, buffer_bytes / sizeof(ENUM_SERVICE_STATUS_PROCESSW));
        for (size_t i = 0; i < count; ++i) {
            const wchar_t* name = records[i].lpServiceName;
            if (!name) continue;
            // The names are copied out now, because they point into the buffer that the next call
            // overwrites.
            names.emplace_back(std::wstring(name, wcsnlen(name, 4096)), wide_text(records[i].lpDisplayName, 4096));
        }
        // Stops once the list is complete, or when a call made no progress.
        if (ok || count == 0) break;
    }

    for (const auto& [name, display_name] : names) {
        // Each service is opened separately; one that does not open, or whose configuration cannot
        // be read, is skipped.
        ServiceHandle service(OpenServiceW(manager.get(), name.c_str(), SERVICE_QUERY_CONFIG));
        if (!service.get()) continue;
        std::optional<ServiceConfigReading> config = service_start_config(service.get());
        if (!config) continue;
        config->name = from_wide(name);
        config->display_name = display_name;
        configs.push_back(std::move(*config));
    }
    return configs;
}

Result<ServiceConfigReading> read_service_config(const std::string& name) {
    ServiceHandle manager(OpenSCManagerW(nullptr, nullptr, SC_MANAGER_CONNECT));
    if (!manager.get()) return Error{"The service manager did not open.", ERROR_ACCESS_DENIED};
    ServiceHandle service(OpenServiceW(manager.get(), to_wide(name).c_str(), SERVICE_QUERY_CONFIG));
    if (!service.get()) return Error{"The service did not open.", static_cast<uint32_t>(GetLastError())};
    std::optional<ServiceConfigReading> config = service_start_config(service.get());
    if (!config) return Error{"The service's configuration could not be read.", ERROR_ACCESS_DENIED};
    config->name = name;
    // The name the service list shows, whatever the service's state: the list's own source.
    std::array<wchar_t, 257> display{};
    DWORD units = static_cast<DWORD>(display.size());
    if (GetServiceDisplayNameW(manager.get(), to_wide(name).c_str(), display.data(), &units))
        config->display_name = from_wide(std::wstring_view(display.data(), wcsnlen(display.data(), display.size())));
    return std::move(*config);
}

namespace {

// Opens the service with query- and change-configuration rights and runs change on it.
template <class Change>
uint32_t change_service(const std::string& name, Change change) {
    ServiceHandle manager(OpenSCManagerW(nullptr, nullptr, SC_MANAGER_CONNECT));
    if (!manager.get()) return ERROR_ACCESS_DENIED;
    ServiceHandle service(
        OpenServiceW(manager.get(), to_wide(name).c_str(), SERVICE_QUERY_CONFIG | SERVICE_CHANGE_CONFIG));
    if (!service.get()) return GetLastError();
    // GetLastError is read right after the failing change, before any handle is closed.
    return change(service.get()) ? 0 : GetLastError();
}

}  // namespace

uint32_t write_service_start_type(const std::string& name, uint32_t start_type) {
    return change_service(name, [start_type](SC_HANDLE service) {
        // SERVICE_NO_CHANGE and the null pointers leave every other setting as it was.
        return ChangeServiceConfigW(service, SERVICE_NO_CHANGE, start_type, SERVICE_NO_CHANGE, nullptr, nullptr,
                                    nullptr, nullptr, nullptr, nullptr, nullptr) != FALSE;
    });
}

uint32_t write_service_delayed(const std::string& name, bool delayed) {
    return change_service(name, [delayed](SC_HANDLE service) {
        SERVICE_DELAYED_AUTO_START_INFO info{};
        info.fDelayedAutostart = delayed ? TRUE : FALSE;
        return ChangeServiceConfig2W(service, SERVICE_CONFIG_DELAYED_AUTO_START_INFO, &info) != FALSE;
    });
}

std::optional<std::string> expand_environment(const std::string& text) {
    std::vector<wchar_t> buffer(2048, L'\0');
    const DWORD got = ExpandEnvironmentStringsW(to_wide(text).c_str(), buffer.data(), 2048);
    // The count includes the terminating null, so a result of 2047 characters plus the null still
    // fits. Anything larger means the buffer was too small and gives none, as does 0, which means
    // the expansion failed.
    if (got == 0 || got > 2048) return std::nullopt;
    return wide_text(buffer.data(), buffer.size());
}
