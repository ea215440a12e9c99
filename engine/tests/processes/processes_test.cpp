/*
 * These tests cover the process-list layer: pass timing, counter and share arithmetic, priority
 * classes, command-line cutting, and update_process_cache. update_process_cache turns each pass's
 * list of readings into cached entries. It opens a process only when its entry is created and
 * reads version strings through a VersionCache shared across passes. FakeFacts answers the two
 * FactsSource callbacks from maps a test fills and counts every call, so tests can check how often
 * the cache opens processes and reads files. The last tests drive track_process_detail with one
 * ThreadTrack across passes to check per-thread rates and their order.
 */
#include "processes/processes.h"

#include <gtest/gtest.h>

#include <map>

namespace {

const CardLibrary no_cards;

// Facts read through counters, from tables that a test fills.
struct FakeFacts {
    std::map<uint32_t, OpenedFacts> opened;  // by pid; a pid missing here cannot be opened
    std::map<std::string, VersionStrings> versions;
    // Counts every open_process call, including calls for pids not in the table.
    int opens = 0;
    // Keyed by the exact path string passed in, so a count per key shows how many reads reached
    // each spelling.
    std::map<std::string, int> version_reads;

    FactsSource source() {
        FactsSource s;
        // The second argument is ignored. An unknown pid yields a default OpenedFacts, which the
        // tests treat as unopenable: no path, no command line, not critical.
        s.open_process = [this](uint32_t pid, uint64_t) {
            ++opens;
            const auto found = opened.find(pid);
            return found == opened.end() ? OpenedFacts{} : found->second;
        };
        s.version_strings = [this](const std::string& path) {
            ++version_reads[path];
            const auto found = versions.find(path);
            return found == versions.end() ? VersionStrings{} : found->second;
        };
        return s;
    }
};

// One thread and base priority 8, which falls in the Normal class per the case table below.
// Counters keep their defaults.
ProcessReading reading(uint32_t pid, const char* name, uint64_t start_time = 1000) {
    ProcessReading r;
    r.pid = pid;
    r.name = name;
    r.start_time = start_time;
    r.threads = 1;
    r.base_priority = 8;
    return r;
}

// Times are laid out as if the previous read was at 100.0 and this one at 100.0 + elapsed. Pass 1
// gets no previous time, so it never has a valid elapsed.
PassTiming timing(uint64_t pass, double elapsed, uint32_t cpu_count = 1) {
    return pass_timing(pass, pass == 1 ? std::nullopt : std::optional(100.0), 100.0 + elapsed, cpu_count);
}

}  // namespace

TEST(Processes, PassTimingGivesRatesOnlyAfterMoreThanAMillisecond) {
    struct Case {
        std::optional<double> previous;
        double now;
        bool valid;
        double elapsed;
    };
    // A rate needs strictly more than 0.001 s: exactly 0.001 is still invalid. A clock read
    // earlier gives 0 rather than a negative elapsed. A short gap keeps its elapsed but stays
    // invalid.
    const Case cases[] = {
        {std::nullopt, 5.0, false, 0.0},  // first pass
        {5.0, 4.0, false, 0.0},           // clock read earlier
        {5.0, 5.0005, false, 0.0005},
        {0.0, 0.001, false, 0.001},
        {5.0, 6.0, true, 1.0},
    };
    for (const Case& c : cases) {
        const PassTiming t = pass_timing(3, c.previous, c.now, 4);
        EXPECT_EQ(t.elapsed_valid, c.valid) << c.now;
        EXPECT_NEAR(t.elapsed, c.elapsed, 1e-9) << c.now;
    }
    // A cpu_count of 0 becomes 1, so shares never divide by zero.
    EXPECT_EQ(pass_timing(1, std::nullopt, 0, 0).cpu_count, 1u);
}

TEST(Processes, ShareAndRateArithmetic) {
    // Saturates at 0 instead of wrapping the unsigned result.
    EXPECT_EQ(counter_delta(10, 4), 6u);
    EXPECT_EQ(counter_delta(4, 10), 0u);  // a reset counter
    // 10,000,000 units in 1 s across 2 processors gives 0.5, so one processor-second is 10,000,000
    // units.
    EXPECT_FLOAT_EQ(processor_share(10'000'000, 1.0, 2), 0.5f);
    // 9 processor-seconds over 1 s on 4 processors is 2.25, held to 1.
    EXPECT_FLOAT_EQ(processor_share(90'000'000, 1.0, 4), 1.0f);  // clamped
    EXPECT_FLOAT_EQ(processor_share(5, 0.0, 4), 0.0f);
    EXPECT_DOUBLE_EQ(per_second(3000, 1.5), 2000.0);
}

TEST(Processes, BasePriorityGivesItsClass) {
    struct Case {
        int32_t base;
        PriorityClass expected;
    };
    // Bands: 0–4 Idle, 5–6 BelowNormal, 7–8 Normal, 9–10 AboveNormal, 11–15 High, 16 and up
    // Realtime.
    const Case cases[] = {
        {0, PriorityClass::Idle},         {4, PriorityClass::Idle},    {5, PriorityClass::BelowNormal},
        {6, PriorityClass::BelowNormal},  {7, PriorityClass::Normal},  {8, PriorityClass::Normal},
        {9, PriorityClass::AboveNormal},  {10, PriorityClass::AboveNormal}, {11, PriorityClass::High},
        {13, PriorityClass::High},        {15, PriorityClass::High},   {16, PriorityClass::Realtime},
        {24, PriorityClass::Realtime},
    };
    for (const Case& c : cases) EXPECT_EQ(priority_class_from_base(c.base), c.expected) << c.base;
}

TEST(Processes, CommandLineIsCutOnACharacterBoundary) {
    const std::string euro = "\xE2\x82\xAC";        // 3 bytes
    const std::string emoji = "\xF0\x9F\x98\x80";   // 4 bytes
    struct Case {
        std::string text;
        size_t kept;
    };
    // The first case shows command_line_limit is 8192 bytes. In case two the euro sign takes bytes
    // 8191–8193, so keeping 8192 would split it and the cut backs off to 8191. In the next case it
    // takes 8190–8192, giving 8190. At 8189–8191 it fits exactly, so all 8192 are kept.
    const Case cases[] = {
        {std::string(10'000, 'a'), 8192},
        {std::string(8191, 'a') + euro + std::string(1806, 'b'), 8191},  // byte 8192 inside the euro sign
        {std::string(8190, 'a') + euro + std::string(1807, 'b'), 8190},
        {std::string(8189, 'a') + euro + std::string(1808, 'b'), 8192},  // ends exactly at the limit
        {std::string(8190, 'a') + emoji + std::string(1806, 'b'), 8190},
        {std::string(8192, 'a'), 8192},
    };
    for (const Case& c : cases) {
        const std::string cut = cut_at_char_boundary(c.text, command_line_limit);
        EXPECT_EQ(cut.size(), c.kept) << c.text.size();
        EXPECT_EQ(cut, c.text.substr(0, c.kept));
    }

    // And through the cache, for a new process.
    FakeFacts facts;
    // The euro-split case, so the stored command line must stop at 8191 bytes.
    facts.opened[50].command_line = cases[1].text;
    ProcessCache cache;
    VersionCache versions;
    update_process_cache(cache, versions, {reading(50, "app.exe")}, timing(1, 0), facts.source(), no_cards);
    EXPECT_EQ(cache.at(50).facts->command_line->size(), 8191u);
}

TEST(Processes, NewProcessGetsItsFactsOnceAndFiguresFromTheList) {
    FakeFacts facts;
    // Fields in order are image path, command line, and critical.
    facts.opened[1234] = {"C:\\Apps\\Viewer.exe", "viewer.exe --open x", true};
    facts.versions["C:\\Apps\\Viewer.exe"] = {"Photo viewer", "Quemby Lab"};
    ProcessReading r = reading(1234, "Viewer.exe");
    r.parent_pid = 900;
    r.private_bytes = 5000;
    r.handles = 77;
    r.session_id = 2;
    r.base_priority = 13;
    ProcessCache cache;
    VersionCache versions;
    update_process_cache(cache, versions, {r}, timing(1, 0), facts.source(), no_cards);

    const ProcessEntry& e = cache.at(1234);
    EXPECT_EQ(e.facts->name, "Viewer.exe");
    EXPECT_EQ(e.facts->image_path, "C:\\Apps\\Viewer.exe");
    EXPECT_EQ(e.facts->command_line, "viewer.exe --open x");
    EXPECT_EQ(e.facts->description, "Photo viewer");
    EXPECT_EQ(e.facts->company, "Quemby Lab");
    EXPECT_TRUE(e.facts->critical);
    EXPECT_EQ(e.parent_pid, 900u);
    EXPECT_EQ(e.private_bytes, 5000u);
    EXPECT_EQ(e.handles, 77u);
    EXPECT_EQ(e.session_id, 2u);
    EXPECT_EQ(e.priority_class, PriorityClass::High);
    // First pass: no previous counters, so no share yet.
    EXPECT_EQ(e.cpu_share, 0.0f);
    // Without cards, the label's name is the description and its text is built from the company.
    EXPECT_EQ(e.label, (ProcessLabel{"Photo viewer", "Made by Quemby Lab."}));

    // The sample points at the entry's own label and shares its facts pointer, so it depends on
    // the entry staying in the cache.
    const ProcessSample s = process_sample(e);
    EXPECT_EQ(s.label, &e.label);
    EXPECT_EQ(s.name, "Viewer.exe");
    EXPECT_EQ(s.description, "Photo viewer");
    EXPECT_EQ(s.pid, 1234u);
    EXPECT_EQ(s.parent_pid, 900u);
    EXPECT_TRUE(s.critical);
    EXPECT_EQ(s.facts, e.facts);
}

TEST(Processes, NewProcessIsNamedOnceWithTheCardLibrary) {
    FakeFacts facts;
    facts.opened[10].command_line = "\"C:\\Apps\\chrome.exe\" --type=gpu-process";
    facts.opened[11].command_line = "chrome.exe";
    facts.opened[12].command_line = "node.exe --inspect C:\\work\\serve.js";
    // Assumes the library loads; the dereference would fail otherwise.
    const CardLibrary cards = *load_card_library();
    ProcessCache cache;
    VersionCache versions;
    const std::vector<ProcessReading> listed = {reading(10, "chrome.exe"), reading(11, "chrome.exe"),
                                                reading(12, "node.exe")};
    update_process_cache(cache, versions, listed, timing(1, 0), facts.source(), cards);
    // Processes with the same image name get different labels from their command lines.
    EXPECT_EQ(cache.at(10).label, (ProcessLabel{"Graphics", "Draws this app's windows."}));
    EXPECT_EQ(cache.at(11).label.name, find_card(cards, "chrome.exe")->name);
    EXPECT_EQ(cache.at(12).label, (ProcessLabel{"serve.js", "Run by Node.js."}));

    // A later pass keeps the label it was given, even with another library.
    update_process_cache(cache, versions, listed, timing(2, 1), facts.source(), no_cards);
    EXPECT_EQ(cache.at(11).label.name, find_card(cards, "chrome.exe")->name);
}

TEST(Processes, UnopenableOrNamelessProcessIsStillListed) {
    FakeFacts facts;  // nothing opens
    ProcessReading nameless = reading(1234, "");
    nameless.name.reset();
    ProcessCache cache;
    VersionCache versions;
    update_process_cache(cache, versions, {nameless, reading(600, "protected.exe")}, timing(1, 0), facts.source(), no_cards);

    // A missing name becomes "Process " plus the pid.
    EXPECT_EQ(cache.at(1234).facts->name, "Process 1234");
    const ProcessFacts& p = *cache.at(600).facts;
    EXPECT_EQ(p.name, "protected.exe");
    EXPECT_FALSE(p.image_path);
    EXPECT_FALSE(p.command_line);
    EXPECT_FALSE(p.description);
    EXPECT_FALSE(p.critical);
    // With no image path there is no file whose version strings could be read.
    EXPECT_TRUE(facts.version_reads.empty());
}

TEST(Processes, RatesFollowTheConventions) {
    FakeFacts facts;
    ProcessCache cache;
    VersionCache versions;
    const FactsSource source = facts.source();
    ProcessReading r = reading(10, "busy.exe");
    // Reuses r so only the counters differ between passes. The returned pointer is taken anew
    // after each update.
    auto pass = [&](uint64_t n, double elapsed, uint64_t cpu_time, uint64_t io, uint64_t written) {
        r.cpu_time = cpu_time;
        r.io_bytes = io;
        r.write_bytes = written;
        update_process_cache(cache, versions, {r}, timing(n, elapsed, 2), source, no_cards);
        return &cache.at(10);
    };

    const ProcessEntry* e = pass(1, 0, 5'000'000, 100, 10);  // first pass: no rate yet
    EXPECT_EQ(e->cpu_share, 0.0f);
    EXPECT_EQ(e->io_bytes_per_sec, 0.0);

    // Processor time rose by 2,500,000 units (0.25 s); over 0.5 s on 2 processors that is 0.25. IO
    // rose 1000 bytes in 0.5 s, giving 2000/s. Writes rose 500, giving 1000/s.
    e = pass(2, 0.5, 7'500'000, 1100, 510);  // 0.25 s of processor over 0.5 s on 2 processors
    EXPECT_FLOAT_EQ(e->cpu_share, 0.25f);
    EXPECT_DOUBLE_EQ(e->io_bytes_per_sec, 2000.0);
    EXPECT_DOUBLE_EQ(e->write_bytes_per_sec, 1000.0);

    // Pass 4's deltas are measured from these stored counters, not from pass 2's.
    e = pass(3, 0.0005, 9'000'000, 5000, 600);  // within a millisecond: figures kept, counters stored
    EXPECT_FLOAT_EQ(e->cpu_share, 0.25f);
    EXPECT_DOUBLE_EQ(e->io_bytes_per_sec, 2000.0);
    EXPECT_EQ(e->cpu_time, 9'000'000u);

    // 1,000 is below the stored 9,000,000, so the delta saturates to 0.
    e = pass(4, 1.0, 1'000, 10, 5);  // counters went backwards: 0, never negative
    EXPECT_EQ(e->cpu_share, 0.0f);
    EXPECT_EQ(e->io_bytes_per_sec, 0.0);
    EXPECT_EQ(e->write_bytes_per_sec, 0.0);

    // A delta of 50,000,000 is 5 s in 1 s on 2 processors, or 2.5, held to 1.
    e = pass(5, 1.0, 1'000 + 50'000'000, 10, 5);  // more than the PC has: clamped
    EXPECT_FLOAT_EQ(e->cpu_share, 1.0f);
    // The same pid and start time keep their entry, so only the first pass opened the process.
    EXPECT_EQ(facts.opens, 1);

    // A pass that could not read the byte counters gives no byte rate, nor does the next, whose
    // counters would otherwise count the process's whole life as one pass's.
    r.io_known = false;
    // Byte counters are passed as 0 here, and no rate is given for this pass.
    e = pass(6, 1.0, 1'000 + 51'000'000, 0, 0);
    EXPECT_EQ(e->io_bytes_per_sec, 0.0);
    r.io_known = true;
    // Measured against pass 6's zeros, these counters would give billions per second.
    e = pass(7, 1.0, 1'000 + 52'000'000, 8'000'000'000, 4'000'000'000);
    EXPECT_EQ(e->io_bytes_per_sec, 0.0);
    EXPECT_EQ(e->write_bytes_per_sec, 0.0);
    // Deltas of 1000 and 500 over 1 s.
    e = pass(8, 1.0, 1'000 + 53'000'000, 8'000'001'000, 4'000'000'500);
    EXPECT_DOUBLE_EQ(e->io_bytes_per_sec, 1000.0);
    EXPECT_DOUBLE_EQ(e->write_bytes_per_sec, 500.0);
}

// The same pid with a later start time is treated as a new process.
TEST(Processes, ReusedPidReplacesTheEntry) {
    FakeFacts facts;
    facts.opened[1234].image_path = "C:\\old.exe";
    ProcessCache cache;
    VersionCache versions;
    const FactsSource source = facts.source();
    ProcessReading old_one = reading(1234, "old.exe", 1000);
    old_one.cpu_time = 1'000;
    update_process_cache(cache, versions, {old_one}, timing(1, 0), source, no_cards);
    // Holds a shared pointer to the old facts across the replacement.
    const auto old_facts = cache.at(1234).facts;

    // Changed after source() was taken; the lambda reads the table through this.
    facts.opened[1234].image_path = "C:\\new.exe";
    ProcessReading new_one = reading(1234, "new.exe", 2000);
    new_one.cpu_time = 90'000'000;
    update_process_cache(cache, versions, {new_one}, timing(2, 1.0), source, no_cards);

    const ProcessEntry& e = cache.at(1234);
    EXPECT_EQ(e.start_time, 2000u);
    EXPECT_EQ(e.facts->name, "new.exe");
    EXPECT_EQ(e.facts->image_path, "C:\\new.exe");
    // The jump from 1,000 to 90,000,000 is not turned into a rate.
    EXPECT_EQ(e.cpu_share, 0.0f);  // not a rate against the old process's counters
    EXPECT_EQ(old_facts->name, "old.exe");  // whoever kept the old facts still has them
    EXPECT_EQ(facts.opens, 2);
}

TEST(Processes, EndedProcessesLeaveTheCache) {
    FakeFacts facts;
    ProcessCache cache;
    VersionCache versions;
    const FactsSource source = facts.source();
    update_process_cache(cache, versions, {reading(1, "a.exe"), reading(2, "b.exe")}, timing(1, 0), source, no_cards);
    update_process_cache(cache, versions, {reading(2, "b.exe")}, timing(2, 1), source, no_cards);
    EXPECT_FALSE(cache.contains(1));
    EXPECT_TRUE(cache.contains(2));
    // An empty list is applied like any other pass: every entry is dropped.
    update_process_cache(cache, versions, {}, timing(3, 1), source, no_cards);  // a failed read: nothing listed
    EXPECT_TRUE(cache.empty());
}

TEST(Processes, OnlyANewServiceHostAsksForTheServices) {
    FakeFacts facts;
    ProcessCache cache;
    VersionCache versions;
    const FactsSource source = facts.source();
    // The flag is set only on the pass that adds that process's entry. Name matching ignores case,
    // and an entry already known on pass 3 does not set it again.
    EXPECT_FALSE(update_process_cache(cache, versions, {reading(1, "app.exe")}, timing(1, 0), source, no_cards).service_host_started);
    EXPECT_TRUE(update_process_cache(cache, versions, {reading(1, "app.exe"), reading(2, "SvcHost.EXE")}, timing(2, 1), source, no_cards)
                    .service_host_started);
    EXPECT_FALSE(update_process_cache(cache, versions, {reading(1, "app.exe"), reading(2, "SvcHost.EXE")}, timing(3, 1), source, no_cards)
                     .service_host_started);
}

TEST(Processes, VersionStringsAreReadOncePerFile) {
    FakeFacts facts;
    facts.opened[1].image_path = "C:\\Apps\\Tool.exe";
    // Paths are matched without regard to case, so this pid reuses the cached strings.
    facts.opened[2].image_path = "c:\\apps\\TOOL.EXE";  // the same file
    facts.opened[3].image_path = "C:\\Apps\\plain.exe";  // no version resource
    // An empty result is cached too, so this file is not read a second time.
    facts.opened[4].image_path = "C:\\Apps\\plain.exe";
    facts.versions["C:\\Apps\\Tool.exe"] = {"Tool", "Quemby Lab"};
    ProcessCache cache;
    VersionCache versions;
    update_process_cache(cache, versions,
                         {reading(1, "Tool.exe"), reading(2, "TOOL.EXE"), reading(3, "plain.exe"), reading(4, "plain.exe")},
                         timing(1, 0), facts.source(), no_cards);

    EXPECT_EQ(facts.version_reads.size(), 2u);
    EXPECT_EQ(facts.version_reads["C:\\Apps\\Tool.exe"], 1);
    EXPECT_EQ(facts.version_reads["C:\\Apps\\plain.exe"], 1);
    EXPECT_EQ(cache.at(2).facts->description, "Tool");
    EXPECT_FALSE(cache.at(4).facts->description);
}

TEST(Processes, KnownProcessesNeverHaveTheirFactsReadAgain) {
    FakeFacts facts;
    // pid % 40 gives 40 distinct image paths across pids 100–419.
    for (uint32_t pid = 100; pid < 420; ++pid) facts.opened[pid].image_path = "C:\\p\\" + std::to_string(pid % 40) + ".exe";
    ProcessCache cache;
    VersionCache versions;
    const FactsSource source = facts.source();

    std::vector<ProcessReading> first;
    for (uint32_t pid = 100; pid < 400; ++pid) first.push_back(reading(pid, "p.exe"));
    update_process_cache(cache, versions, first, timing(1, 0), source, no_cards);
    // 300 new processes, one open each.
    EXPECT_EQ(facts.opens, 300);

    // Ten processes ended, twenty started.
    std::vector<ProcessReading> second(first.begin() + 10, first.end());
    for (uint32_t pid = 400; pid < 420; ++pid) second.push_back(reading(pid, "p.exe"));
    // 290 survivors plus 20 new make 310 entries and 20 more opens. Pids 400–419 map to paths
    // already cached, so the path count stays at 40.
    update_process_cache(cache, versions, second, timing(2, 1), source, no_cards);
    EXPECT_EQ(facts.opens, 320);
    EXPECT_EQ(cache.size(), 310u);
    EXPECT_EQ(facts.version_reads.size(), 40u);
    for (const auto& [path, reads] : facts.version_reads) EXPECT_EQ(reads, 1) << path;
}

TEST(Processes, LabelSampleCarriesOnlyTheFacts) {
    auto facts = std::make_shared<ProcessFacts>();
    facts->name = "tool.exe";
    facts->command_line = "tool.exe -q";
    facts->critical = true;
    // Only the facts and pid are set; the figures keep their defaults, including the Normal
    // priority class.
    const ProcessSample s = label_sample(facts, 88);
    EXPECT_EQ(s.name, "tool.exe");
    EXPECT_EQ(s.command_line, "tool.exe -q");
    EXPECT_FALSE(s.image_path);
    EXPECT_EQ(s.pid, 88u);
    EXPECT_TRUE(s.critical);
    EXPECT_EQ(s.cpu_share, 0.0f);
    EXPECT_EQ(s.threads, 0u);
    EXPECT_EQ(s.priority_class, PriorityClass::Normal);
}

namespace {

ProcessDetail detail(uint32_t pid, uint64_t start_time, std::vector<ThreadRow> threads) {
    ProcessDetail d;
    d.pid = pid;
    d.start_time = start_time;
    d.threads = std::move(threads);
    return d;
}

// All processor time goes into user_time, so these tests show user time counts toward a thread's
// share.
ThreadRow thread(uint32_t tid, uint64_t cpu_time, uint32_t switches = 0) {
    ThreadRow t;
    t.tid = tid;
    t.user_time = cpu_time;
    t.context_switches = switches;
    return t;
}

std::vector<uint32_t> tids(const ProcessDetail& d) {
    std::vector<uint32_t> out;
    for (const ThreadRow& t : d.threads) out.push_back(t.tid);
    return out;
}

}  // namespace

TEST(Processes, ThreadRatesAgainstTheTrackedThreads) {
    ThreadTrack track;
    // The first call starts tracking with no rates.
    const auto first = track_process_detail(track, detail(7, 50, {thread(1, 0, 10), thread(2, 0, 0)}), timing(1, 0));
    ASSERT_TRUE(first);
    EXPECT_EQ(first->threads.at(0).cpu_share, 0.0f);
    EXPECT_TRUE(track.valid);

    // One second later on 4 processors: thread 1 used half a processor; thread 3 is new.
    const auto d = track_process_detail(track, detail(7, 50, {thread(1, 5'000'000, 110), thread(3, 9'000'000, 5)}),
                                        timing(2, 1.0, 4));
    // Thread 1 used 0.5 s in 1 s on 4 processors, a share of 0.125. Its switches rose from 10 to
    // 110, giving 100/s. Thread 3 has no earlier row, so its share is 0.
    ASSERT_TRUE(d);
    ASSERT_EQ(d->threads.size(), 2u);
    EXPECT_EQ(d->threads[0].tid, 1u);
    EXPECT_FLOAT_EQ(d->threads[0].cpu_share, 0.125f);
    EXPECT_DOUBLE_EQ(d->threads[0].switches_per_sec, 100.0);
    EXPECT_EQ(d->threads[1].tid, 3u);
    EXPECT_EQ(d->threads[1].cpu_share, 0.0f);
    EXPECT_EQ(track.threads.size(), 2u);  // thread 2 ended: forgotten
    EXPECT_FALSE(track.threads.contains(2));

    // The same pid with another start time is another process: no rates from the old threads.
    const auto other = track_process_detail(track, detail(7, 60, {thread(1, 9'000'000, 500)}), timing(3, 1.0, 4));
    // The change of start time resets the track; it now holds 60.
    EXPECT_EQ(other->threads.at(0).cpu_share, 0.0f);
    EXPECT_EQ(track.start_time, 60u);

    // Detail no longer asked for: tracking stops.
    EXPECT_FALSE(track_process_detail(track, std::nullopt, timing(4, 1.0, 4)));
    EXPECT_FALSE(track.valid);
    EXPECT_TRUE(track.threads.empty());
}

TEST(Processes, ThreadRowsComeOrderedByShareThenId) {
    // Thread shares at three levels by tid % 3; the order must not depend on how many rows
    // there are.
    for (uint32_t count : {20u, 30u}) {
        std::vector<ThreadRow> before, after;
        // Tids are added in descending order, so the expected order must come from the sort, not
        // from input order.
        for (uint32_t tid = count; tid >= 1; --tid) {
            before.push_back(thread(tid, 0));
            // On 1 processor over 1 s, tid % 3 gives shares 0, 0.1 and 0.2. Rows sort by share
            // descending, then by tid ascending.
            after.push_back(thread(tid, 1'000'000ull * (tid % 3)));
        }
        ThreadTrack track;
        track_process_detail(track, detail(9, 1, before), timing(1, 0));
        const auto d = track_process_detail(track, detail(9, 1, after), timing(2, 1.0));
        std::vector<uint32_t> expected;
        for (uint32_t level : {2u, 1u, 0u}) {
            for (uint32_t tid = 1; tid <= count; ++tid) {
                if (tid % 3 == level) expected.push_back(tid);
            }
        }
        EXPECT_EQ(tids(*d), expected) << count;
    }
}
