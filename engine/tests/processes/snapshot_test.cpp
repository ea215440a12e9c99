/*
 * Tests take_snapshot and its arithmetic helpers against a fake PC whose every reading a test
 * controls. FakePc::source builds a SnapshotSource whose callbacks read the fake's fields. Those
 * callbacks count opens, service reads and wait-chain reads, and log the order of the
 * process-list, GPU and window reads in events. Each test builds a Collector from that source and
 * calls take_snapshot once per pass, moving pc.now between passes. Rates and shares come from the
 * difference between two passes, so the first pass has none.
 */
#include "processes/snapshot.h"

#include <gtest/gtest.h>

#include <map>

#include "fake_gpu.h"

namespace {

// A PC whose every reading a test sets.
struct FakePc {
    double now = 10;
    std::vector<ProcessReading> processes;
    std::map<uint32_t, OpenedFacts> facts;
    std::vector<ServiceReading> services;
    WindowWalk windows;
    std::optional<SystemTimes> times;
    std::optional<MemoryStatus> memory;
    std::optional<NetworkTotals> network;
    FakeGpu gpu;  // no adapters unless a test adds them
    std::vector<std::string> events;  // the reads of a pass, in order
    // Counters let tests check how often the collector asks for something, not only what it
    // reports.
    int opens = 0;
    int service_reads = 0;
    int chain_reads = 0;

    SnapshotSource source() {
        SnapshotSource s;
        s.clock = [this] { return now; };
        // Thread detail is built only for the pid asked about, with as many threads as its reading
        // lists, so a pid that is not listed gets no detail.
        s.process_list = [this](ProcessListBuffer&, std::optional<uint32_t> details_pid) {
            events.push_back("process list");
            ProcessList list;
            list.processes = processes;
            for (const ProcessReading& p : processes) {
                if (details_pid == p.pid) {
                    list.detail.emplace();
                    list.detail->pid = p.pid;
                    list.detail->start_time = p.start_time;
                    list.detail->threads.resize(p.threads);
                }
            }
            return list;
        };
        // Counted so a test can prove that each process's facts are opened once across many
        // passes; a pid with no entry in facts gets default facts.
        s.facts.open_process = [this](uint32_t pid, uint64_t) {
            ++opens;
            const auto found = facts.find(pid);
            return found == facts.end() ? OpenedFacts{} : found->second;
        };
        s.facts.version_strings = [](const std::string&) { return VersionStrings{}; };
        // Stands in for read_services: it rebuilds the map from the fake list, then zeroes the age
        // and clears the needed flag.
        s.services = [this](ServiceMap& map, uint32_t& age, bool& needed) {
            ++service_reads;
            map = build_service_map(services);
            age = 0;
            needed = false;
        };
        s.windows = [this] {
            events.push_back("windows");
            return windows;
        };
        // Every read returns one blocked node carrying the requested thread id, so a test can tell
        // which hung thread was read.
        s.wait_chain = [this](uint32_t tid) {
            ++chain_reads;
            WaitChainRead read;
            read.nodes.push_back(WaitThreadNode{7, tid, WaitThreadState::Blocked});
            return read;
        };
        s.system_times = [this] { return times; };
        s.memory = [this] { return memory; };
        s.network_totals = [this](NetInterfaceState&) { return network; };
        s.gpu = gpu.source();
        // The fake GPU's own callbacks are kept and wrapped, so each per-process engine read and
        // memory read is also logged in events.
        const auto node_time = s.gpu.process_node_time;
        s.gpu.process_node_time = [this, node_time](const GpuProcess& p, GpuLuid luid, uint32_t node) {
            events.push_back("GPU engine");
            return node_time(p, luid, node);
        };
        const auto segment_bytes = s.gpu.process_segment_bytes;
        s.gpu.process_segment_bytes = [this, segment_bytes](const GpuProcess& p, GpuLuid luid, uint32_t segment) {
            events.push_back("GPU memory");
            return segment_bytes(p, luid, segment);
        };
        // Pid 100 counts as the collector's own process; the session test lists it and then
        // removes it.
        s.own_pid = 100;
        return s;
    }
};

// The start time, thread count and handle count are fixed, so n processes total 2n threads and 10n
// handles; cpu_time is the only field tests vary through this helper.
ProcessReading reading(uint32_t pid, uint32_t parent, const char* name, uint64_t cpu_time = 0) {
    ProcessReading r;
    r.pid = pid;
    r.parent_pid = parent;
    r.name = name;
    r.start_time = 5000;
    r.cpu_time = cpu_time;
    r.threads = 2;
    r.handles = 10;
    r.session_id = 1;
    r.base_priority = 8;
    return r;
}

// Two processors are fixed so that per-process CPU shares do not depend on the machine running the
// test.
Collector fake_collector(FakePc& pc) {
    Collector c = collector_new(std::make_shared<const CardLibrary>(), pc.source());
    c.cpu_count = 2;
    return c;
}

// Searches every group and returns null when the pid is absent, so tests need not know which group
// a process landed in.
const ProcessInfo* member_of(const Snapshot& snapshot, uint32_t pid) {
    for (const AppGroup& line : snapshot.apps) {
        for (const ProcessInfo& m : line.members) {
            if (m.pid == pid) return &m;
        }
    }
    return nullptr;
}

}  // namespace

TEST(Snapshot, ProcessorBusyShare) {
    struct Case {
        std::optional<SystemTimes> previous;
        std::optional<SystemTimes> now;
        float busy;
        bool previous_after;
    };
    // The first field counts idle time and the growth of the other two forms the total. From base
    // to {150, 400, 200}, idle grows 50 and the total grows 100 + 100 = 200, so busy is 1 - 50/200
    // = 0.75.
    const SystemTimes base{100, 300, 100};
    const Case cases[] = {
        {std::nullopt, base, 0.0f, true},                 // the first reading
        {base, SystemTimes{150, 400, 200}, 0.75f, true},  // idle 50 of 200
        {base, base, 0.0f, true},                         // no time passed
        {base, SystemTimes{50, 200, 50}, 0.0f, true},     // every counter went back
        {base, SystemTimes{400, 350, 100}, 0.0f, true},   // more idle than total: clamped
        {base, SystemTimes{100, 300, 300}, 1.0f, true},   // no idle at all
        {base, std::nullopt, 0.0f, false},                // a failed reading forgets
    };
    // previous always ends as the new reading, or empty after a failed one, so the next call
    // measures from it.
    for (const Case& c : cases) {
        std::optional<SystemTimes> previous = c.previous;
        EXPECT_FLOAT_EQ(cpu_busy_share(previous, c.now), c.busy);
        EXPECT_EQ(previous.has_value(), c.previous_after);
        if (c.now) {
            EXPECT_EQ(previous, c.now);
        }
    }
}

TEST(Snapshot, MemoryInUse) {
    // Used memory is installed minus available, floored at zero; seconds_since is likewise never
    // negative.
    EXPECT_EQ(memory_used({8'000, 2'000}), 6'000u);
    EXPECT_EQ(memory_used({8'000, 8'000}), 0u);
    EXPECT_EQ(memory_used({4'000, 8'000}), 0u);  // more available than installed
    EXPECT_DOUBLE_EQ(seconds_since(10, 12.5), 2.5);
    EXPECT_DOUBLE_EQ(seconds_since(10, 9), 0.0);
}

TEST(Snapshot, NetworkRatesOverPasses) {
    struct Step {
        std::optional<NetworkTotals> totals;
        double t;
        bool valid;
        double received;
        double sent;
    };
    // Rates are growth over the time since the stored reading. A drop in either total, or under a
    // millisecond of time, gives no rate but becomes the new baseline, while a missing reading
    // keeps the old one. So the step at t=6 measures (2100-1100)/2 = 500 and (1800-1700)/2 = 50
    // from the reading at t=4.
    const Step steps[] = {
        {std::nullopt, 0, false, 0, 0},              // unavailable: nothing stored
        {NetworkTotals{1000, 500}, 1, false, 0, 0},  // the first reading
        {NetworkTotals{3000, 1500}, 2, true, 2000, 1000},
        {NetworkTotals{3100, 1500}, 2.0005, false, 0, 0},  // under a millisecond: the new baseline
        {NetworkTotals{100, 1600}, 3, false, 0, 0},        // an adapter went: the totals dropped
        {NetworkTotals{1100, 1700}, 4, true, 1000, 100},
        {std::nullopt, 5, false, 0, 0},
        {NetworkTotals{2100, 1800}, 6, true, 500, 50},  // measured from the last reading
        {NetworkTotals{2200, 1900}, 5.5, false, 0, 0},  // the clock went back
    };
    // One NetworkPrevious runs through every step, so each step depends on the ones before it.
    NetworkPrevious previous;
    for (const Step& s : steps) {
        const NetworkRates rates = network_rates(previous, s.totals, s.t);
        EXPECT_EQ(rates.valid, s.valid) << s.t;
        EXPECT_DOUBLE_EQ(rates.received_per_sec, s.received) << s.t;
        EXPECT_DOUBLE_EQ(rates.sent_per_sec, s.sent) << s.t;
    }
}

TEST(Snapshot, FirstPassGivesNoRatesAndLaterPassesDo) {
    FakePc pc;
    pc.processes = {reading(100, 1, "varnoke.exe", 0), reading(200, 1, "busy.exe", 0), reading(201, 200, "kid.exe", 0)};
    pc.processes[1].io_bytes = 1000;
    pc.times = SystemTimes{1000, 3000, 1000};
    pc.memory = MemoryStatus{16'000, 4'000};
    pc.network = NetworkTotals{1000, 1000};
    Collector c = fake_collector(pc);

    Snapshot first = take_snapshot(c);
    EXPECT_EQ(first.cpu_busy, 0.0f);
    EXPECT_FALSE(first.net_valid);
    EXPECT_FALSE(first.gpu_valid);
    EXPECT_EQ(first.gpu_refused, 0u);
    EXPECT_EQ(first.process_count, 3u);
    // Three processes of two threads and ten handles each; used memory is 16000 - 4000.
    EXPECT_EQ(first.thread_total, 6u);
    EXPECT_EQ(first.handle_total, 30u);
    EXPECT_EQ(first.mem_used, 12'000u);
    EXPECT_EQ(first.mem_total, 16'000u);
    EXPECT_EQ(first.cpu_count, 2u);
    EXPECT_EQ(first.apps.size(), 2u);  // varnoke, and busy with the kid it started
    for (const AppGroup& line : first.apps) EXPECT_EQ(line.cpu_share, 0.0f) << line.key;
    EXPECT_EQ(first.io_per_sec, 0.0);

    // One second later: busy used half a processor of two and read 3000 bytes.
    pc.now = 11;
    // A cpu_time of 5,000,000 over one second on two processors reads as a 0.25 share, which fits
    // ten million units making a second.
    pc.processes[1].cpu_time = 5'000'000;
    pc.processes[1].io_bytes = 4000;
    // Idle grows 500 and each of the other two grows 1000, a total of 2000, so the processor is 1
    // - 500/2000 = 0.75 busy.
    pc.times = SystemTimes{1500, 4000, 2000};
    pc.network = NetworkTotals{3000, 2000};
    Snapshot second = take_snapshot(c);
    EXPECT_FLOAT_EQ(member_of(second, 200)->cpu_share, 0.25f);
    EXPECT_DOUBLE_EQ(second.io_per_sec, 3000.0);
    EXPECT_FLOAT_EQ(second.cpu_busy, 0.75f);
    EXPECT_TRUE(second.net_valid);
    EXPECT_DOUBLE_EQ(second.net_recv_per_sec, 2000.0);
    EXPECT_DOUBLE_EQ(second.net_sent_per_sec, 1000.0);

    // Under a millisecond later, and then with the clock gone back: the shares stay.
    pc.processes[1].cpu_time = 9'000'000;
    // Neither pass can be measured, so the shares and I/O rate of the last measurable pass are
    // reported again instead of zero.
    for (const double when : {11.0005, 10.5}) {
        pc.now = when;
        const Snapshot again = take_snapshot(c);
        EXPECT_FLOAT_EQ(member_of(again, 200)->cpu_share, 0.25f) << when;
        EXPECT_DOUBLE_EQ(again.io_per_sec, 3000.0) << when;
    }
    // Four passes have run over the same three processes.
    EXPECT_EQ(pc.opens, 3);  // the facts of each process were read once
    EXPECT_EQ(c.pass, 4u);
}

TEST(Snapshot, FailedReadingsLeaveTheirFiguresOut) {
    // Every optional reading is empty and no process is listed, so even the second pass leaves all
    // figures at zero and net_valid false.
    FakePc pc;  // no process list, times, memory or network
    Collector c = fake_collector(pc);
    take_snapshot(c);
    pc.now = 12;
    const Snapshot s = take_snapshot(c);
    EXPECT_TRUE(s.apps.empty());
    EXPECT_EQ(s.process_count, 0u);
    EXPECT_EQ(s.cpu_busy, 0.0f);
    EXPECT_EQ(s.mem_used, 0u);
    EXPECT_EQ(s.mem_total, 0u);
    EXPECT_FALSE(s.net_valid);
}

TEST(Snapshot, ServicesWindowsAndWaitChainsReachTheMembers) {
    FakePc pc;
    pc.processes = {reading(100, 1, "varnoke.exe"), reading(300, 1, "editor.exe")};
    pc.facts[300].image_path = "C:\\Edit\\editor.exe";
    // No process has pid 400 or 500 yet, so these services reach no member until such a process
    // appears.
    pc.services = {{400, "Print Spooler"}, {500, "DNS Client"}};
    pc.windows.titles[300] = {"notes.txt"};
    // A hang reported for pid 300 on thread 3001.
    pc.windows.hung = {{300, 3001, 0x1234}};
    Collector c = fake_collector(pc);

    // Pass one reads the services because none were read yet; pass two, one second later, is not
    // due.
    take_snapshot(c);
    EXPECT_EQ(pc.service_reads, 1);  // the first pass always reads the services
    pc.now = 11;
    take_snapshot(c);
    EXPECT_EQ(pc.service_reads, 1);

    // A new service host makes the pass read the services at once.
    pc.now = 12;
    // svchost.exe is a service host, so this pass reads the services even though the count is far
    // from due. The process then shows its one service's name as its own.
    pc.processes.push_back(reading(400, 1, "svchost.exe"));
    const Snapshot s = take_snapshot(c);
    EXPECT_EQ(pc.service_reads, 2);
    ASSERT_TRUE(member_of(s, 400));
    EXPECT_EQ(member_of(s, 400)->services, std::vector<std::string>{"Print Spooler"});
    EXPECT_EQ(member_of(s, 400)->name, "Print Spooler");

    const ProcessInfo* editor = member_of(s, 300);
    ASSERT_TRUE(editor);
    EXPECT_EQ(editor->window_titles, std::vector<std::string>{"notes.txt"});
    ASSERT_TRUE(editor->wait_chain);
    ASSERT_EQ(editor->wait_chain->nodes.size(), 1u);
    EXPECT_EQ(std::get<WaitThreadNode>(editor->wait_chain->nodes[0]).tid, 3001u);
    // The hang was first seen in pass 1, which counts as present from the start.
    EXPECT_TRUE(editor->wait_chain->hung_at_start);
    EXPECT_EQ(pc.chain_reads, 1);  // the same hung thread is read again only after 3 seconds

    // Responding again: the chain goes in the same pass.
    pc.now = 13;
    pc.windows.hung.clear();
    EXPECT_FALSE(member_of(take_snapshot(c), 300)->wait_chain);
}

TEST(Snapshot, AnotherSessionIsSplitOnlyWhenOurOwnProcessIsListed) {
    FakePc pc;
    // Pid 100 is our own process in session 1, while the second tool.exe runs in session 2.
    pc.processes = {reading(100, 1, "varnoke.exe"), reading(300, 1, "tool.exe"), reading(301, 1, "tool.exe")};
    pc.processes[2].session_id = 2;
    Collector c = fake_collector(pc);
    // With our own process listed, the groups are varnoke, tool in session 1, and tool in session
    // 2.
    EXPECT_EQ(take_snapshot(c).apps.size(), 3u);

    pc.processes.erase(pc.processes.begin());
    pc.now = 11;
    // Without our own process, the two tool.exe processes join one group whatever their session.
    EXPECT_EQ(take_snapshot(c).apps.size(), 1u);
}

TEST(Snapshot, ProcessDetailOnlyForAListedProcess) {
    FakePc pc;
    pc.processes = {reading(100, 1, "varnoke.exe")};
    Collector c = fake_collector(pc);
    // Detail is asked for pid 100, and the fake builds it from that process's two threads.
    c.details_wanted = true;
    c.details_pid = 100;
    const Snapshot listed = take_snapshot(c);
    ASSERT_TRUE(listed.process_detail);
    EXPECT_EQ(listed.process_detail->threads.size(), 2u);

    c.details_pid = 4242;  // not running
    pc.now = 11;
    EXPECT_FALSE(take_snapshot(c).process_detail);
    // Asking for an absent pid also leaves thread tracking invalid.
    EXPECT_FALSE(c.thread_track.valid);
}

TEST(Snapshot, WithoutGpuEnginesNoFigureIsMadeUp) {
    FakePc pc;
    pc.gpu.add_adapter(1, 2);
    pc.gpu.adapters[0].type = 4;  // only a software adapter
    pc.processes = {reading(100, 1, "varnoke.exe"), reading(300, 1, "game.exe")};
    // GPU details are asked for, so their absence below is not merely because nobody asked.
    Collector c = fake_collector(pc);
    c.gpu_details_wanted = true;
    take_snapshot(c);
    pc.now = 11;
    const Snapshot s = take_snapshot(c);
    EXPECT_FALSE(s.gpu_valid);
    EXPECT_EQ(s.gpu_refused, 0u);
    EXPECT_FALSE(s.gpu_detail);  // even when asked
    for (const AppGroup& line : s.apps) {
        EXPECT_FALSE(line.gpu_share) << line.key;
        for (const ProcessInfo& m : line.members) EXPECT_FALSE(m.gpu_known) << m.pid;
    }
    EXPECT_EQ(pc.gpu.opens, 0);  // nothing is probed
    // The GPU pass count still advances once per snapshot.
    EXPECT_EQ(c.gpu.gpu_pass, 2u);
}

TEST(Snapshot, GpuStepsInTheirPlace) {
    FakePc pc;
    pc.gpu.add_adapter(1, 2);
    pc.gpu.adapters[0].info = {true, "Quemby GPU", {GpuNodeMetadata{"", 1}, GpuNodeMetadata{"", 6}}};
    pc.processes = {reading(100, 1, "varnoke.exe"), reading(300, 1, "game.exe"), reading(400, 1, "render.exe")};
    // Pids 300 and 400 have running times, and pid 300 alone has committed memory. Pid 100 has no
    // statistics, so of three opens only two handles stay live.
    for (const uint32_t pid : {300u, 400u}) {
        pc.gpu.times[{pid, 1, 0}] = 1000;
        pc.gpu.times[{pid, 1, 1}] = 0;
    }
    pc.gpu.committed[{300, 1, 0}] = 1 << 20;
    Collector c = fake_collector(pc);
    c.gpu_details_wanted = true;

    // The first pass opens every process and records the running times of the two that have
    // statistics; no share yet.
    const Snapshot first = take_snapshot(c);
    EXPECT_TRUE(first.gpu_valid);
    EXPECT_EQ(first.gpu_load, 0.0f);
    EXPECT_EQ(pc.gpu.opens, 3);
    EXPECT_EQ(pc.gpu.live_handles, 2);
    ASSERT_TRUE(member_of(first, 300));
    EXPECT_TRUE(member_of(first, 300)->gpu_known);
    EXPECT_EQ(member_of(first, 300)->gpu_share, 0.0f);

    // A second later: the shares, the lists and the load of the same pass, read after the
    // process list and before the windows.
    pc.now = 11;
    // Pid 300 grows by 4,000,000 and pid 400 by 3,000,000 over one second, shares of 0.4 and 0.3
    // at ten million units a second. Their sum, 0.7, is both the load and the first engine's busy
    // share.
    pc.gpu.times[{300, 1, 0}] = 4'001'000;
    pc.gpu.times[{400, 1, 0}] = 3'001'000;
    pc.events.clear();
    const Snapshot second = take_snapshot(c);
    // Within one pass, the GPU reads fall between the process list and the window walk.
    EXPECT_EQ(pc.events, (std::vector<std::string>{"process list", "GPU engine", "GPU engine", "GPU memory",
                                                   "GPU memory", "GPU memory", "GPU memory", "windows"}));
    EXPECT_FLOAT_EQ(member_of(second, 300)->gpu_share, 0.4f);
    EXPECT_FLOAT_EQ(second.gpu_load, 0.7f);
    ASSERT_TRUE(second.gpu_detail);
    ASSERT_EQ(second.gpu_detail->engines.size(), 2u);
    EXPECT_EQ(second.gpu_detail->engines[0].adapter, "Quemby GPU");
    EXPECT_EQ(second.gpu_detail->engines[0].engine, "3D");
    EXPECT_FLOAT_EQ(second.gpu_detail->engines[0].busy, 0.7f);
    ASSERT_EQ(second.gpu_detail->programs.size(), 2u);
    // The program list puts pid 300 first, with its 1 MiB of committed memory reported as
    // dedicated bytes.
    EXPECT_EQ(second.gpu_detail->programs[0].pid, 300u);
    EXPECT_EQ(second.gpu_detail->programs[0].dedicated_bytes, 1u << 20);

    // Not asked: no lists.
    c.gpu_details_wanted = false;
    pc.now = 12;
    EXPECT_FALSE(take_snapshot(c).gpu_detail);

    // Process 300 ends and pid 400 passes to a process that refuses to open: neither handle
    // outlives its entry.
    pc.processes.erase(pc.processes.begin() + 1);
    // A new start time on pid 400 marks a different process, and opening it is refused. The ended
    // pid 300 and the replaced pid 400 must both release their handles.
    pc.processes[1].start_time = 6000;
    pc.gpu.open_errors[400] = gpu_access_denied;
    pc.now = 13;
    const Snapshot last = take_snapshot(c);
    EXPECT_EQ(pc.gpu.live_handles, 0);
    EXPECT_EQ(last.gpu_refused, 1u);
    EXPECT_FALSE(member_of(last, 400)->gpu_known);
    // With no process measured, the load falls to zero.
    EXPECT_EQ(last.gpu_load, 0.0f);
}

// The real PC: the Linux tree's /proc, or Wine's process list.
TEST(Snapshot, LivePassesFindThisProgram) {
    // Uses the real readers. Two passes run so that rates have a baseline, and detail is asked for
    // this test's own process.
    Collector c = collector_new(load_card_library());
    c.details_wanted = true;
    c.details_pid = current_process_id();
    take_snapshot(c);
    const Snapshot s = take_snapshot(c);
    EXPECT_GT(s.process_count, 0u);
    EXPECT_GE(s.cpu_count, 1u);
    EXPECT_GT(s.mem_total, 0u);
    EXPECT_LE(s.mem_used, s.mem_total);
    EXPECT_GE(s.cpu_busy, 0.0f);
    EXPECT_LE(s.cpu_busy, 1.0f);
    // The test expects no GPU figures from the live readers.
    EXPECT_FALSE(s.gpu_valid);
    EXPECT_TRUE(member_of(s, current_process_id()));
    ASSERT_TRUE(s.process_detail);
    EXPECT_FALSE(s.process_detail->threads.empty());
    uint64_t members = 0;
    for (const AppGroup& line : s.apps) members += line.members.size();
    // The members of all groups add up to the process count.
    EXPECT_EQ(members, s.process_count);
}
