/*
 * Tests build_process_pane and the text helpers it uses for integrity, machine kind, protection,
 * elevation, cores and priority. The pane turns a ProcessPaneInput into an ExpertTable of facts or
 * rows. The input holds a snapshot, the chosen pid and tab, optional measured, deep, module,
 * handle and exit data, and a clock. A fixed sample snapshot and a clock that gives one local time
 * for every stamp keep each expected string stable. Each test sets one optional piece at a time
 * and checks the labels, values, tones, rows and summary. Several expectations depend on
 * OwnSystem, whether it is the input's system or the host's own_system().
 */
#include "expert/process_pane.h"

#include <gtest/gtest.h>

#include <memory>

#include "base/unicode.h"
#include "processes/process_details.h"
#include "sys/env.h"

namespace {

// Builds a member with 4 threads and 1234 handles. Its facts carry the bare file name and a path
// under C:\Apps\, while name gets a "Shown " prefix, so the tests can tell which of the two the
// pane uses, as the lead "Shown helper.exe" does.
ProcessInfo member(uint32_t pid, uint32_t parent, const char* file, uint32_t session = 1) {
    ProcessInfo p;
    p.pid = pid;
    p.parent_pid = parent;
    p.name = std::string("Shown ") + file;
    p.session_id = session;
    p.threads = 4;
    p.handles = 1234;
    auto facts = std::make_shared<ProcessFacts>();
    facts->name = file;
    facts->image_path = std::string("C:\\Apps\\") + file;
    p.facts = facts;
    return p;
}

// Line "mail" holds mail.exe 10 (parent 0) and its helper 11; line "svc" one service host 20.
Snapshot pane_sample() {
    Snapshot s;
    AppGroup mail;
    mail.key = "mail";
    mail.name = "Mail";
    mail.members = {member(10, 0, "mail.exe"), member(11, 10, "helper.exe")};
    // The helper's share of 0.5 shows as 50% on the Processes tab.
    mail.members[1].cpu_share = 0.5f;
    AppGroup svc;
    svc.key = "svc";
    svc.name = "Print spooler";
    svc.members = {member(20, 0, "svchost.exe", 0)};
    // The single service becomes the one row of the Services tab.
    svc.members[0].services = {"Spooler"};
    s.apps = {mail, svc};
    return s;
}

// The system is fixed to Windows, so the wording does not follow the host except where a test
// checks own_system().
ProcessPaneInput input_for(const Snapshot& s, uint32_t pid, const char* tab = "Process") {
    ProcessPaneInput input;
    input.snapshot = &s;
    input.pid = pid;
    input.tab = tab;
    // Every stamp maps to the same local time, so each time the pane shows reads alike.
    input.local_time = [](uint64_t) { return std::optional<LocalTime>(LocalTime{2026, 3, 5, 4, 7}); };
    input.system = OwnSystem::Windows;
    return input;
}

// Fact labels in order, to check which facts appear and in what sequence.
std::vector<std::string> labels(const ExpertTable& t) {
    std::vector<std::string> out;
    for (const ExpertFact& f : t.facts) out.push_back(f.label);
    return out;
}

// Gives the value of the first fact with this label, or "(absent)", so a test can assert that a
// fact is left out.
std::string pane_value(const ExpertTable& t, const std::string& label) {
    for (const ExpertFact& f : t.facts)
        if (f.label == label) return f.value;
    return "(absent)";
}

// Pid 99 is in no line of the sample, so the pane treats it as ended: only the Process tab, no
// facts, and the Threads tab it was asked for is ignored.
TEST(ProcessPane, AProcessThatEnded) {
    const Snapshot s = pane_sample();
    ProcessPaneInput input = input_for(s, 99, "Threads");
    ExpertTable t = build_process_pane(input);
    EXPECT_EQ(t.title, "A process that has ended, process 99");
    EXPECT_EQ(t.sub_tabs, std::vector<std::string>{"Process"});
    EXPECT_TRUE(t.facts.empty());
    EXPECT_EQ(t.empty_text, "This process has ended.");

    // With an exit known, a single Ended fact joins the formatted time and exit_reason_text of the
    // code, and the summary repeats the reason.
    input.exit = ProcessExit{1, 5};
    t = build_process_pane(input);
    ASSERT_EQ(t.facts.size(), 1u);
    EXPECT_EQ(t.facts[0].label, "Ended");
    EXPECT_EQ(t.facts[0].value, "2026-03-05 04:07 " + exit_reason_text(1));
    EXPECT_EQ(t.summary, "This process has ended. " + exit_reason_text(1));
}

TEST(ProcessPane, FactsWithoutDeepDetails) {
    const Snapshot s = pane_sample();
    ProcessPaneInput input = input_for(s, 20, "Services");
    // A tab name that is not one of the sub-tabs falls back to sub-tab 0.
    input.tab = "Modules-typo";
    ExpertTable t = build_process_pane(input);
    EXPECT_EQ(t.title, "svchost.exe, process 20");
    EXPECT_EQ(t.lead, "Print spooler");
    EXPECT_EQ(t.sub_tab, 0u);
    // No line_key is set here and the list ends with Services; in FamilyAndDeepFacts, where
    // line_key is set, it ends with Processes.
    EXPECT_EQ(t.sub_tabs, (std::vector<std::string>{"Process", "Threads", "Modules", "Handles", "Services"}));
    EXPECT_EQ(labels(t), (std::vector<std::string>{"Process id", "Parent", "Started by", "File", "Command line",
                                                   "Working folder", "User", "Session", "Threads", "Handles"}));
    // On Linux a process without a parent in the list is a child of process 1.
    EXPECT_EQ(pane_value(t, "Parent"), own_system() == OwnSystem::Linux ? "1" : "None");
    // Adds a line holding process 1, so that on Linux the parent of 20 can be named.
    Snapshot with_first = s;
    with_first.apps.push_back(with_first.apps.back());
    with_first.apps.back().key = "init";
    with_first.apps.back().members = {member(1, 0, "systemd", 0)};
    ProcessPaneInput child = input_for(with_first, 20);
    EXPECT_EQ(pane_value(build_process_pane(child), "Parent"), own_system() == OwnSystem::Linux ? "1 (systemd)" : "None");
    // Process 1 itself shows no parent.
    EXPECT_EQ(pane_value(build_process_pane(input_for(with_first, 1)), "Parent"), "None");
    // Session 0 reads as Windows' own, User cannot be read without deep details, and the handle
    // count gets a thousands separator.
    EXPECT_EQ(pane_value(t, "Session"), "0, Windows' own");
    EXPECT_EQ(pane_value(t, "User"), "Not readable");
    EXPECT_EQ(pane_value(t, "Handles"), "1,234");
    ASSERT_EQ(t.buttons.size(), 1u);
    EXPECT_EQ(t.buttons[0], (RowAction{"Whole PC", 40, false}));

    // A nonzero crash count puts a final fact with tone 2; with a count of zero the final fact's
    // tone is 0.
    input.crashes = 3;
    t = build_process_pane(input);
    EXPECT_EQ(t.facts.back(), (ExpertFact{"Crashes, 30 days", "3 times, in Windows' records", 2}));
    input.crashes = 0;
    EXPECT_EQ(build_process_pane(input).facts.back().tone, 0);
}

// The measured facts state what the system keeps: Linux has no session 0 of its own, no pools
// and no cycle count, and its kernel time is the kernel's.
TEST(ProcessPane, MeasuredFactsAreTheSystemsOwn) {
    const Snapshot s = pane_sample();
    ProcessDetail measured;
    measured.pid = 20;
    // Kernel 0.360 s plus own 0.100 s gives the 0.460 s total in both cases; the expected text
    // puts these values in units of 100 ns.
    measured.kernel_time = 3'600'000;
    measured.user_time = 1'000'000;
    // 1 << 20 bytes shows as 1.0 MB of paged pool, and the non-paged pool stays at 0.
    measured.paged_pool = 1 << 20;
    measured.cycle_time = 12'345;
    const struct {
        OwnSystem system;
        const char* session;
        const char* pool;
        const char* time;
        const char* cycles;
    } cases[] = {
        {OwnSystem::Windows, "0, Windows' own", "1.0 MB paged, 0 MB non-paged", "0.460 s (Windows 0.360 s, its own 0.100 s)",
         "12,345"},
        {OwnSystem::Linux, "None: not started from a sign-in", "Not counted on this system",
         "0.460 s (in the kernel 0.360 s, its own 0.100 s)", "Not counted on this system"},
    };
    // The measured data is the same on both systems; only the wording changes.
    for (const auto& c : cases) {
        ProcessPaneInput input = input_for(s, 20);
        input.system = c.system;
        input.measured = &measured;
        const ExpertTable t = build_process_pane(input);
        EXPECT_EQ(pane_value(t, "Session"), c.session);
        EXPECT_EQ(pane_value(t, "Pool use"), c.pool);
        EXPECT_EQ(pane_value(t, "Processor time"), c.time);
        EXPECT_EQ(pane_value(t, "Cycles"), c.cycles);
    }
}

TEST(ProcessPane, FamilyAndDeepFacts) {
    const Snapshot s = pane_sample();
    ProcessPaneInput input = input_for(s, 11);
    // line_key places 11 in the mail line, which adds the Family fact and the Processes tab.
    input.line_key = "mail";
    ProcessDeepDetails deep;
    deep.user = "PC\\ann";
    deep.elevated = 0;
    deep.elevation_type = 3;
    deep.integrity = 0x2000;
    deep.machine = std::pair<uint16_t, uint16_t>{0, machine_x64};
    deep.protection = 0;
    deep.dep = 1;
    deep.aslr = 1;
    deep.high_entropy = 1;
    deep.in_job = 2;
    // Cores allowed counts the set bits of each mask, 2 of 0x3 and 4 of 0xF, and shows the allowed
    // mask in hex.
    deep.affinity = std::pair<uint64_t, uint64_t>{0x3, 0xF};
    input.deep = &deep;
    const ExpertTable t = build_process_pane(input);
    EXPECT_EQ(t.lead, "Shown helper.exe");
    EXPECT_EQ(t.sub_tabs.back(), "Processes");
    EXPECT_EQ(pane_value(t, "Parent"), "10 (mail.exe)");
    // The chain runs from the process up through its parents, each given as file and pid and
    // joined by "  <  ".
    EXPECT_EQ(pane_value(t, "Family"), "helper.exe 11  <  mail.exe 10");
    EXPECT_EQ(pane_value(t, "User"), "PC\\ann");
    EXPECT_EQ(pane_value(t, "Elevated"), "No (an administrator who did not elevate)");
    EXPECT_EQ(pane_value(t, "Integrity"), "Medium (a normal program)");
    EXPECT_EQ(pane_value(t, "Kind"), "64-bit (x64)");
    EXPECT_EQ(pane_value(t, "Protected"), "No");
    EXPECT_EQ(pane_value(t, "Exploit protection"), "DEP on, ASLR on, high entropy");
    EXPECT_EQ(pane_value(t, "In a job"), "Not readable");
    EXPECT_EQ(pane_value(t, "Priority"), "Not readable; disk not readable; memory not readable");
    EXPECT_EQ(pane_value(t, "Cores allowed"), "2 of 4 (0x3)");
    EXPECT_EQ(pane_value(t, "Started"), "(absent)");  // start time 0
    EXPECT_EQ(pane_value(t, "Root's rights"), "(absent)");

    // Linux has no elevation, only root's rights: read, or not.
    input.system = OwnSystem::Linux;
    // On Linux the elevated value feeds Root's rights (1 Yes, 0 No, tri_unknown Not readable), and
    // the Elevated fact is left out.
    for (const auto& [elevated, rights] : {std::pair{uint8_t{1}, "Yes"}, {uint8_t{0}, "No"}, {tri_unknown, "Not readable"}}) {
        deep.elevated = elevated;
        const ExpertTable on_linux = build_process_pane(input);
        EXPECT_EQ(pane_value(on_linux, "Root's rights"), rights);
        EXPECT_EQ(pane_value(on_linux, "Elevated"), "(absent)");
    }
}

// Each helper turns a raw value into the pane's wording; nullopt gives Not readable, and a machine
// value it does not know gives Not known.
TEST(ProcessPane, Words) {
    struct Case {
        std::string got;
        const char* want;
    };
    const Case cases[] = {
        {integrity_text(std::nullopt), "Not readable"},
        {integrity_text(0), "Untrusted"},
        {integrity_text(0x1000), "Low (sandboxed)"},
        {integrity_text(0x2100), "Medium plus"},
        {integrity_text(0x3000), "High (administrator)"},
        {integrity_text(0x4000), "System"},
        {integrity_text(0x5000), "Protected process"},
        {machine_text(std::pair<uint16_t, uint16_t>{machine_x86, machine_x64}), "32-bit (x86)"},
        {machine_text(std::pair<uint16_t, uint16_t>{machine_x64, machine_arm64}), "64-bit (x64, emulated)"},
        {machine_text(std::pair<uint16_t, uint16_t>{0, machine_arm64}), "64-bit (Arm64)"},
        {machine_text(std::pair<uint16_t, uint16_t>{0, 0x1234}), "Not known"},
        {protection_text(0x61), "Protected, light (Windows' core (TCB))"},
        {protection_text(0x32), "Protected (antimalware)"},
        {protection_text(0xF2), "Protected (unknown)"},
        {protection_text(std::nullopt), "Not readable"},
        {elevation_text(1, 2), "Yes, run as administrator"},
        {elevation_text(1, 1), "Yes (an administrator account with prompts off, or a service)"},
        {elevation_text(0, 1), "No"},
        {elevation_text(2, 2), "Not readable"},
        {cores_text(0xFF, 0xFF), "All 8 (0xFF)"},
    };
    for (const Case& c : cases) EXPECT_EQ(c.got, c.want);

    ProcessDeepDetails deep;
    deep.priority_class = 0x4000;
    deep.io_priority = 7;
    deep.memory_priority = 3;
    // The priority text joins the process class, the disk part and the memory part with
    // semicolons, and shows memory out of 5.
    EXPECT_EQ(priority_text(deep), "Lower than normal; disk critical; memory 3 of 5");
}

TEST(ProcessPane, ThreadsStartInTheirLoadedFile) {
    const Snapshot s = pane_sample();
    ProcessPaneInput input = input_for(s, 10, "Threads");
    // Without measured data the Threads tab shows only a reading message.
    EXPECT_EQ(build_process_pane(input).empty_text, "Reading the threads.");

    ProcessDetail measured;
    measured.pid = 10;
    measured.threads = {ThreadRow{.start_address = 0x1010, .tid = 7, .state = 5, .wait_reason = 5},
                        ThreadRow{.start_address = 0, .tid = 8},
                        ThreadRow{.start_address = 0xABCDEF, .tid = 9}};
    ModuleListing modules;
    // One module is mapped at 0x1000 with size 0x100, so the start address 0x1010 falls inside it
    // at offset 0x10.
    modules.modules = {LoadedModule{"mail.exe", "C:\\Apps\\mail.exe", std::nullopt, 0x1000, 0x100}};
    input.measured = &measured;
    input.modules = &modules;
    // The start address of thread 8 is known to be 0, which leaves its cell empty; 0xABCDEF lies
    // in no module and shows as bare lowercase hex.
    input.start_addresses = {{8, 0}};
    ExpertTable t = build_process_pane(input);
    ASSERT_EQ(t.rows.size(), 3u);
    EXPECT_EQ(t.columns.size(), 6u);
    EXPECT_EQ(t.rows[0].cells[5], "mail.exe+0x10");
    EXPECT_EQ(t.rows[1].cells[5], "");
    EXPECT_EQ(t.rows[2].cells[5], "0xabcdef");
    // No thread uses the processor, so every row is dimmed with tone 3 and the summary says all
    // idle.
    for (const ExpertTableRow& r : t.rows) EXPECT_EQ(r.tone, 3);
    EXPECT_EQ(t.summary, "3 threads, all idle.");

    measured.threads[0].cpu_share = 0.25f;
    // A services map adds a seventh column naming the service each thread runs; the busy thread 7
    // loses its dim tone.
    input.thread_services = {{7, "Spooler"}};
    t = build_process_pane(input);
    EXPECT_EQ(t.columns.size(), 7u);
    EXPECT_EQ(t.rows[0].cells[6], "Spooler");
    EXPECT_EQ(t.rows[0].tone, 0);
    // The busiest thread's share shows as a whole percent, with its state word in lower case.
    EXPECT_EQ(t.summary, "3 threads. The busiest, 7, uses 25% and is " +
                             ascii_lower(thread_state_text(5, 5)) + ".");

    // One thread is counted in the singular, busy or idle.
    measured.threads.resize(1);
    EXPECT_EQ(build_process_pane(input).summary, "1 thread. The busiest, 7, uses 25% and is " +
                                                      ascii_lower(thread_state_text(5, 5)) + ".");
    measured.threads[0].cpu_share = 0;
    EXPECT_EQ(build_process_pane(input).summary, "1 thread, all idle.");

    // Every thread read as just made (Wine gives no thread's state): the state is not known, and
    // the summary names none.
    measured.threads = {ThreadRow{.tid = 7, .cpu_share = 0.25f}, ThreadRow{.tid = 8}};
    t = build_process_pane(input);
    ASSERT_EQ(t.rows.size(), 2u);
    // Threads with no state read show Not known, and the summary then names no state.
    EXPECT_EQ(t.rows[0].cells[2], "Not known");
    EXPECT_EQ(t.rows[1].cells[2], "Not known");
    EXPECT_EQ(t.summary, "2 threads. The busiest, 7, uses 25%.");
}

TEST(ProcessPane, ModulesFilterAndSizes) {
    const Snapshot s = pane_sample();
    // Without a listing the Modules tab shows a reading message.
    ProcessPaneInput input = input_for(s, 10, "Modules");
    ExpertTable t = build_process_pane(input);
    EXPECT_EQ(t.empty_text, "Reading the loaded files.");
    EXPECT_EQ(t.buttons.size(), 2u);
    ModuleListing modules;
    // The base shows in uppercase hex. 1,048,575 bytes, one byte under 1 MB, rounds to 1024 KB,
    // and 2,000,000 bytes shows as 1.9 MB.
    modules.modules = {LoadedModule{"a.dll", "C:\\a.dll", "Maker One", 0x7FF0000, 1'048'575},
                       LoadedModule{"b.dll", "C:\\b.dll", std::nullopt, 0x10000, 2'000'000}};
    input.modules = &modules;
    t = build_process_pane(input);
    ASSERT_EQ(t.rows.size(), 2u);
    EXPECT_EQ(t.rows[0].cells, (std::vector<std::string>{"a.dll", "0x7FF0000", "1024 KB", "Maker One", "C:\\a.dll"}));
    EXPECT_EQ(t.rows[1].cells[2], "1.9 MB");
    EXPECT_EQ(t.summary, "2 loaded files.");
    // A filter that matches nothing empties the rows, while the summary still counts every file
    // and adds the number shown.
    input.filter_text = "nothing-like-this";
    t = build_process_pane(input);
    EXPECT_TRUE(t.rows.empty());
    EXPECT_EQ(t.summary, "2 loaded files, 0 shown.");
    EXPECT_EQ(t.empty_text, "Nothing matches the filter.");
    // A message carried by the listing replaces the empty text.
    modules.message = "Windows shows its loaded files only for your own programs.";
    EXPECT_EQ(build_process_pane(input).empty_text, *modules.message);
}

TEST(ProcessPane, HandlesNameTheProcessesTheyPointAt) {
    const Snapshot s = pane_sample();
    ProcessPaneInput input = input_for(s, 10, "Handles");
    EXPECT_EQ(build_process_pane(input).empty_text, "Reading the handles.");
    HandleList list;
    // Handle values and access masks show in uppercase hex.
    list.rows = {{"Process", "Process 20", 0x1A4, 0x1FFFFF},
                 {"Process", "Process 2x", 0x1A8, 0x1000},
                 {"File", "C:\\x", 0x1B0, 0x1}};
    list.total = 5000;
    list.unnamed = 2;
    HandlesAnswer handles = list;
    input.handles = &handles;
    const ExpertTable t = build_process_pane(input);
    ASSERT_EQ(t.rows.size(), 3u);
    // A Process handle that names a pid in the snapshot gets that process's file name added; "2x"
    // is not a pid, so its name stays as read.
    EXPECT_EQ(t.rows[0].cells, (std::vector<std::string>{"0x1A4", "Process", "Process 20 (svchost.exe)", "0x1FFFFF"}));
    EXPECT_EQ(t.rows[1].cells[2], "Process 2x");
    // The summary gives the total with separators, a count per type of the listed rows, the count
    // not named and how many rows are listed.
    EXPECT_EQ(t.summary,
              "5,000 handles: Process 2, File 1. 2 pipes or files not named: asking could hang. The first 3 are listed.");
}

TEST(ProcessPane, ServicesAndSiblingProcesses) {
    const Snapshot s = pane_sample();
    ExpertTable t = build_process_pane(input_for(s, 20, "Services"));
    ASSERT_EQ(t.rows.size(), 1u);
    // A service row has three cells, and only the name comes from the sample.
    EXPECT_EQ(t.rows[0].cells, (std::vector<std::string>{"Spooler", "", ""}));
    EXPECT_EQ(t.summary, "One service in this process: the process's figures are the service's.");

    // The Processes tab lists the line's members; the shown one, 11, gets tone 1 and its pid as
    // its row key.
    ProcessPaneInput input = input_for(s, 11, "Processes");
    input.line_key = "mail";
    t = build_process_pane(input);
    ASSERT_EQ(t.rows.size(), 2u);
    EXPECT_EQ(t.rows[0].tone, 0);
    EXPECT_EQ(t.rows[1].tone, 1);
    EXPECT_EQ(t.rows[1].key, "11");
    EXPECT_EQ(t.rows[1].cells[6], "50%");
    EXPECT_EQ(t.summary, "2 processes in Mail. Click one to look at it.");
    // ExpertTable compares by value, so two builds from the same input are equal.
    EXPECT_EQ(build_process_pane(input), t);  // an unchanged rebuild is equal
}

}  // namespace
