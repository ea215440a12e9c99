/*
 * Gathers every autostart entry into one flat list of StartupItem records through the
 * StartupSystem readers, then enriches it for display. list_startup_items fills the list source by
 * source in a fixed order. It then reads each program file's version strings once and marks the
 * entries that belong to Windows; the marking looks at company strings, so it must come after
 * add_version_strings. command_line_file works out which file a command runs, handling quotes,
 * unquoted paths with spaces and host programs. group_startup_items splits the finished list into
 * three groups of pointers, each sorted by display name.
 */
#include "startup/startup_list.h"

#include <algorithm>
#include <map>

#include <fmt/format.h>

#include "base/unicode.h"
#include "base/wide.h"

namespace {

constexpr std::string_view machine_run = "Software\\Microsoft\\Windows\\CurrentVersion\\Run";
constexpr std::string_view machine_run32 = "Software\\WOW6432Node\\Microsoft\\Windows\\CurrentVersion\\Run";
constexpr std::string_view machine_run_once = "Software\\Microsoft\\Windows\\CurrentVersion\\RunOnce";
constexpr std::string_view startup_folder_template = "{}\\Microsoft\\Windows\\Start Menu\\Programs\\Startup";
// Tasks are read only while the Run values and folders gave at most this many entries.
constexpr size_t max_listed = 2000;

std::string trimmed(std::string_view text) { return std::string(trim_white_space(text)); }

// The on/off reading of one value in a StartupApproved key (none: on).
bool approved_on(const StartupSystem& system, const std::optional<std::pair<RegistryRoot, std::string>>& location,
                 const std::string& value) {
    // A kind with no StartupApproved key counts as on, and so does a missing value; only a value
    // that is present is judged by its bytes.
    if (!location) return true;
    const auto bytes = system.approved_value(location->first, location->second, value);
    return !bytes || approval_bytes_on(*bytes);
}

std::string entry_id(StartupKind kind, const StartupKeys& keys, const std::string& name) {
    // Run and folder kinds get an approved id that names the exact value. RunOnce kinds get
    // "runonce-user|name" or "runonce-machine|name", which parse_startup_id rejects, so they
    // cannot be switched.
    if (const auto location = startup_approved_path(kind, keys)) {
        return startup_item_id(ApprovedTarget{location->first, location->second, name});
    }
    return fmt::format("{}|{}", startup_kind_name(kind), name);
}

void read_run_values(std::vector<StartupItem>& items, const StartupSystem& system, const StartupKeys& keys,
                     StartupKind kind, RegistryRoot root, const std::string& key) {
    const auto location = startup_approved_path(kind, keys);
    for (const RegistryValueReading& value : system.registry_values(root, key)) {
        // Values without a name are skipped, and so are values whose type is neither string type.
        if (value.name.empty() || (value.type != reg_type_sz && value.type != reg_type_expand_sz)) continue;
        StartupItem item;
        item.id = entry_id(kind, keys, value.name);
        item.name = value.name;
        item.command = registry_string_data(value.data);
        // file is none only for a blank command; the file is not checked to exist.
        item.file = command_line_file(item.command, system.expand);
        item.on = approved_on(system, location, value.name);
        item.kind = kind;
        items.push_back(std::move(item));
    }
}

void read_startup_folder(std::vector<StartupItem>& items, const StartupSystem& system, const StartupKeys& keys,
                         StartupKind kind, const std::string& folder) {
    const auto location = startup_approved_path(kind, keys);
    for (const FolderEntryReading& entry : system.folder_entries(folder)) {
        // desktop.ini is skipped in any ASCII letter case, along with entries flagged
        // folder_or_link.
        if (entry.folder_or_link || ascii_iequals(entry.name, "desktop.ini")) continue;
        const std::string path = folder + "\\" + entry.name;
        StartupItem item;
        item.name = entry.name;
        if (ascii_iends_with(entry.name, ".lnk")) {
            const std::optional<ShortcutReading> link = system.shortcut(path);
            // A readable link with a target becomes the quoted target plus its arguments, trimmed
            // so a link without arguments has no trailing space. Otherwise the command is the .lnk
            // path and file stays none, so no version strings or Windows marking apply.
            if (link && !link->target.empty()) {
                item.file = link->target;
                item.command = trimmed(fmt::format("\"{}\" {}", link->target, link->arguments));
            } else {
                item.command = path;
            }
        } else {
            // Any other file runs as itself, so it is both the command and the file.
            item.command = path;
            item.file = path;
        }
        // The file name serves as the StartupApproved value name, both for the id and for the
        // on/off lookup below.
        item.id = entry_id(kind, keys, entry.name);
        item.on = approved_on(system, location, entry.name);
        item.kind = kind;
        items.push_back(std::move(item));
    }
}

void read_tasks(std::vector<StartupItem>& items, const StartupSystem& system) {
    for (const TaskReading& task : system.tasks(items.size())) {
        StartupItem item;
        item.id = "task|" + task.path;
        item.name = task.name;
        if (task.exec) {
            // A program without spaces, or one already quoted, is joined to its arguments
            // unchanged. Otherwise it is quoted so command_line_file keeps the whole path: C:\My
            // App\a.exe with -x gives "C:\My App\a.exe" -x.
            const bool bare = task.program.find(' ') == std::string::npos || task.program.starts_with('"');
            item.command = trimmed(bare ? fmt::format("{} {}", task.program, task.arguments)
                                         : fmt::format("\"{}\" {}", task.program, task.arguments));
        }
        // A task without an exec action keeps an empty command, so its file is none.
        item.file = command_line_file(item.command, system.expand);
        item.on = task.enabled;
        item.windows_own = unicode_lower(task.path).starts_with("\\microsoft\\windows\\");
        // A task that runs both at boot and at logon counts as a sign-in task.
        item.at_boot = task.boot && !task.logon;
        item.kind = StartupKind::Task;
        items.push_back(std::move(item));
    }
}

StartupItem service_item(const ServiceConfigReading& config, const std::string& name, const StartupSystem& system) {
    StartupItem item;
    // The id uses config.name; read_services overwrites that with the requested name for extra
    // services before calling.
    item.id = "service|" + config.name;
    item.name = name;
    item.command = config.program;
    item.file = command_line_file(config.program, system.expand);
    item.on = config.start_type == 2;
    item.delayed = config.delayed;
    item.kind = StartupKind::Service;
    return item;
}

void read_services(std::vector<StartupItem>& items, const StartupSystem& system,
                   const std::vector<std::string>& extra_services) {
    for (const ServiceConfigReading& config : system.services()) {
        // From the full enumeration, only automatic services are listed, each under its display
        // name.
        if (config.start_type == 2) items.push_back(service_item(config, config.display_name, system));
    }
    for (const std::string& name : extra_services) {
        const std::string id = "service|" + name;
        // An extra service already listed as automatic is skipped so it appears once; the ids are
        // compared exactly.
        if (std::any_of(items.begin(), items.end(), [&](const StartupItem& item) {
                return item.kind == StartupKind::Service && item.id == id;
            })) {
            continue;
        }
        Result<ServiceConfigReading> config = system.service_config(name);
        // A service whose configuration cannot be read is left out without any notice.
        if (!config) continue;
        config->name = name;
        // An empty display name falls back to the service name.
        items.push_back(service_item(*config, config->display_name.empty() ? name : config->display_name, system));
    }
}

void add_version_strings(std::vector<StartupItem>& items, const StartupSystem& system) {
    std::map<std::string, VersionStrings> cache;
    for (StartupItem& item : items) {
        // Only names with a backslash are read; a bare "app.exe" gets no description or company.
        if (!item.file || item.file->find('\\') == std::string::npos) continue;
        // The lower-cased key means one file under different letter cases is read once, using the
        // first spelling seen.
        const std::string key = unicode_lower(*item.file);
        auto found = cache.find(key);
        if (found == cache.end()) found = cache.emplace(key, system.version_strings(*item.file)).first;
        item.description = found->second.description;
        item.company = found->second.company;
    }
}

void mark_windows_own(std::vector<StartupItem>& items, std::string windows_folder) {
    while (windows_folder.ends_with('\\')) windows_folder.pop_back();
    // Trailing backslashes are dropped before one is added back, so "C:\Windows\" and "C:\Windows"
    // both give "c:\windows\".
    const std::string folder_prefix = unicode_lower(windows_folder) + "\\";
    for (StartupItem& item : items) {
        // User-side kinds are never marked here, so they stay changeable.
        if (item.kind == StartupKind::RunUser || item.kind == StartupKind::RunOnceUser ||
            item.kind == StartupKind::FolderUser) {
            continue;
        }
        if (item.file) {
            const std::string file = unicode_lower(*item.file);
            // A file must be under the Windows folder or some Windows Defender folder, and its
            // company must start with "Microsoft" in that exact case; neither condition alone is
            // enough.
            const bool in_windows = file.starts_with(folder_prefix) ||
                                    file.find("\\microsoft\\windows defender\\") != std::string::npos;
            if (in_windows && item.company && item.company->starts_with("Microsoft")) item.windows_own = true;
        } else if (item.kind == StartupKind::Service) {
            item.windows_own = true;
        }
    }
}

// The first occurrence of ext in lower that a space or the end follows; npos when none.
size_t extension_end(std::string_view lower, std::string_view ext) {
    // Worked case: in "a.exe.bak.exe x", the first ".exe" ends at 5 before a dot, so the search
    // goes on and returns 13, where a space follows.
    for (size_t at = lower.find(ext); at != std::string_view::npos; at = lower.find(ext, at + 1)) {
        const size_t end = at + ext.size();
        if (end == lower.size() || lower[end] == ' ') return end;
    }
    return std::string_view::npos;
}

// The file a host program (rundll32, wscript, cscript) is given in its arguments.
std::optional<std::string> hosted_file(std::string_view arguments) {
    std::string_view rest = trim_white_space(arguments);
    // A leading "//B" switch is skipped before the file is taken.
    if (rest.starts_with("//B")) rest = trim_white_space(rest.substr(3));
    std::string_view part;
    if (rest.starts_with('"')) {
        rest.remove_prefix(1);
        // A quoted file runs to the next quote or to the end; an unquoted one stops at a space or
        // a comma.
        part = rest.substr(0, rest.find('"'));
    } else {
        part = rest.substr(0, rest.find_first_of(" ,"));
    }
    // Cutting at a comma keeps only the file: "shell32.dll,Control_RunDLL" gives "shell32.dll".
    part = trim_white_space(part.substr(0, part.find(',')));
    // A part with neither a backslash nor a dot is not taken for a file, so the caller keeps the
    // host program instead.
    if (part.find_first_of("\\.") == std::string_view::npos) return std::nullopt;
    return std::string(part);
}

}  // namespace

std::vector<StartupItem> list_startup_items(const StartupKeys& keys, const std::vector<std::string>& extra_services,
                                            const StartupSystem& system) {
    std::vector<StartupItem> items;
    const std::string machine(machine_run);
    // The list follows the order of these calls; group_startup_items later regroups and sorts it.
    read_run_values(items, system, keys, StartupKind::RunUser, RegistryRoot::CurrentUser, keys.run);
    read_run_values(items, system, keys, StartupKind::RunOnceUser, RegistryRoot::CurrentUser, keys.run_once);
    read_run_values(items, system, keys, StartupKind::RunMachine, RegistryRoot::LocalMachine, machine);
    read_run_values(items, system, keys, StartupKind::RunMachine32, RegistryRoot::LocalMachine,
                    std::string(machine_run32));
    read_run_values(items, system, keys, StartupKind::RunOnceMachine, RegistryRoot::LocalMachine,
                    std::string(machine_run_once));
    // A startup folder is read only when its variable is set and non-empty.
    if (const auto app_data = system.env("APPDATA"); app_data && !app_data->empty()) {
        read_startup_folder(items, system, keys, StartupKind::FolderUser,
                            fmt::format(fmt::runtime(startup_folder_template), *app_data));
    }
    if (const auto program_data = system.env("ProgramData"); program_data && !program_data->empty()) {
        read_startup_folder(items, system, keys, StartupKind::FolderCommon,
                            fmt::format(fmt::runtime(startup_folder_template), *program_data));
    }
    // Services are read even when tasks are skipped.
    if (items.size() <= max_listed) read_tasks(items, system);
    read_services(items, system, extra_services);
    add_version_strings(items, system);
    // This must come after add_version_strings, because the marking needs each item's company.
    mark_windows_own(items, system.windows_folder());
    return items;
}

std::string registry_string_data(std::span<const uint8_t> data) {
    std::u16string units;
    // Byte pairs form little-endian UTF-16 units. The loop stops at the first zero unit, so 41 00
    // 42 00 00 00 gives "AB", and an odd last byte is never read.
    for (size_t i = 0; i + 1 < data.size(); i += 2) {
        const auto unit = static_cast<char16_t>(data[i] | data[i + 1] << 8);
        if (unit == 0) break;
        units += unit;
    }
    return utf16_to_utf8(units);
}

std::optional<std::string> command_line_file(std::string_view command, const ExpandFunction& expand) {
    std::string text = trimmed(command);
    // Only text containing "%" is expanded.
    if (text.find('%') != std::string::npos) {
        if (const std::optional<std::string> expanded = expand(text)) text = trimmed(*expanded);
    }
    if (text.empty()) return std::nullopt;

    std::string_view program;
    std::string_view arguments;
    const std::string_view view = text;
    // With no closing quote, the rest of the text is the program and there are no arguments.
    if (view.starts_with('"')) {
        const size_t close = view.find('"', 1);
        program = view.substr(1, close == std::string_view::npos ? std::string_view::npos : close - 1);
        arguments = close == std::string_view::npos ? std::string_view() : trim_white_space(view.substr(close + 1));
    } else {
        // Unquoted paths may contain spaces, so the program ends at the earliest known extension
        // followed by a space or the end: "C:\Program Files\App\app.exe -min" ends after
        // "app.exe".
        const std::string lower = ascii_lower(view);
        size_t best = std::string_view::npos;
        for (std::string_view ext : {".exe", ".com", ".bat", ".cmd", ".vbs", ".ps1", ".lnk"}) {
            best = std::min(best, extension_end(lower, ext));
        }
        if (best != std::string_view::npos) {
            program = view.substr(0, best);
            arguments = trim_white_space(view.substr(best));
        } else {
            // With no known extension, the first space ends the program: "rundll32 shell32.dll,X"
            // gives the program "rundll32".
            const size_t space = view.find(' ');
            program = view.substr(0, space);
            arguments = space == std::string_view::npos ? std::string_view() : view.substr(space + 1);
        }
    }

    const size_t slash = program.find_last_of("\\/");
    const std::string last = ascii_lower(slash == std::string_view::npos ? program : program.substr(slash + 1));
    // For rundll32 and the script hosts, the hosted file is returned when the arguments name one;
    // "rundll32" without ".exe" comes from the first-space branch.
    if (last == "rundll32" || last == "rundll32.exe" || last == "wscript.exe" || last == "cscript.exe") {
        if (std::optional<std::string> hosted = hosted_file(arguments)) return hosted;
    }
    return std::string(program);
}

std::string startup_display_name(std::string_view name) {
    // Only an exact lower-case ".lnk" is removed.
    if (name.ends_with(".lnk")) name.remove_suffix(4);
    if (const size_t slash = name.rfind('\\'); slash != std::string_view::npos) name.remove_prefix(slash + 1);
    const size_t sid = name.find("S-1-");
    // The identifier is cut only when it is not at the start, runs more than six characters from
    // "S-1-", and contains nothing but digits, dashes and S. "Update - S-1-5-21-7" gives "Update"
    // once the trailing spaces, dashes and underscores are trimmed.
    if (sid != std::string_view::npos && sid != 0 && name.size() - sid > 6 &&
        name.substr(sid).find_first_not_of("0123456789-S") == std::string_view::npos) {
        std::string_view title = name.substr(0, sid);
        while (!title.empty() && (title.back() == ' ' || title.back() == '-' || title.back() == '_')) {
            title.remove_suffix(1);
        }
        // When nothing but separators comes before the identifier, the full name is kept.
        if (!title.empty()) return std::string(title);
    }
    return std::string(name);
}

StartupGroups group_startup_items(const std::vector<StartupItem>& items) {
    StartupGroups groups;
    for (const StartupItem& item : items) {
        // Windows' own is checked before kind, so a Windows service lands in windows_own, not in
        // services.
        if (item.windows_own) {
            groups.windows_own.push_back(&item);
        } else if (item.kind == StartupKind::Service) {
            groups.services.push_back(&item);
        } else {
            groups.programs.push_back(&item);
        }
    }
    // Keys are computed once per item, and stable_sort keeps the listing order for equal names.
    // The pointers stay valid only while items is neither changed nor destroyed.
    for (auto* group : {&groups.programs, &groups.services, &groups.windows_own}) {
        std::vector<std::pair<std::string, const StartupItem*>> keyed;
        for (const StartupItem* item : *group) keyed.emplace_back(unicode_lower(startup_display_name(item->name)), item);
        std::stable_sort(keyed.begin(), keyed.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
        for (size_t i = 0; i < keyed.size(); ++i) (*group)[i] = keyed[i].second;
    }
    return groups;
}
