#pragma once
// What starts by itself: one entry's record, where it lives, the user-side key paths (or a
// test key in their place), the id text that names an entry everywhere, and an entry's stored
// on/off state with the text form the action log keeps. Plain data and pure functions.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "sys/registry.h"

// Where an entry lives; the values are stable.
enum class StartupKind : uint8_t {
    RunUser = 0,
    RunMachine = 1,
    RunMachine32 = 2,
    RunOnceUser = 3,
    RunOnceMachine = 4,
    FolderUser = 5,
    FolderCommon = 6,
    Task = 7,
    Service = 8,
};

// "run-user", "run-machine", ... "task", "service".
std::string_view startup_kind_name(StartupKind kind);

struct StartupItem {
    std::string id;
    std::string name;     // value name, file name, task name or service (display) name
    std::string command;  // what it runs; a service's configured program path
    std::optional<std::string> file;         // the program file the command runs
    std::optional<std::string> company;      // CompanyName of that file
    std::optional<std::string> description;  // FileDescription of that file
    bool on = true;
    bool windows_own = false;  // part of Windows: never changed
    bool delayed = false;      // services: delayed automatic start
    bool at_boot = false;      // tasks: runs when Windows starts, not at sign-in
    StartupKind kind = StartupKind::RunUser;
    bool operator==(const StartupItem&) const = default;
};

// The user's Run, RunOnce and StartupApproved key paths under HKCU; test is set when they lie
// under a test key, outside which nothing may change.
struct StartupKeys {
    std::string run;
    std::string run_once;
    std::string approved;
    bool test = false;
    bool operator==(const StartupKeys&) const = default;
};

// The key below which Windows keeps StartupApproved values.
inline constexpr std::string_view startup_approved_root_path =
    "Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\StartupApproved";

// The real keys.
StartupKeys startup_run_keys();
// The keys under a test root (leading and trailing backslashes removed): root\Run,
// root\RunOnce and root\StartupApproved, test set.
StartupKeys startup_key_paths(std::string_view root);

// The StartupApproved key (root, path) that holds the kind's on/off values; none for the kinds
// that have none (RunOnce, tasks, services). Only run-user's moves under a test key.
std::optional<std::pair<RegistryRoot, std::string>> startup_approved_path(StartupKind kind, const StartupKeys& keys);

// What an id names.
struct ApprovedTarget {
    RegistryRoot root = RegistryRoot::CurrentUser;
    std::string key;    // the StartupApproved subkey
    std::string value;  // the value name in it
    bool operator==(const ApprovedTarget&) const = default;
};
struct TaskTarget {
    std::string path;  // the task's full path
    bool operator==(const TaskTarget&) const = default;
};
struct ServiceTarget {
    std::string name;  // the service name
    bool operator==(const ServiceTarget&) const = default;
};
using StartupTarget = std::variant<ApprovedTarget, TaskTarget, ServiceTarget>;

// Whether a change of target is allowed: always outside test mode; in test mode only an HKCU
// value under the test key's StartupApproved key (compared in Unicode lower case, each side
// followed by a backslash so that a sibling key does not count).
bool is_under_test_key(const StartupKeys& keys, const StartupTarget& target);

// "approved|HKCU|{key}|{value}", "task|{path}" or "service|{name}".
std::string startup_item_id(const StartupTarget& target);
// The target an id names; none for any other text, including the "{kind}|{name}" ids of
// entries that cannot be switched.
std::optional<StartupTarget> parse_startup_id(std::string_view text);

// The stored state of one target.
struct StateMissing {  // no StartupApproved value: on
    bool operator==(const StateMissing&) const = default;
};
struct TaskFlag {
    bool enabled = false;
    bool operator==(const TaskFlag&) const = default;
};
struct ServiceStart {
    uint32_t start_type = 0;  // 2 automatic, 3 on demand, 4 disabled
    uint8_t delayed = 0;      // 1: the automatic start is delayed
    bool operator==(const ServiceStart&) const = default;
};
struct ApprovedBytes {
    std::vector<uint8_t> bytes;
    bool operator==(const ApprovedBytes&) const = default;
};
using StartupState = std::variant<StateMissing, TaskFlag, ServiceStart, ApprovedBytes>;

// "none", "on"/"off", "{start type},{delayed}" or the bytes in lower-case hex.
std::string registry_value_text(const StartupState& state);
// A state text read back for the target it belongs to; none when it is unreadable there.
std::optional<StartupState> read_state_text(const StartupTarget& target, std::string_view text);

// The two StartupApproved values the program writes, 12 bytes each: on is 02 and eleven zero
// bytes; off is the number 3 (32-bit little-endian) and the moment of the change (a 64-bit
// little-endian file time).
std::vector<uint8_t> approval_on_value();
std::vector<uint8_t> approval_off_value(uint64_t file_time);
// Whether a StartupApproved value's bytes mean on: empty or an even first byte.
bool approval_bytes_on(std::span<const uint8_t> bytes);
// Whether a restored state means on: a task's flag, a service's automatic start, or a
// StartupApproved value that is missing or on.
bool startup_state_on(const StartupState& state);
