/*
 * Checks the process-detail helpers against fixed tables: the ancestor chain built from grouped
 * processes, the sentence naming what started a process on Windows and Linux, the texts for exit
 * codes and thread states, and the tally of repeated names. Small helpers turn compact Proc rows
 * into one-member AppGroup lines, so each case reads as a pid, a parent, a start time and names.
 * Each table loop tags a failed expectation with the pid, code or state it came from.
 */
#include "processes/process_details.h"

#include <gtest/gtest.h>

namespace {

// One process row: start is compared between parent and child, file becomes the facts name, and
// line names the group the row sits in; services is empty unless given.
struct Proc {
    uint32_t pid;
    uint32_t parent;
    uint64_t start;
    const char* file;
    const char* line;
    std::vector<std::string> services = {};
};

// Each process on a line of its own, named by `line`.
std::vector<AppGroup> lines_of(const std::vector<Proc>& procs) {
    std::vector<AppGroup> lines;
    for (const Proc& p : procs) {
        ProcessInfo m;
        auto facts = std::make_shared<ProcessFacts>();
        facts->name = p.file;
        m.facts = facts;
        m.pid = p.pid;
        m.parent_pid = p.parent;
        m.start_time = p.start;
        m.services = p.services;
        AppGroup line;
        line.name = p.line;
        line.members = {m};
        lines.push_back(line);
    }
    return lines;
}

std::vector<uint32_t> pids(const AncestorChain& chain) {
    std::vector<uint32_t> out;
    for (const AncestorEntry& e : chain.entries) out.push_back(e.pid);
    return out;
}

// Passes 9999 as the fourth argument of start_source_text, so in StartSource the row with pid 9999
// is the one whose children get the "(Start again)" wording.
std::string source_of(const std::vector<Proc>& procs, uint32_t pid, OwnSystem system = OwnSystem::Windows) {
    const AncestorChain chain = ancestor_chain(lines_of(procs), pid);
    return start_source_text(chain.entries, chain.parent_ended, chain.missing_parent, 9999, system);
}

}  // namespace

TEST(ProcessDetails, AncestorChain) {
    const std::vector<Proc> procs = {
        {4, 0, 1, "System", "System"},
        {500, 4, 10, "wininit.exe", "Windows Start-up"},
        {600, 500, 20, "services.exe", "Services"},
        {700, 600, 30, "svchost.exe", "Service Host", {"Schedule"}},
        {800, 700, 40, "task.exe", "Task"},
        {900, 950, 50, "orphan.exe", "Orphan"},  // its parent is gone
        {1000, 1100, 50, "child.exe", "Child"},  // its parent pid now belongs to a newer process
        {1100, 4, 60, "newer.exe", "Newer"},
        {1200, 1300, 70, "a.exe", "A"},  // a loop of two
        {1300, 1200, 70, "b.exe", "B"},
        {1400, 1400, 80, "self.exe", "Self"},
    };
    const std::vector<AppGroup> lines = lines_of(procs);
    struct Case {
        uint32_t pid;
        std::vector<uint32_t> chain;
        bool parent_ended;
        uint32_t missing_parent;
    };
    // 800 climbs to 4 and stops without an ended parent, since 4's parent 0 is not listed. 900's
    // parent 950 is absent, so parent_ended is set and 950 recorded. 1000's parent pid 1100 is
    // listed but started at 60, after the child at 50, so it also counts as ended. 1200 and 1300
    // both start at 70, so an equal start is accepted; the chain stops when 1200 comes round
    // again, and that pid goes into missing_parent, as 1400 does as its own parent. An unknown pid
    // gives an empty chain.
    const Case cases[] = {
        {800, {800, 700, 600, 500, 4}, false, 0},
        {900, {900}, true, 950},
        {1000, {1000}, true, 1100},
        {1200, {1200, 1300}, false, 1200},
        {1400, {1400}, false, 1400},
        {12345, {}, false, 0},
    };
    for (const Case& c : cases) {
        const AncestorChain chain = ancestor_chain(lines, c.pid);
        EXPECT_EQ(pids(chain), c.chain) << c.pid;
        EXPECT_EQ(chain.parent_ended, c.parent_ended) << c.pid;
        EXPECT_EQ(chain.missing_parent, c.missing_parent) << c.pid;
    }
    // Besides the pid, each entry copies the listed row's file name, line name, services and start
    // time; entries[1] is pid 700.
    const AncestorChain chain = ancestor_chain(lines, 800);
    EXPECT_EQ(chain.entries[1].file_name, "svchost.exe");
    EXPECT_EQ(chain.entries[1].line_name, "Service Host");
    EXPECT_EQ(chain.entries[1].services, std::vector<std::string>{"Schedule"});
    EXPECT_EQ(chain.entries[1].start_time, 30u);
}

TEST(ProcessDetails, AncestorChainStopsAtSixteen) {
    std::vector<Proc> procs;
    // Pids 101 to 120, each the child of the one before, starting at times 1 to 20, so every
    // parent is older than its child.
    for (uint32_t i = 1; i <= 20; ++i) procs.push_back({100 + i, 100 + i - 1, i, "p.exe", "P"});
    const AncestorChain chain = ancestor_chain(lines_of(procs), 120);
    // From 120 the chain holds 120 down to 105, sixteen entries; reaching the cap does not set
    // parent_ended, even though 104 is listed.
    EXPECT_EQ(chain.entries.size(), 16u);
    EXPECT_EQ(chain.entries.back().pid, 105u);
    EXPECT_FALSE(chain.parent_ended);
}

TEST(ProcessDetails, StartSource) {
    const std::vector<Proc> procs = {
        {4, 0, 1, "System", "System"},
        {88, 4, 2, "Memory Compression", "Memory Compression"},
        {500, 4, 10, "wininit.exe", "Windows Start-up"},
        {600, 500, 20, "services.exe", "Services"},
        {700, 600, 30, "svchost.exe", "Service Host", {"task scheduler"}},
        {710, 600, 30, "svchost.exe", "Service Host", {"DCOM Server Process Launcher"}},
        {720, 600, 30, "svchost.exe", "Windows services", {"AudioSrv"}},
        {800, 700, 40, "task.exe", "Task"},
        {810, 710, 40, "com.exe", "Com"},
        {820, 720, 40, "helper.exe", "Helper"},
        {830, 600, 40, "spoolsv.exe", "Spooler"},
        {900, 950, 50, "orphan.exe", "Orphan"},
        {1000, 3, 50, "early.exe", "Early"},
        {2000, 4, 10, "winlogon.exe", "Sign-in"},
        {2100, 2000, 20, "userinit.exe", "Sign-in"},
        {2200, 2100, 30, "EXPLORER.EXE", "File Explorer"},
        {2300, 2200, 40, "editor.exe", "Quemby Editor"},
        {2400, 2300, 50, "tool.exe", "Tool"},
        {2500, 9999, 50, "again.exe", "Again"},
        {9999, 2200, 45, "varnoke.exe", "Varnoke"},
    };
    struct Case {
        uint32_t pid;
        const char* text;
    };
    // Children of pid 4 differ by file name: Memory Compression gets the same text as pid 4, while
    // wininit.exe gets the plain boot text. 800 and 810 get the task and COM texts from their
    // svchost parents' service names, while 820 under a third svchost falls back to its parent's
    // line name and pid. 1000's parent pid 3 still reads as boot.
    const Case cases[] = {
        {4, "Windows itself, at boot."},
        {88, "Windows itself, at boot."},
        {500, "Windows, at boot."},
        {600, "Windows, at boot."},
        {700, "Windows' service manager: it runs as a service."},
        {800, "A scheduled task."},
        {810, "Windows, when another program asked for it (COM)."},
        {820, "Windows services (process 720)."},
        {900, "Process 950, which has ended."},
        {1000, "Windows, at boot."},  // a parent pid of 4 or less
        {2100, "Windows, when you signed in."},
        {2200, "Windows, when you signed in."},
        {2300, "You, from the desktop, Start or File Explorer."},
        {2400, "Quemby Editor (process 2300)."},
        {2500, "Varnoke (Start again)."},
    };
    for (const Case& c : cases) EXPECT_EQ(source_of(procs, c.pid), c.text) << c.pid;
    // With no entries the text is empty, even with parent_ended set.
    EXPECT_EQ(start_source_text({}, true, 500, 9999, OwnSystem::Windows), "");
}

// Linux's stand-in gives the children of process 1 no parent: nothing says they started at boot.
TEST(ProcessDetails, StartSourceOnLinux) {
    const std::vector<Proc> procs = {
        {1, 0, 1, "systemd", "systemd"},
        {300, 0, 90, "daemon", "Daemon"},           // started by process 1, or handed to it
        {400, 350, 95, "orphan", "Orphan"},         // its parent is gone and not yet replaced
        {500, 300, 99, "worker", "Worker"},
    };
    // With OwnSystem::Linux, 300, whose parent pid is 0, is credited to process 1 or an ended
    // program; 400 with an absent parent reads as ended; and 500 names its parent's line and pid.
    const std::pair<uint32_t, const char*> cases[] = {
        {1, "Linux itself, at boot."},
        {300, "The system's first process (process 1), or a program that has ended since."},
        {400, "Process 350, which has ended."},
        {500, "Daemon (process 300)."},
    };
    for (const auto& [pid, text] : cases) EXPECT_EQ(source_of(procs, pid, OwnSystem::Linux), text) << pid;
    // The same rows read with OwnSystem::Windows put parent 0 down to boot, so the wording follows
    // the system argument.
    EXPECT_EQ(source_of(procs, 300, OwnSystem::Windows), "Windows, at boot.");
}

TEST(ProcessDetails, ExitReasons) {
    struct Case {
        uint32_t code;
        const char* text;
    };
    // Known codes get their own sentence. Unknown codes whose top bit is clear print in decimal
    // (259, 2147483647), while those with it set print as eight hex digits: 0xFFFFFFFF, which is
    // -1 once cast, and 0x80000000, which is INT32_MIN.
    const Case cases[] = {
        {0, "It ended normally (exit code 0)."},
        {1, "It ended with code 1: a general error, or ended from outside (Task Manager and Varnoke use 1)."},
        {0x40010004, "It was ended by a debugger or by Windows (0x40010004)."},
        {0x80000003, "It stopped at a breakpoint (0x80000003)."},
        {0xC0000022, "It could not start: access was denied (0xC0000022)."},
        {0xC0000135, "It could not start: a library it needs is missing (0xC0000135)."},
        {0xC000013A, "It was ended by Ctrl+C or its console closing (0xC000013A)."},
        {0xC0000142, "It could not start: a library failed to load (0xC0000142)."},
        {0xC0000005, "It crashed: it touched memory it may not use (0xC0000005, access violation)."},
        {0xC000001D, "It crashed: it used an instruction this processor does not have (0xC000001D, illegal instruction)."},
        {0xC0000094, "It crashed: it divided by zero (0xC0000094, integer divide by zero)."},
        {0xC00000FD, "It crashed: it ran out of stack (0xC00000FD, stack overflow)."},
        {0xC0000374, "It crashed: its memory heap was damaged (0xC0000374, heap corruption)."},
        {0xC0000409, "It crashed: it stopped itself after finding damage (0xC0000409, fail fast)."},
        {0xE0434352, "It crashed: a .NET error nobody caught (0xE0434352, CLR exception)."},
        {0xE06D7363, "It crashed: a C++ error nobody caught (0xE06D7363, C++ exception)."},
        {259, "It ended with code 259."},
        {0x7FFFFFFF, "It ended with code 2147483647."},
        {0xC0000001, "It ended with an error code, 0xC0000001."},
        {0xFFFFFFFF, "It ended with an error code, 0xFFFFFFFF."},
        {0x80000000, "It ended with an error code, 0x80000000."},
    };
    // The table keeps codes unsigned so that hex literals above INT32_MAX fit; the cast gives the
    // signed value the function takes, and std::hex prints a failing code as it is written.
    for (const Case& c : cases) EXPECT_EQ(exit_reason_text(static_cast<int32_t>(c.code)), c.text) << std::hex << c.code;
}

TEST(ProcessDetails, ThreadStates) {
    struct Case {
        uint32_t state;
        uint32_t reason;
        const char* text;
    };
    // Only state 5 lets the reason choose the text; state 0 with reason 5 still reads Initialized.
    // Reasons 0 and 7, 27 and 35, and 32 and 38 share a text, as do states 1 and 7. Unknown states
    // and reasons print their number, with UINT32_MAX shown unsigned.
    const Case cases[] = {
        {0, 5, "Starting (Initialized)"},
        {1, 0, "Ready to run (Ready)"},
        {7, 0, "Ready to run (Ready)"},
        {2, 0, "Running"},
        {3, 0, "About to run (Standby)"},
        {4, 0, "Ending (Terminated)"},
        {6, 0, "Waiting for its stack to load (Transition)"},
        {8, 0, "State 8"},
        {9, 0, "Waiting for the process to load (InSwap)"},
        {10, 0, "State 10"},
        {5, 0, "Waiting inside Windows (Executive)"},
        {5, 7, "Waiting inside Windows (Executive)"},
        {5, 4, "Sleeping (DelayExecution)"},
        {5, 13, "Waiting for something to happen (UserRequest)"},
        {5, 14, "Waiting on another thread (EventPair)"},
        {5, 22, "Ending (Terminated)"},
        {5, 26, "Waiting inside Windows (Kernel)"},
        {5, 27, "Waiting on a lock inside Windows (Resource)"},
        {5, 35, "Waiting on a lock inside Windows (Resource)"},
        {5, 32, "Ready to run, its turn ended (Preempted)"},
        {5, 38, "Ready to run, its turn ended (Preempted)"},
        {5, 33, "Gave its turn away (YieldExecution)"},
        {5, 36, "Waiting while Windows tidies up (Rundown)"},
        {5, 37, "Waiting on a lock (AlertByThreadId)"},
        {5, 40, "Waiting for input or output (IoRing)"},
        {5, 41, "Waiting (reason 41)"},
        {5, UINT32_MAX, "Waiting (reason 4294967295)"},
    };
    for (const Case& c : cases) EXPECT_EQ(thread_state_text(c.state, c.reason), c.text) << c.state << "/" << c.reason;
}

TEST(ProcessDetails, TallyNames) {
    // Names are counted by their exact bytes, so Ke is counted apart from Key.
    const std::vector<std::string_view> names = {"File", "Key", "Event", "File", "Key", "File", "Ke", "Event", "Key"};
    // Counts run from highest down, and ties go by byte order: File comes before Key at 3, and B,
    // a, ab, b at 1, since upper case sorts first.
    EXPECT_EQ(tally_names(names),
              (std::vector<NameCount>{{"File", 3}, {"Key", 3}, {"Event", 2}, {"Ke", 1}}));
    EXPECT_EQ(tally_names(std::vector<std::string_view>{"b", "a", "B", "ab"}),
              (std::vector<NameCount>{{"B", 1}, {"a", 1}, {"ab", 1}, {"b", 1}}));
    EXPECT_TRUE(tally_names(std::vector<std::string_view>{}).empty());

    struct Named {
        std::string name;
    };
    // Elements with a name member work as well as string views.
    EXPECT_EQ(tally_names(std::vector<Named>{{"x"}, {"y"}, {"y"}}), (std::vector<NameCount>{{"y", 2}, {"x", 1}}));
}
