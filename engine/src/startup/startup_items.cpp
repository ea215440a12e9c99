/*
 * Converts between three forms of a startup entry's record: where its on/off value lives, the id
 * text that names it, and the text form of its stored state. startup_item_id builds ids and
 * parse_startup_id splits them back. registry_value_text writes a state, and read_state_text reads
 * it back; it needs the target to know which of the four state forms to expect. The
 * StartupApproved byte values are built and judged here, and is_under_test_key decides whether a
 * change may go ahead while a test key is in use.
 */
#include "startup/startup_items.h"

#include <fmt/format.h>

#include "base/text.h"
#include "base/unicode.h"

namespace {

constexpr std::string_view run_path = "Software\\Microsoft\\Windows\\CurrentVersion\\Run";
constexpr std::string_view run_once_path = "Software\\Microsoft\\Windows\\CurrentVersion\\RunOnce";

// Upper bound on an ApprovedBytes hex text: 64 characters, so read_state_text accepts at most 32
// bytes.
constexpr size_t max_state_text = 64;

// A character outside the three ranges gives none, which makes read_state_text reject the whole
// text.
std::optional<uint8_t> hex_digit(char c) {
    if (c >= '0' && c <= '9') return static_cast<uint8_t>(c - '0');
    if (c >= 'a' && c <= 'f') return static_cast<uint8_t>(c - 'a' + 10);
    if (c >= 'A' && c <= 'F') return static_cast<uint8_t>(c - 'A' + 10);
    return std::nullopt;
}

}  // namespace

std::string_view startup_kind_name(StartupKind kind) {
    switch (kind) {
        case StartupKind::RunUser: return "run-user";
        case StartupKind::RunMachine: return "run-machine";
        case StartupKind::RunMachine32: return "run-machine32";
        case StartupKind::RunOnceUser: return "runonce-user";
        case StartupKind::RunOnceMachine: return "runonce-machine";
        case StartupKind::FolderUser: return "folder-user";
        case StartupKind::FolderCommon: return "folder-common";
        case StartupKind::Task: return "task";
        case StartupKind::Service: return "service";
    }
    // Reached only for a value not among the cases above.
    return "unknown";
}

StartupKeys startup_run_keys() {
    // For the real keys, test is false and approved is the StartupApproved root itself;
    // startup_approved_path appends "\Run" to it for run-user.
    return StartupKeys{std::string(run_path), std::string(run_once_path), std::string(startup_approved_root_path),
                       false};
}

StartupKeys startup_key_paths(std::string_view root) {
    while (root.starts_with('\\')) root.remove_prefix(1);
    while (root.ends_with('\\')) root.remove_suffix(1);
    // Backslashes were stripped at both ends so the joins below do not double them: "\T\" gives
    // "T\Run", "T\RunOnce" and "T\StartupApproved".
    const std::string base(root);
    return StartupKeys{base + "\\Run", base + "\\RunOnce", base + "\\StartupApproved", true};
}

std::optional<std::pair<RegistryRoot, std::string>> startup_approved_path(StartupKind kind, const StartupKeys& keys) {
    // The machine kinds and both folder kinds always use the real root; only RunUser reads
    // keys.approved.
    const std::string fixed(startup_approved_root_path);
    switch (kind) {
        case StartupKind::RunUser: return std::pair{RegistryRoot::CurrentUser, keys.approved + "\\Run"};
        case StartupKind::RunMachine: return std::pair{RegistryRoot::LocalMachine, fixed + "\\Run"};
        case StartupKind::RunMachine32: return std::pair{RegistryRoot::LocalMachine, fixed + "\\Run32"};
        case StartupKind::FolderUser: return std::pair{RegistryRoot::CurrentUser, fixed + "\\StartupFolder"};
        case StartupKind::FolderCommon: return std::pair{RegistryRoot::LocalMachine, fixed + "\\StartupFolder"};
        // RunOnce kinds, tasks and services give none, and entry_id then falls back to its
        // "{kind}|{name}" form.
        default: return std::nullopt;
    }
}

bool is_under_test_key(const StartupKeys& keys, const StartupTarget& target) {
    // In test mode, tasks, services, HKLM values and any HKCU key outside the test key are
    // refused.
    if (!keys.test) return true;
    const auto* approved = std::get_if<ApprovedTarget>(&target);
    if (!approved || approved->root != RegistryRoot::CurrentUser) return false;
    // The backslash added to both sides stops "T\StartupApproved2" from matching
    // "T\StartupApproved\", while the test key itself still matches.
    return unicode_lower(approved->key + "\\").starts_with(unicode_lower(keys.approved + "\\"));
}

std::string startup_item_id(const StartupTarget& target) {
    if (const auto* approved = std::get_if<ApprovedTarget>(&target)) {
        // The value name goes last and is not escaped; parse_startup_id splits only at the first
        // two bars of the rest, so the value keeps any further bars.
        return fmt::format("approved|{}|{}|{}", approved->root == RegistryRoot::CurrentUser ? "HKCU" : "HKLM",
                           approved->key, approved->value);
    }
    if (const auto* task = std::get_if<TaskTarget>(&target)) return "task|" + task->path;
    // Any target that is not approved and not a task holds a ServiceTarget, the only remaining
    // alternative.
    return "service|" + std::get<ServiceTarget>(target).name;
}

std::optional<StartupTarget> parse_startup_id(std::string_view text) {
    // Only the first bar ends the prefix, so a task path or service name may itself contain bars.
    const size_t bar = text.find('|');
    if (bar == std::string_view::npos) return std::nullopt;
    const std::string_view prefix = text.substr(0, bar);
    const std::string_view rest = text.substr(bar + 1);
    if (prefix == "task") {
        if (rest.empty()) return std::nullopt;
        return TaskTarget{std::string(rest)};
    }
    if (prefix == "service") {
        if (rest.empty()) return std::nullopt;
        return ServiceTarget{std::string(rest)};
    }
    // Any other prefix yields none, including the "runonce-user|…" style ids that entry_id gives.
    if (prefix != "approved") return std::nullopt;
    const size_t second = rest.find('|');
    if (second == std::string_view::npos) return std::nullopt;
    // Worked case: rest "HKCU|Soft\Run|App|x" gives second 4 and third 13, so key is "Soft\Run"
    // and value is "App|x".
    const size_t third = rest.find('|', second + 1);
    if (third == std::string_view::npos) return std::nullopt;
    const std::string_view root = rest.substr(0, second);
    const std::string_view key = rest.substr(second + 1, third - second - 1);
    const std::string_view value = rest.substr(third + 1);
    // Only the exact spellings that startup_item_id writes are read.
    if (root != "HKCU" && root != "HKLM") return std::nullopt;
    if (key.empty() || value.empty()) return std::nullopt;
    return ApprovedTarget{root == "HKCU" ? RegistryRoot::CurrentUser : RegistryRoot::LocalMachine, std::string(key),
                          std::string(value)};
}

std::string registry_value_text(const StartupState& state) {
    if (std::holds_alternative<StateMissing>(state)) return "none";
    if (const auto* flag = std::get_if<TaskFlag>(&state)) return flag->enabled ? "on" : "off";
    if (const auto* service = std::get_if<ServiceStart>(&state)) {
        // delayed is a uint8_t, which fmt writes as a number, so a delayed automatic service gives
        // "2,1".
        return fmt::format("{},{}", service->start_type, service->delayed);
    }
    std::string text;
    // approval_on_value's bytes give "02" followed by twenty-two zeros.
    for (uint8_t b : std::get<ApprovedBytes>(state).bytes) text += fmt::format("{:02x}", b);
    return text;
}

std::optional<StartupState> read_state_text(const StartupTarget& target, std::string_view text) {
    // The target decides the expected form, so "on" is valid for a task but rejected for a service
    // or an approved value.
    if (std::holds_alternative<TaskTarget>(target)) {
        if (text == "on") return TaskFlag{true};
        if (text == "off") return TaskFlag{false};
        return std::nullopt;
    }
    if (std::holds_alternative<ServiceTarget>(target)) {
        const size_t comma = text.find(',');
        // A comma at index 0 means there is no start type, so ",1" is rejected, as is "2" with no
        // comma.
        if (comma == std::string_view::npos || comma == 0) return std::nullopt;
        const auto start_type = parse_whole_number<uint32_t>(text.substr(0, comma));
        // Start types outside 2..4 are rejected. delayed is 1 only for the exact tail "1"; any
        // other tail, even an empty one, gives 0.
        if (!start_type || *start_type < 2 || *start_type > 4) return std::nullopt;
        return ServiceStart{*start_type, static_cast<uint8_t>(text.substr(comma + 1) == "1" ? 1 : 0)};
    }
    if (text == "none") return StateMissing{};
    // An empty text passes and gives empty bytes, which approval_bytes_on reads as on.
    if (text.size() % 2 != 0 || text.size() > max_state_text) return std::nullopt;
    ApprovedBytes value;
    for (size_t i = 0; i < text.size(); i += 2) {
        const auto high = hex_digit(text[i]);
        const auto low = hex_digit(text[i + 1]);
        if (!high || !low) return std::nullopt;
        // "0a" gives high 0, low 10 and the byte 0x0a.
        value.bytes.push_back(static_cast<uint8_t>(*high << 4 | *low));
    }
    return value;
}

std::vector<uint8_t> approval_on_value() {
    std::vector<uint8_t> value(12, 0);
    // An even first byte, so approval_bytes_on reads the value as on.
    value[0] = 2;
    return value;
}

std::vector<uint8_t> approval_off_value(uint64_t file_time) {
    std::vector<uint8_t> value(12, 0);
    value[0] = 3;
    // The file time is stored low byte first in bytes 4..11: 0x0102 puts 0x02 at index 4 and 0x01
    // at index 5.
    for (size_t i = 0; i < 8; ++i) value[4 + i] = static_cast<uint8_t>(file_time >> (8 * i));
    return value;
}

// Only the low bit of the first byte counts: 2 gives on, 3 gives off.
bool approval_bytes_on(std::span<const uint8_t> bytes) { return bytes.empty() || (bytes[0] & 1) == 0; }

bool startup_state_on(const StartupState& state) {
    if (const auto* flag = std::get_if<TaskFlag>(&state)) return flag->enabled;
    if (const auto* service = std::get_if<ServiceStart>(&state)) return service->start_type == 2;
    if (const auto* value = std::get_if<ApprovedBytes>(&state)) return approval_bytes_on(value->bytes);
    // StateMissing lands here and counts as on, as a missing StartupApproved value does when
    // listing.
    return true;
}
