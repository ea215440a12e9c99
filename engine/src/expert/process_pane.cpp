/*
 * Builds the expert view's process pane as an ExpertTable from a ProcessPaneInput.
 * build_process_pane looks up the pid in the snapshot and decides which sub-tabs to offer. It
 * selects the tab named by input.tab and hands the table to one builder. The Process tab becomes
 * label and value facts through build_process_facts. The other tabs fill columns and rows from the
 * measured detail, the module listing, the handle answer or the selected app line. measured_for
 * discards figures measured for a different pid, so a stale reading never shows under a new
 * process. The exported text helpers turn raw process fields into words for these builders.
 */
#include "expert/process_pane.h"

#include <fmt/format.h>

#include <algorithm>
#include <bit>
#include <string_view>

#include "base/numbers.h"
#include "base/sizes.h"
#include "base/text.h"
#include "base/unicode.h"
#include "processes/process_details.h"
#include "processes/search.h"
#include "sys/env.h"

namespace {

// Used for any field whose read returned nothing.
constexpr std::string_view not_readable = "Not readable";
// A Windows figure that Linux does not keep for a process.
constexpr std::string_view not_counted = "Not counted on this system";

// Both pointers stay null when the pid is not found; otherwise line is the app line that holds
// process.
struct Found {
    const AppGroup* line = nullptr;
    const ProcessInfo* process = nullptr;
};

// Scans every line's members in order and returns the first match; a null snapshot finds nothing.
Found find_process(const Snapshot* snapshot, uint32_t pid) {
    if (!snapshot) return {};
    for (const AppGroup& line : snapshot->apps)
        for (const ProcessInfo& p : line.members)
            if (p.pid == pid) return {&line, &p};
    return {};
}

const AppGroup* find_line(const Snapshot* snapshot, const std::optional<std::string>& key) {
    if (!snapshot || !key) return nullptr;
    for (const AppGroup& line : snapshot->apps)
        if (line.key == *key) return &line;
    return nullptr;
}

// The facts' name is preferred when facts were read; otherwise the list's own name is used.
std::string file_name(const ProcessInfo& p) { return p.facts ? p.facts->name : p.name; }

// Linux hands every process whose parent ended, and the daemons, to process 1; the list gives
// them no parent, as Windows would, but on Linux their parent is process 1.
std::string linux_first_process(const Snapshot* snapshot) {
    // Reads "1 (its file name)" when process 1 is in the snapshot, else just "1".
    const Found first = find_process(snapshot, 1);
    return first.process ? fmt::format("1 ({})", file_name(*first.process)) : std::string("1");
}

// The measured detail can still belong to the previous selection; it is returned only when its pid
// matches input.pid, and callers treat null as "still reading".
const ProcessDetail* measured_for(const ProcessPaneInput& input) {
    return input.measured && input.measured->pid == input.pid ? input.measured : nullptr;
}

// Without a local_time function the date text is given nullopt.
std::string local_text(const ProcessPaneInput& input, uint64_t file_time) {
    return date_time_text(input.local_time ? input.local_time(file_time) : std::nullopt);
}

// Each flag counts only as 0 or 1; any larger value is unread and its part is left out. For
// example, dep 1, aslr 0 and cfg 2 give "DEP on, ASLR off". With all three unread, the result is
// "Not readable".
std::string exploit_text(const ProcessDeepDetails& d) {
    std::vector<std::string> parts;
    auto on_off = [](uint8_t v) { return v == 1 ? "on" : "off"; };
    if (d.dep <= 1) parts.push_back(fmt::format("DEP {}", on_off(d.dep)));
    if (d.aslr <= 1) parts.push_back(fmt::format("ASLR {}{}", on_off(d.aslr), d.high_entropy == 1 ? ", high entropy" : ""));
    if (d.cfg <= 1) parts.push_back(fmt::format("Control Flow Guard {}", on_off(d.cfg)));
    if (parts.empty()) return std::string(not_readable);
    return fmt::format("{}", fmt::join(parts, ", "));
}

// Uses the first GPU row for this pid: its adapters, then per-engine shares after a colon, then
// dedicated and shared memory. Having no row gives the fallback text.
std::string graphics_text(const GpuDetail& gpu, uint32_t pid) {
    for (const GpuProgramRow& row : gpu.programs) {
        if (row.pid != pid) continue;
        std::string text = fmt::format("{}", fmt::join(row.adapters, ", "));
        if (!row.engines.empty()) {
            std::vector<std::string> engines;
            for (const EngineShare& e : row.engines) engines.push_back(fmt::format("{} {}", e.name, share_percent_text(e.share)));
            text += fmt::format(": {}", fmt::join(engines, ", "));
        }
        return fmt::format("{}; own memory {}, borrowed {}", text, format_bytes(row.dedicated_bytes),
                           format_bytes(row.shared_bytes));
    }
    return "Not used, or hidden by Windows";
}

// The process name appears only in the zero case; counts above one are printed as numbers.
std::string crashes_text(uint64_t count, const std::string& name) {
    if (count == 0) return fmt::format("None for {} in Windows' records", name);
    if (count == 1) return "Once, in Windows' records";
    return fmt::format("{} times, in Windows' records", count);
}

// ---- The table sub-tabs ----

void threads_table(const ProcessPaneInput& input, ExpertTable& table) {
    // Rows need the measured detail for this pid; until it arrives only three columns and a
    // reading message are shown.
    const ProcessDetail* measured = measured_for(input);
    if (!measured) {
        set_columns(table, {"Thread", "Processor", "State"}, {0.2f, 0.2f, 0.6f});
        table.empty_text = "Reading the threads.";
        return;
    }
    // The Service column appears only when thread service tags have been read, and the widths are
    // rebalanced to match.
    const bool tagged = !input.thread_services.empty();
    if (tagged)
        set_columns(table, {"Thread", "Processor", "State", "Priority", "Switches a second", "Starts at", "Service"},
                    {7, 8, 24, 7, 10, 22, 12});
    else
        set_columns(table, {"Thread", "Processor", "State", "Priority", "Switches a second", "Starts at"},
                    {7, 8, 26, 7, 10, 26});
    // Every thread read as just made: the system gave no thread's state (Wine gives none).
    const bool states_known = std::any_of(measured->threads.begin(), measured->threads.end(),
                                          [](const ThreadRow& t) { return t.state != 0; });
    const auto state_text = [&](const ThreadRow& t) {
        return states_known ? thread_state_text(t.state, t.wait_reason) : std::string("Not known");
    };
    for (const ThreadRow& t : measured->threads) {
        // A start address from the separate start-address read takes precedence over the one in
        // the thread row.
        const auto start = input.start_addresses.find(t.tid);
        const uint64_t address = start != input.start_addresses.end() ? start->second : t.start_address;
        ExpertTableRow row;
        row.cells = {std::to_string(t.tid),
                     share_percent_text(t.cpu_share),
                     state_text(t),
                     fmt::format("{} ({})", t.priority, t.base_priority),
                     fmt::format("{:.0f}", t.switches_per_sec),
                     code_address_text(address, input.modules)};
        if (tagged) {
            const auto service = input.thread_services.find(t.tid);
            row.cells.push_back(service != input.thread_services.end() ? service->second : "");
        }
        // Tone 3 marks threads below the same 0.05 share cut that the summary uses for "all idle".
        row.tone = share_percent(t.cpu_share) < 0.05 ? 3 : 0;
        table.rows.push_back(std::move(row));
    }
    const auto& threads = measured->threads;
    const std::string count = counted_text(threads.size(), "thread", "threads");
    // The first thread is taken as the busiest. An empty list, or a first thread under the idle
    // cut, makes the summary "all idle". The state is named only when some thread's state was
    // given.
    if (threads.empty() || share_percent(threads.front().cpu_share) < 0.05)
        table.summary = fmt::format("{}, all idle.", count);
    else if (!states_known)
        table.summary = fmt::format("{}. The busiest, {}, uses {}.", count, threads.front().tid,
                                    percent_text(threads.front().cpu_share));
    else
        table.summary = fmt::format("{}. The busiest, {}, uses {} and is {}.", count, threads.front().tid,
                                    percent_text(threads.front().cpu_share),
                                    ascii_lower(thread_state_text(threads.front().state, threads.front().wait_reason)));
}

void modules_table(const ProcessPaneInput& input, ExpertTable& table) {
    set_columns(table, {"Name", "Base", "Size", "Maker", "Path"}, {14, 11, 7, 14, 34});
    // Marks the table as one that the filter text narrows.
    table.filtered = true;
    if (!input.modules) {
        table.empty_text = "Reading the loaded files.";
        return;
    }
    // A message in the listing replaces the rows, which is how a failed or denied read is shown.
    if (input.modules->message) {
        table.empty_text = *input.modules->message;
        return;
    }
    for (const LoadedModule& m : input.modules->modules) {
        const std::string maker = m.maker.value_or("");
        if (!text_matches_query(input.filter_text, {m.name, m.path, maker})) continue;
        table.rows.push_back({{m.name, upper_hex_text(m.base), kb_text(m.size), maker, m.path}, "", 0});
    }
    // The count is of all loaded files; ", N shown" is added only when the filter has non-white
    // text. For example, 120 files with 3 matches gives "120 loaded files, 3 shown.".
    const bool filtering = !trim_white_space(input.filter_text).empty();
    table.summary = fmt::format("{} loaded files{}.", input.modules->modules.size(),
                                filtering ? fmt::format(", {} shown", table.rows.size()) : "");
    table.empty_text = "Nothing matches the filter.";
}

// "Process 1234" names a process; it gains that process's file name when the snapshot has it.
std::string points_at_text(const std::string& name, const Snapshot* snapshot) {
    constexpr std::string_view prefix = "Process ";
    if (!name.starts_with(prefix)) return name;
    // For example, "Process 1234" with pid 1234 in the snapshot becomes "Process 1234 (its file
    // name)". A tail that is not a number, or a pid that is not found, leaves the text unchanged.
    const auto pid = parse_whole_number<uint32_t>(std::string_view(name).substr(prefix.size()));
    if (!pid) return name;
    const Found found = find_process(snapshot, *pid);
    if (!found.process) return name;
    return fmt::format("{} ({})", name, file_name(*found.process));
}

void handles_table(const ProcessPaneInput& input, ExpertTable& table) {
    set_columns(table, {"Handle", "Kind", "Points at", "Access"}, {8, 12, 50, 9});
    table.filtered = true;
    if (!input.handles) {
        table.empty_text = "Reading the handles.";
        return;
    }
    // The handle answer holds either a string, which is the reason the list could not be read, or
    // a HandleList.
    if (const auto* denied = std::get_if<std::string>(input.handles)) {
        table.empty_text = *denied;
        return;
    }
    const HandleList& listing = std::get<HandleList>(*input.handles);
    std::vector<std::string_view> kinds;
    for (const HandleRow& h : listing.rows) {
        // Kinds are collected before the filter is applied, so the tally counts every listed
        // handle, not only the rows that match.
        kinds.push_back(h.type_name);
        std::string points_at = points_at_text(h.name, input.snapshot);
        if (!text_matches_query(input.filter_text, {h.type_name, points_at})) continue;
        table.rows.push_back(
            {{upper_hex_text(h.handle), h.type_name, std::move(points_at), upper_hex_text(h.access)}, "", 0});
    }
    std::vector<std::string> tally;
    for (const NameCount& c : tally_names(kinds)) {
        // At most six kinds are named, in the order tally_names returns them.
        if (tally.size() == 6) break;
        tally.push_back(fmt::format("{} {}", c.name, c.count));
    }
    table.summary = fmt::format("{} handles: {}.", thousands_text(listing.total), fmt::join(tally, ", "));
    if (listing.unnamed > 0)
        table.summary += fmt::format(" {} pipes or files not named: asking could hang.", listing.unnamed);
    // total can exceed the rows returned. For example, a total of 5000 with 2000 rows appends "
    // The first 2,000 are listed.".
    if (listing.rows.size() < listing.total)
        table.summary += fmt::format(" The first {} are listed.", thousands_text(listing.rows.size()));
    table.empty_text = "Nothing matches the filter.";
}

void services_table(const ProcessPaneInput& input, const ProcessInfo& process, ExpertTable& table) {
    set_columns(table, {"Service", "Threads", "Processor"}, {0.6f, 0.2f, 0.2f});
    // Without per-thread tags, only the service names are listed with empty counts, and the
    // summary depends on whether the process hosts one service or several.
    if (input.thread_services.empty()) {
        for (const std::string& s : process.services) table.rows.push_back({{s, "", ""}, "", 0});
        table.summary = process.services.size() > 1
                            ? "These services share one process. Windows says which thread works for which only to "
                              "administrators for this host."
                            : "One service in this process: the process's figures are the service's.";
        return;
    }
    // With tags but no measured detail for this pid, no rows are added and only the summary is
    // set.
    if (const ProcessDetail* measured = measured_for(input)) {
        struct Group {
            uint64_t threads = 0;
            double share = 0;
        };
        std::map<std::string, Group> groups;
        for (const ThreadRow& t : measured->threads) {
            const auto found = input.thread_services.find(t.tid);
            // Untagged threads are pooled under one label; the map keeps the groups sorted by
            // name.
            Group& g = groups[found != input.thread_services.end() ? found->second : "Not tagged (the host's own)"];
            ++g.threads;
            g.share += t.cpu_share;
        }
        for (const auto& [name, g] : groups)
            table.rows.push_back({{name, std::to_string(g.threads), percent_text(static_cast<float>(g.share))}, "", 0});
    }
    table.summary = "Each thread carries the tag of the service it works for; the processor is split by those tags.";
}

void processes_table(const ProcessPaneInput& input, ExpertTable& table) {
    set_columns(table, {"PID", "Parent", "Name", "Threads", "Handles", "Session", "Processor", "Memory", "Command line"},
                {6, 6, 16, 6, 7, 6, 7, 8, 40});
    // Lists only the members of the selected line; with no such line the table has columns but no
    // rows.
    const AppGroup* line = find_line(input.snapshot, input.line_key);
    if (!line) return;
    for (const ProcessInfo& p : line->members) {
        ExpertTableRow row;
        row.cells = {std::to_string(p.pid),
                     std::to_string(p.parent_pid),
                     p.name,
                     std::to_string(p.threads),
                     std::to_string(p.handles),
                     std::to_string(p.session_id),
                     share_percent_text(p.cpu_share),
                     memory_text(shown_memory(p)),
                     p.facts && p.facts->command_line ? *p.facts->command_line : ""};
        // The row key is the pid, and tone 1 marks the row of the process being shown.
        row.key = std::to_string(p.pid);
        row.tone = p.pid == input.pid ? 1 : 0;
        table.rows.push_back(std::move(row));
    }
    table.summary = fmt::format("{} processes in {}. Click one to look at it.", line->members.size(), line->name);
}

}  // namespace

std::string elevation_text(uint8_t elevated, uint32_t elevation_type) {
    // elevated above 1 means it was not read; elevation_type only refines the wording of the yes
    // and no answers.
    if (elevated > 1) return std::string(not_readable);
    if (elevated == 0) return elevation_type == 3 ? "No (an administrator who did not elevate)" : "No";
    return elevation_type == 2 ? "Yes, run as administrator"
                               : "Yes (an administrator account with prompts off, or a service)";
}

// The thresholds are checked in ascending order and the first one the level is below wins. For
// example, 0x2000 is not below 0x2000 but is below 0x2100, so it reads "Medium (a normal
// program)".
std::string integrity_text(std::optional<uint32_t> level) {
    if (!level) return std::string(not_readable);
    if (*level < 0x1000) return "Untrusted";
    if (*level < 0x2000) return "Low (sandboxed)";
    if (*level < 0x2100) return "Medium (a normal program)";
    if (*level < 0x3000) return "Medium plus";
    if (*level < 0x4000) return "High (administrator)";
    if (*level < 0x5000) return "System";
    return "Protected process";
}

// The pair's first value, when nonzero, decides the text and is the only case that labels x64 as
// emulated; when it is zero, the second value is used.
std::string machine_text(std::optional<std::pair<uint16_t, uint16_t>> machine) {
    if (!machine) return std::string(not_readable);
    const auto [process, native] = *machine;
    if (process != 0) {
        switch (process) {
            case machine_x64: return "64-bit (x64, emulated)";
            case machine_x86: return "32-bit (x86)";
            case machine_arm: return "32-bit (Arm)";
            case machine_arm64: return "64-bit (Arm64)";
            default: return "Not known";
        }
    }
    switch (native) {
        case machine_x64: return "64-bit (x64)";
        case machine_arm64: return "64-bit (Arm64)";
        case machine_x86: return "32-bit (x86)";
        case machine_arm: return "32-bit (Arm)";
        default: return "Not known";
    }
}

std::string protection_text(std::optional<uint8_t> protection) {
    if (!protection) return std::string(not_readable);
    // The low three bits hold the protection type and the high four bits index signers. For
    // example, 0x51 gives type 1 and signer 5, so "Protected, light (Windows)". Signer indexes
    // past the table fall back to "unknown".
    const uint8_t type = *protection & 7;
    if (type == 0) return "No";
    static constexpr std::string_view signers[] = {"unknown",
                                                   "Authenticode",
                                                   "code generation",
                                                   "antimalware",
                                                   "Windows' sign-in (LSA)",
                                                   "Windows",
                                                   "Windows' core (TCB)",
                                                   "Windows' system",
                                                   "a Store app"};
    const uint8_t signer = *protection >> 4;
    const std::string_view who = signer < std::size(signers) ? signers[signer] : signers[0];
    return type == 1 ? fmt::format("Protected, light ({})", who) : fmt::format("Protected ({})", who);
}

// The three parts are read independently, and each one unread shows its own "not readable".
// Unknown class values read "Not known", disk priorities of 4 or more read "critical", and a
// memory priority of 5 reads "normal" while others read "n of 5".
std::string priority_text(const ProcessDeepDetails& deep) {
    std::string_view cls = not_readable;
    if (deep.priority_class) {
        switch (*deep.priority_class) {
            case 0x20: cls = "Normal"; break;
            case 0x40: cls = "Low"; break;
            case 0x80: cls = "High"; break;
            case 0x100: cls = "Real time"; break;
            case 0x4000: cls = "Lower than normal"; break;
            case 0x8000: cls = "Higher than normal"; break;
            default: cls = "Not known";
        }
    }
    std::string io = "not readable";
    if (deep.io_priority) {
        static constexpr std::string_view words[] = {"very low", "low", "normal", "high"};
        io = *deep.io_priority < 4 ? std::string(words[*deep.io_priority]) : "critical";
    }
    std::string memory = "not readable";
    if (deep.memory_priority) memory = *deep.memory_priority == 5 ? "normal" : fmt::format("{} of 5", *deep.memory_priority);
    return fmt::format("{}; disk {}; memory {}", cls, io, memory);
}

std::string cores_text(uint64_t process_mask, uint64_t system_mask) {
    // popcount counts the cores in each mask. For example, a process mask of 0x0F against a system
    // mask of 0xFF gives "4 of 8", while equal masks give "All n".
    if (process_mask == system_mask) return fmt::format("All {} ({})", std::popcount(process_mask), upper_hex_text(process_mask));
    return fmt::format("{} of {} ({})", std::popcount(process_mask), std::popcount(system_mask), upper_hex_text(process_mask));
}

std::string code_address_text(uint64_t address, const ModuleListing* modules) {
    // A listing that carries a message is ignored. address - m.base < m.size tests the module's
    // range without computing base + size, which could overflow. For example, base 0x10000, size
    // 0x2000 and address 0x10450 give "name+0x450".
    if (modules && !modules->message) {
        for (const LoadedModule& m : modules->modules)
            if (m.base <= address && address - m.base < m.size)
                return fmt::format("{}+0x{:x}", m.name, address - m.base);
    }
    // Outside every module the address is shown as bare lowercase hex, and a zero address is shown
    // as empty.
    if (address == 0) return {};
    return lower_hex_text(address);
}

void build_process_facts(const ProcessPaneInput& input, ExpertTable& table) {
    const Found found = find_process(input.snapshot, input.pid);
    // For an ended process the facts hold only "Ended", and only when an exit was recorded, with
    // its local time and exit reason.
    if (!found.process) {
        table.empty_text = "This process has ended.";
        if (input.exit)
            table.facts.push_back({"Ended",
                                   fmt::format("{} {}", local_text(input, input.exit->time),
                                               exit_reason_text(static_cast<int32_t>(input.exit->code))),
                                   0});
        return;
    }
    const ProcessInfo& p = *found.process;
    const std::string name = file_name(p);
    // entries[1] of the chain is used as the living parent, and a chain of two or more entries
    // also gives the Family line.
    const AncestorChain chain = ancestor_chain(input.snapshot->apps, input.pid);
    const ProcessDeepDetails* deep = input.deep;
    const ProcessDetail* measured = measured_for(input);
    auto fact = [&](std::string label, std::string value, int32_t tone = 0) {
        table.facts.push_back({std::move(label), std::move(value), tone});
    };

    fact("Process id", std::to_string(input.pid));
    // The Parent fact falls through several cases. A living parent from the chain comes first.
    // Otherwise a nonzero parent pid is reported as ended. On Linux any process other than 1 gets
    // process 1. Otherwise the parent is "None".
    if (chain.entries.size() >= 2)
        fact("Parent", fmt::format("{} ({})", chain.entries[1].pid, chain.entries[1].file_name));
    else if (p.parent_pid != 0)
        fact("Parent", fmt::format("{}, which has ended", p.parent_pid));
    else if (own_system() == OwnSystem::Linux && input.pid != 1)
        fact("Parent", linux_first_process(input.snapshot));
    else
        fact("Parent", "None");
    fact("Started by", start_source_text(chain.entries, chain.parent_ended, chain.missing_parent, input.own_pid, own_system()));
    if (chain.entries.size() >= 2) {
        std::vector<std::string> family;
        for (const AncestorEntry& e : chain.entries) family.push_back(fmt::format("{} {}", e.file_name, e.pid));
        fact("Family", fmt::format("{}", fmt::join(family, "  <  ")));
    }
    // A start time of 0 means it is unknown, so no Started fact is added.
    if (p.start_time != 0) fact("Started", local_text(input, p.start_time));
    const ProcessFacts* facts = p.facts.get();
    fact("File", facts && facts->image_path ? *facts->image_path : std::string(not_readable));
    fact("Command line", facts && facts->command_line ? *facts->command_line : std::string(not_readable));
    fact("Working folder", deep && deep->folder ? *deep->folder : std::string(not_readable));
    fact("User", deep && deep->user ? *deep->user : std::string(not_readable));
    const bool linux_facts = input.system == OwnSystem::Linux;
    // Linux's login session: none for what did not start from a sign-in (kernel threads, services).
    if (linux_facts)
        fact("Session", p.session_id == 0 ? "None: not started from a sign-in" : std::to_string(p.session_id));
    else
        fact("Session", p.session_id == 0 ? "0, Windows' own" : std::to_string(p.session_id));
    // These facts wait for the deep read; until it arrives they are absent rather than shown as
    // unreadable.
    if (deep) {
        // Linux has no elevation: what counts is whether it runs with root's rights.
        if (linux_facts)
            fact("Root's rights", std::string(tri_state_text(deep->elevated)));
        else
            fact("Elevated", elevation_text(deep->elevated, deep->elevation_type));
        fact("Integrity", integrity_text(deep->integrity));
        fact("Kind", machine_text(deep->machine));
        fact("Protected", protection_text(deep->protection));
        fact("Exploit protection", exploit_text(*deep));
        fact("In a job", std::string(tri_state_text(deep->in_job)));
    }
    // Measured figures are used when they belong to this pid; otherwise only the snapshot's thread
    // and handle counts are shown.
    if (measured) {
        fact("Threads", thousands_text(measured->thread_count));
        std::string handles = thousands_text(measured->handle_count);
        // Drawing and window object counts are appended only when both were read.
        if (deep && deep->gdi_objects && deep->user_objects)
            handles += fmt::format(", {} drawing objects, {} window objects", *deep->gdi_objects, *deep->user_objects);
        fact("Handles", handles);
        fact("Private working set", memory_text(shown_memory(p)));
        fact("Whole working set", fmt::format("{} (most: {})", format_bytes(measured->working_set),
                                              format_bytes(measured->peak_working_set)));
        fact("Committed (private bytes)", format_bytes(measured->pagefile_usage));
        fact("Address space", fmt::format("{} (most: {})", format_bytes(measured->virtual_size),
                                          format_bytes(measured->peak_virtual_size)));
        fact("Pool use", linux_facts ? std::string(not_counted)
                                     : fmt::format("{} paged, {} non-paged", format_bytes(measured->paged_pool),
                                                   format_bytes(measured->nonpaged_pool)));
        fact("Page faults", fmt::format("{} ({} from disk)", thousands_text(measured->page_faults),
                                        thousands_text(measured->hard_faults)));
        // The kernel and user times are added with saturation, so the total stops at the maximum
        // instead of wrapping.
        fact("Processor time", fmt::format("{} ({} {}, its own {})",
                                           duration_text(saturating_add(measured->kernel_time, measured->user_time)),
                                           linux_facts ? "in the kernel" : "Windows",
                                           duration_text(measured->kernel_time), duration_text(measured->user_time)));
        fact("Cycles", linux_facts ? std::string(not_counted) : thousands_text(measured->cycle_time));
        fact("Disk and other input",
             fmt::format("{} reads, {} writes, {} other ({})", thousands_text(measured->read_ops),
                         thousands_text(measured->write_ops), thousands_text(measured->other_ops),
                         format_bytes(measured->other_bytes)));
        fact("Base priority", std::to_string(measured->base_priority));
    } else {
        fact("Threads", thousands_text(p.threads));
        fact("Handles", thousands_text(p.handles));
    }
    if (deep) {
        fact("Priority", priority_text(*deep));
        fact("Efficiency mode", std::string(tri_state_text(deep->eco)));
        if (deep->affinity) fact("Cores allowed", cores_text(deep->affinity->first, deep->affinity->second));
    }
    if (input.gpu) fact("Graphics", graphics_text(*input.gpu, input.pid));
    // Tone 2 marks the crash fact whenever any crash is recorded.
    if (input.crashes) fact("Crashes, 30 days", crashes_text(*input.crashes, name), *input.crashes != 0 ? 2 : 0);
}

ExpertTable build_process_pane(const ProcessPaneInput& input) {
    ExpertTable table;
    const Found found = find_process(input.snapshot, input.pid);
    table.title = fmt::format("{}, process {}", found.process ? file_name(*found.process) : "A process that has ended",
                              input.pid);
    if (found.process) {
        // The lead is the process name when the line has several members and the line's name when
        // it stands alone.
        table.lead = found.line->members.size() >= 2 ? found.process->name : found.line->name;
        table.sub_tabs = {"Process", "Threads", "Modules", "Handles"};
        // Services is offered only when the process hosts services, and Processes only when the
        // selected line has two or more members. Because of this, the Services branch below always
        // has found.process set.
        if (!found.process->services.empty()) table.sub_tabs.push_back("Services");
        const AppGroup* line = find_line(input.snapshot, input.line_key);
        if (line && line->members.size() >= 2) table.sub_tabs.push_back("Processes");
    } else {
        table.sub_tabs = {"Process"};
    }
    // The tab is matched by name; an unknown name leaves sub_tab at the value ExpertTable starts
    // with.
    for (size_t i = 0; i < table.sub_tabs.size(); ++i)
        if (table.sub_tabs[i] == input.tab) {
            table.sub_tab = i;
            break;
        }
    const std::string& tab = table.sub_tabs[table.sub_tab];
    table.buttons.push_back({"Whole PC", action_whole_pc, false});
    // Read again appears only on the Modules and Handles tabs, which are the results read_again
    // clears.
    if (tab == "Modules" || tab == "Handles") table.buttons.push_back({"Read again", action_read_again, false});

    if (tab == "Threads")
        threads_table(input, table);
    else if (tab == "Modules")
        modules_table(input, table);
    else if (tab == "Handles")
        handles_table(input, table);
    else if (tab == "Services")
        services_table(input, *found.process, table);
    else if (tab == "Processes")
        processes_table(input, table);
    else
        build_process_facts(input, table);

    // A recorded exit replaces whatever summary the tab builder set.
    if (input.exit)
        table.summary = fmt::format("This process has ended. {}", exit_reason_text(static_cast<int32_t>(input.exit->code)));
    return table;
}
