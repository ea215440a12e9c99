/*
 * Turns snapshot data on one process into display wording. ancestor_chain walks parent pids
 * through the members of the app lines, and start_source_text reads the resulting chain (the
 * process itself and its first parent) to say who started it. exit_reason_text and
 * thread_state_text look codes up in the constant tables here and fall back to printing the
 * number. tally_names counts names and orders them by frequency. Nothing is kept between calls;
 * every function reads only its arguments and these tables.
 */
#include "processes/process_details.h"

#include <fmt/format.h>

#include <algorithm>
#include <iterator>
#include <map>

#include "base/unicode.h"
#include "processes/services.h"

namespace {

// Cap on ancestor_chain's length. It is checked after each push, so a chain never holds more than
// 16 entries, even when the parent links run deep or are broken.
constexpr size_t longest_chain = 16;

// A member matched by pid, with the app line that holds it; both pointers stay null when no member
// matches, which is what ends ancestor_chain's loop.
struct FoundMember {
    const AppGroup* line = nullptr;
    const ProcessInfo* process = nullptr;
};

// The first member with this pid, line by line.
FoundMember find_process_member(const std::vector<AppGroup>& lines, uint32_t pid) {
    // A linear scan over every line and member, so each lookup costs the whole snapshot; if a pid
    // appears in two lines, the earlier line wins.
    for (const AppGroup& line : lines) {
        for (const ProcessInfo& m : line.members)
            if (m.pid == pid) return {&line, &m};
    }
    return {};
}

// True when the entry's service list holds `service` by ascii_iequals; an entry with no services
// gives false.
bool hosts_service(const AncestorEntry& entry, std::string_view service) {
    return std::any_of(entry.services.begin(), entry.services.end(),
                       [&](const std::string& s) { return ascii_iequals(s, service); });
}

struct CodeText {
    uint32_t code;
    const char* text;
};

// Exit codes with a fixed sentence, matched by exact value in exit_reason_text before the crash
// table is tried; the codes are distinct, so row order does not change the result.
constexpr CodeText exit_texts[] = {
    {0, "It ended normally (exit code 0)."},
    {1, "It ended with code 1: a general error, or ended from outside (Task Manager and Varnoke use 1)."},
    {0x40010004, "It was ended by a debugger or by Windows (0x40010004)."},
    {0x80000003, "It stopped at a breakpoint (0x80000003)."},
    {0xC0000022, "It could not start: access was denied (0xC0000022)."},
    {0xC0000135, "It could not start: a library it needs is missing (0xC0000135)."},
    {0xC000013A, "It was ended by Ctrl+C or its console closing (0xC000013A)."},
    {0xC0000142, "It could not start: a library failed to load (0xC0000142)."},
};

struct CrashText {
    uint32_t code;
    const char* explanation;
    const char* name;
};

// Codes reported as crashes. The explanation goes into the sentence and the name into the
// parentheses after the hex code; e.g. 0xC00000FD gives "It crashed: it ran out of stack
// (0xC00000FD, stack overflow).".
constexpr CrashText crash_texts[] = {
    {0xC0000005, "it touched memory it may not use", "access violation"},
    {0xC000001D, "it used an instruction this processor does not have", "illegal instruction"},
    {0xC0000094, "it divided by zero", "integer divide by zero"},
    {0xC00000FD, "it ran out of stack", "stack overflow"},
    {0xC0000374, "its memory heap was damaged", "heap corruption"},
    {0xC0000409, "it stopped itself after finding damage", "fail fast"},
    {0xE0434352, "a .NET error nobody caught", "CLR exception"},
    {0xE06D7363, "a C++ error nobody caught", "C++ exception"},
};

// A wait reason's plain description and its name, which thread_state_text prints in parentheses
// after the description.
struct WaitText {
    const char* description;
    const char* name;
};

// By wait reason, 0 to 40.
constexpr WaitText wait_texts[] = {
    {"Waiting inside Windows", "Executive"},
    {"Waiting for free memory", "FreePage"},
    {"Waiting for memory to load from disk", "PageIn"},
    {"Waiting for Windows' memory pool", "PoolAllocation"},
    {"Sleeping", "DelayExecution"},
    {"Paused", "Suspended"},
    {"Waiting for something to happen", "UserRequest"},
    {"Waiting inside Windows", "Executive"},
    {"Waiting for free memory", "FreePage"},
    {"Waiting for memory to load from disk", "PageIn"},
    {"Waiting for Windows' memory pool", "PoolAllocation"},
    {"Sleeping", "DelayExecution"},
    {"Paused", "Suspended"},
    {"Waiting for something to happen", "UserRequest"},
    {"Waiting on another thread", "EventPair"},
    {"Waiting for work", "WrQueue"},
    {"Waiting for a message", "LpcReceive"},
    {"Waiting for a reply from another process", "LpcReply"},
    {"Waiting for memory", "VirtualMemory"},
    {"Waiting for memory to be written out", "PageOut"},
    {"Waiting for the other processors", "Rendezvous"},
    {"Waiting on a lock", "KeyedEvent"},
    {"Ending", "Terminated"},
    {"Waiting for the process to load", "ProcessInSwap"},
    {"Held back by a processor limit", "CpuRateControl"},
    {"Waiting for stack room", "CalloutStack"},
    {"Waiting inside Windows", "Kernel"},
    {"Waiting on a lock inside Windows", "Resource"},
    {"Waiting on a lock inside Windows", "Resource"},
    {"Waiting on a lock inside Windows", "Resource"},
    {"Ready to run, its turn ended", "Preempted"},
    {"Waiting for an interrupt", "DispatchInt"},
    {"Ready to run, its turn ended", "Preempted"},
    {"Gave its turn away", "YieldExecution"},
    {"Waiting on a lock inside Windows", "Resource"},
    {"Waiting on a lock inside Windows", "Resource"},
    {"Waiting while Windows tidies up", "Rundown"},
    {"Waiting on a lock", "AlertByThreadId"},
    {"Ready to run, its turn ended", "Preempted"},
    {"Waiting for memory to load", "PhysicalFault"},
    {"Waiting for input or output", "IoRing"},
};
// thread_state_text indexes this table directly by wait reason after a bound check against its
// size, so each row must stay at its reason's index; adding or removing a row shifts every later
// reason.
static_assert(std::size(wait_texts) == 41);

}  // namespace

AncestorChain ancestor_chain(const std::vector<AppGroup>& lines, uint32_t pid) {
    AncestorChain chain;
    // The walk starts from the first member with the pid; an unknown pid gives an empty chain,
    // with parent_ended false and missing_parent 0.
    FoundMember found = find_process_member(lines, pid);
    while (found.process) {
        const ProcessInfo& process = *found.process;
        // A pid already in the chain means the parent links loop; what was collected is returned
        // without marking the parent as ended.
        const bool seen = std::any_of(chain.entries.begin(), chain.entries.end(),
                                      [&](const AncestorEntry& e) { return e.pid == process.pid; });
        if (seen) return chain;  // a loop
        // A process without facts gets an empty file name, which matches none of
        // start_source_text's name tests.
        chain.entries.push_back({process.facts ? process.facts->name : std::string(), found.line->name,
                                 process.services, process.start_time, process.pid});
        // Set before each parent lookup, so when the walk stops this holds the last parent asked
        // for, including one not followed because of the cap.
        chain.missing_parent = process.parent_pid;
        // Pid 0, or a process naming itself as its parent, ends the chain as a root, with
        // parent_ended left false.
        if (process.parent_pid == 0 || process.parent_pid == process.pid) return chain;
        const FoundMember parent = find_process_member(lines, process.parent_pid);
        // A parent missing from the snapshot, or one that started after the child, means the real
        // parent is gone; e.g. a child started at file time 500 whose parent pid 800 is now held
        // by a process started at 900 stops here.
        if (!parent.process || parent.process->start_time > process.start_time) {
            chain.parent_ended = true;
            return chain;
        }
        if (chain.entries.size() >= longest_chain) return chain;
        found = parent;
    }
    return chain;
}

std::string start_source_text(const std::vector<AncestorEntry>& entries, bool parent_ended, uint32_t missing_parent,
                              uint32_t own_pid, OwnSystem system) {
    // An empty chain gives an empty string.
    if (entries.empty()) return {};
    const AncestorEntry& self = entries[0];
    const std::string self_name = unicode_lower(self.file_name);
    // Names are lowered with unicode_lower before comparing, so "System" matches; pid 4 counts as
    // Windows at boot whatever its name.
    if (self_name == "system" || self_name == "registry" || self_name == "secure system" ||
        self_name == "memory compression" || self.pid == 4)
        return "Windows itself, at boot.";
    // On Linux, a lone entry is read as started at boot only when it is process 1 itself. A gone
    // parent above 1 is named: parent_ended with missing_parent 2345 gives "Process 2345, which
    // has ended.".
    if (system == OwnSystem::Linux && entries.size() == 1) {
        if (self.pid == 1) return "Linux itself, at boot.";
        if (parent_ended && missing_parent > 1) return fmt::format("Process {}, which has ended.", missing_parent);
        return "The system's first process (process 1), or a program that has ended since.";
    }
    if (entries.size() == 1) {
        // On Windows, a lone entry counts as started at boot unless its parent was looked for and
        // is gone; parent pids of 4 and below are never named, so missing_parent 4 still gives
        // "Windows, at boot.".
        if (parent_ended && missing_parent > 4) return fmt::format("Process {}, which has ended.", missing_parent);
        return "Windows, at boot.";
    }
    const AncestorEntry& parent = entries[1];
    // A parent that is this program's own process means the process was started again from here.
    if (parent.pid == own_pid) return "Varnoke (Start again).";
    const std::string parent_name = unicode_lower(parent.file_name);
    if (parent_name == "system" || parent_name == "smss.exe" || parent_name == "wininit.exe") return "Windows, at boot.";
    // Service-host parents are told apart by the services they run; a host running neither named
    // service falls through to the generic text at the end.
    if (is_service_host(parent.file_name)) {
        if (hosts_service(parent, "Task Scheduler")) return "A scheduled task.";
        if (hosts_service(parent, "DCOM Server Process Launcher"))
            return "Windows, when another program asked for it (COM).";
    }
    if (parent_name == "services.exe") return "Windows' service manager: it runs as a service.";
    if (parent_name == "explorer.exe") return "You, from the desktop, Start or File Explorer.";
    if (parent_name == "userinit.exe" || parent_name == "winlogon.exe") return "Windows, when you signed in.";
    // Any other parent is named by its app line, e.g. "Notes (process 4120).".
    return fmt::format("{} (process {}).", parent.line_name, parent.pid);
}

std::string exit_reason_text(int32_t code) {
    // The signed code is read as its 32-bit pattern so that the tables' hex values match; e.g.
    // -1073741819 is 0xC0000005.
    const auto bits = static_cast<uint32_t>(code);
    for (const CodeText& c : exit_texts)
        if (c.code == bits) return c.text;
    for (const CrashText& c : crash_texts)
        if (c.code == bits) return fmt::format("It crashed: {} (0x{:08X}, {}).", c.explanation, bits, c.name);
    // Unknown negative codes print in hex, e.g. -1 gives "It ended with an error code,
    // 0xFFFFFFFF."; unknown non-negative codes print in decimal.
    if (code < 0) return fmt::format("It ended with an error code, 0x{:08X}.", bits);
    return fmt::format("It ended with code {}.", code);
}

std::string thread_state_text(uint32_t state, uint32_t wait_reason) {
    // States 1 and 7 share one text, and only state 5 reads wait_reason. A reason past the table,
    // e.g. 41, prints as "Waiting (reason 41)", and any unlisted state prints as "State N".
    switch (state) {
        case 0: return "Starting (Initialized)";
        case 1:
        case 7: return "Ready to run (Ready)";
        case 2: return "Running";
        case 3: return "About to run (Standby)";
        case 4: return "Ending (Terminated)";
        case 5:
            if (wait_reason >= std::size(wait_texts)) return fmt::format("Waiting (reason {})", wait_reason);
            return fmt::format("{} ({})", wait_texts[wait_reason].description, wait_texts[wait_reason].name);
        case 6: return "Waiting for its stack to load (Transition)";
        case 9: return "Waiting for the process to load (InSwap)";
        default: return fmt::format("State {}", state);
    }
}

std::vector<NameCount> tally_names(const std::vector<std::string_view>& names) {
    std::map<std::string_view, uint64_t> counts;  // string_view orders by bytes, shorter first
    for (std::string_view name : names) ++counts[name];
    std::vector<NameCount> tally;
    tally.reserve(counts.size());
    // The names are copied into owned strings here, so the result does not depend on the caller's
    // storage once the call returns.
    for (const auto& [name, count] : counts) tally.push_back({std::string(name), count});
    // stable_sort keeps the map's byte order among equal counts, which gives the tie order; e.g.
    // {"b", "a", "b"} yields b 2 then a 1, and {"b", "a"} yields a 1 then b 1.
    std::stable_sort(tally.begin(), tally.end(), [](const NameCount& a, const NameCount& b) { return a.count > b.count; });
    return tally;
}
