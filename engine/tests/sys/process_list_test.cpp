/*
 * Checks how the NT process-list parser reads the fixed-layout records Windows returns, using byte
 * buffers built in memory rather than read from the system. ListFixture lays out each
 * FixtureProcess as a process record, then its thread records, then its name. Each record is
 * chained to the next by a byte offset. Tests parse those bytes, often after changing a record in
 * place through record_at or cutting the span short, to see which fields survive, which read as
 * unknown, and where the walk stops. The list holds real addresses into its own storage for names,
 * so a copy of the bytes carries names that point outside it.
 */
#include "sys/process_list.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>

namespace {

struct FixtureThread {
    // The defaults match the `suspended` constant below, so a thread built with {} counts as
    // suspended.
    uint32_t state = 5;
    uint32_t wait_reason = 5;
    uint32_t tid = 0;
    int64_t kernel_time = 0;
    int64_t user_time = 0;
    uint32_t context_switches = 0;
};

struct FixtureProcess {
    uint32_t pid = 0;
    std::u16string name;  // empty: no name
    std::vector<FixtureThread> threads;
    // Zero means the thread count written is threads.size(); any other value is written as it
    // stands, even where fewer thread records follow.
    uint32_t claimed_threads = 0;  // NumberOfThreads when it should disagree with `threads`
    int64_t create_time = 0;
    int64_t kernel_time = 0;
    int64_t user_time = 0;
    int64_t read_bytes = 0;
    int64_t write_bytes = 0;
    int32_t base_priority = 8;
};

// An NT process list as Windows writes it: each record, its thread records, then its name.
class ListFixture {
public:
    // Two passes: the first fixes every record's start so each next_entry_offset can be written,
    // and the second fills the bytes.
    explicit ListFixture(std::vector<FixtureProcess> processes) {
        std::vector<size_t> starts;
        size_t size = 0;
        for (const auto& p : processes) {
            starts.push_back(size);
            // The name's UTF-16 bytes are rounded up to a multiple of 8, so "app.exe" (14 bytes)
            // takes (14 + 7) / 8 * 8 = 16 and the next record starts 8-aligned.
            size += sizeof(NtProcessRecord) + p.threads.size() * sizeof(NtThreadRecord) + (p.name.size() * 2 + 7) / 8 * 8;
        }
        // Storage is uint64_t words so the buffer start is 8-aligned for the record casts in
        // record_at.
        words_.assign(size / 8, 0);
        auto* bytes = reinterpret_cast<std::byte*>(words_.data());
        for (size_t i = 0; i < processes.size(); ++i) {
            const auto& p = processes[i];
            NtProcessRecord r{};
            // The last record gets offset 0, which ends the chain.
            r.next_entry_offset = i + 1 < processes.size() ? static_cast<uint32_t>(starts[i + 1] - starts[i]) : 0;
            r.number_of_threads = p.claimed_threads ? p.claimed_threads : static_cast<uint32_t>(p.threads.size());
            r.unique_process_id = p.pid;
            // Every process gets parent 4, which the field test reads back as parent_pid.
            r.inherited_from_unique_process_id = 4;
            r.create_time = p.create_time;
            r.kernel_time = p.kernel_time;
            r.user_time = p.user_time;
            r.read_transfer_count = p.read_bytes;
            r.write_transfer_count = p.write_bytes;
            r.base_priority = p.base_priority;
            r.handle_count = 42;
            r.session_id = 1;
            r.working_set_private_size = 1 << 20;
            // Thread records follow the process record directly; memcpy is used because `at` is a
            // byte offset.
            size_t at = starts[i] + sizeof r;
            for (const auto& t : p.threads) {
                NtThreadRecord tr{};
                tr.thread_state = t.state;
                tr.wait_reason = t.wait_reason;
                tr.client_process = p.pid;
                tr.client_thread = t.tid;
                tr.kernel_time = t.kernel_time;
                tr.user_time = t.user_time;
                tr.context_switches = t.context_switches;
                std::memcpy(bytes + at, &tr, sizeof tr);
                at += sizeof tr;
            }
            if (!p.name.empty()) {
                std::memcpy(bytes + at, p.name.data(), p.name.size() * 2);
                // Length is in bytes, not characters. No terminator is written, so maximum_length
                // equals length.
                r.image_name.length = static_cast<uint16_t>(p.name.size() * 2);
                r.image_name.maximum_length = r.image_name.length;
                // The buffer holds an absolute address inside words_, so the parser can reject a
                // name that does not lie inside the span it was given.
                r.image_name.buffer = reinterpret_cast<uintptr_t>(bytes + at);
            }
            // The process record is copied last because image_name is only filled after the
            // threads' bytes are placed.
            std::memcpy(bytes + starts[i], &r, sizeof r);
        }
    }

    std::span<const std::byte> bytes() const { return std::as_bytes(std::span(words_)); }
    // This writes straight into the bytes that bytes() spans. words_ is never resized after
    // construction, so spans taken earlier see the change.
    NtProcessRecord& record_at(size_t offset) { return *reinterpret_cast<NtProcessRecord*>(reinterpret_cast<std::byte*>(words_.data()) + offset); }

private:
    std::vector<uint64_t> words_;
};

// Without a threads argument, the process gets one default thread, which is suspended.
FixtureProcess process(uint32_t pid, std::u16string name, std::vector<FixtureThread> threads = {{}}) {
    FixtureProcess p;
    p.pid = pid;
    p.name = std::move(name);
    p.threads = std::move(threads);
    return p;
}

constexpr FixtureThread suspended{5, 5};
constexpr FixtureThread running{2, 0};
constexpr FixtureThread waiting{5, 6};

}  // namespace

TEST(ProcessList, ReadsTheFieldsOfEachRecordAndSkipsIdle) {
    FixtureProcess app = process(1234, u"app.exe");
    app.create_time = 133'000'000'000'000'000;
    app.kernel_time = 30;
    app.user_time = 12;
    app.read_bytes = 1000;
    app.write_bytes = 24;
    app.base_priority = 13;
    // Process 0 comes first so the parser's skipping of pid 0 is exercised.
    const ListFixture list({process(0, u""), process(4, u"System"), app});

    const ProcessList parsed = parse_process_list(list.bytes(), std::nullopt);
    ASSERT_EQ(parsed.processes.size(), 2u);
    EXPECT_EQ(parsed.processes[0].name, "System");
    const ProcessReading& p = parsed.processes[1];
    EXPECT_EQ(p.pid, 1234u);
    EXPECT_EQ(p.name, "app.exe");
    EXPECT_EQ(p.parent_pid, 4u);
    EXPECT_EQ(p.start_time, 133'000'000'000'000'000u);
    // 30 kernel + 12 user = 42.
    EXPECT_EQ(p.cpu_time, 42u);
    // 1000 read + 24 written = 1024.
    EXPECT_EQ(p.io_bytes, 1024u);
    EXPECT_EQ(p.write_bytes, 24u);
    EXPECT_EQ(p.private_bytes, 1u << 20);
    EXPECT_EQ(p.handles, 42u);
    EXPECT_EQ(p.session_id, 1u);
    EXPECT_EQ(p.threads, 1u);
    EXPECT_EQ(p.base_priority, 13);
    // No pid was asked for, so no detail is built.
    EXPECT_FALSE(parsed.detail);
}

TEST(ProcessList, NegativeTimesAndCountersReadAsZero) {
    FixtureProcess p = process(8, u"a.exe");
    p.create_time = -5;
    p.kernel_time = -1;
    p.user_time = 7;
    p.read_bytes = -100;
    const ListFixture list({p});
    const ProcessReading r = parse_process_list(list.bytes(), std::nullopt).processes.at(0);
    EXPECT_EQ(r.start_time, 0u);
    // The kernel time -1 counts as 0, leaving only the user time 7.
    EXPECT_EQ(r.cpu_time, 7u);
    EXPECT_EQ(r.io_bytes, 0u);
}

// A working set without a private part is a list that gives none (Wine's): the memory is not
// known. A process with no working set at all has none to give.
TEST(ProcessList, NoPrivateWorkingSetBesideAWorkingSetIsNotKnown) {
    struct Case {
        int64_t private_size;
        uint64_t working_set;
        bool known;
    };
    // The fixture never sets working_set_size, so each case writes both sizes over the record.
    const Case cases[] = {{1 << 20, 4 << 20, true}, {0, 4 << 20, false}, {0, 0, true}, {-1, 4 << 20, false}};
    for (const Case& c : cases) {
        ListFixture list({process(8, u"a.exe")});
        list.record_at(0).working_set_private_size = c.private_size;
        list.record_at(0).working_set_size = c.working_set;
        const ProcessReading r = parse_process_list(list.bytes(), std::nullopt).processes.at(0);
        EXPECT_EQ(r.memory_known, c.known) << c.private_size << " " << c.working_set;
    }
}

TEST(ProcessList, SuspendedOnlyWhenEveryThreadIsSuspended) {
    struct Case {
        const char* what;
        std::vector<FixtureThread> threads;
        bool suspended;
        bool known;
    };
    // Wine gives every thread the state 0 (just made) with no wait reason: nothing can be read.
    constexpr FixtureThread unread{0, 0};
    const Case cases[] = {
        {"one suspended thread", {suspended}, true, true},
        {"all suspended", {suspended, suspended, suspended}, true, true},
        {"one running among suspended", {suspended, running, suspended}, false, true},
        {"waiting for another reason", {suspended, waiting}, false, true},
        {"no threads", {}, false, true},
        {"every state unread", {unread, unread}, false, false},
        {"one thread read", {unread, running}, false, true},
    };
    for (const Case& c : cases) {
        // A second record after it, so the thread array's end is the next record's start.
        const ListFixture list({process(100, u"a.exe", c.threads), process(200, u"b.exe", {running})});
        const ProcessReading read = parse_process_list(list.bytes(), std::nullopt).processes.at(0);
        EXPECT_EQ(read.suspended, c.suspended) << c.what;
        EXPECT_EQ(read.suspended_known, c.known) << c.what;
    }
}

TEST(ProcessList, ThreadsThatDoNotFitTheRecordCountAsNotSuspended) {
    // Claims three thread records where only one lies before the next record.
    FixtureProcess claims = process(100, u"", {suspended});
    claims.claimed_threads = 3;
    const ListFixture list({claims, process(200, u"b.exe", {suspended})});
    // Asking for pid 100 shows the detail gets no threads from a thread array that does not fit.
    const ProcessList parsed = parse_process_list(list.bytes(), 100);
    ASSERT_EQ(parsed.processes.size(), 2u);
    EXPECT_FALSE(parsed.processes[0].suspended);
    EXPECT_FALSE(parsed.processes[0].suspended_known);
    EXPECT_TRUE(parsed.processes[1].suspended);
    ASSERT_TRUE(parsed.detail);
    EXPECT_TRUE(parsed.detail->threads.empty());
}

TEST(ProcessList, NameIsAbsentUnlessItLiesInsideTheData) {
    ListFixture list({process(1234, u"app.exe"), process(1235, u"other.exe")});
    const auto bytes = list.bytes();
    // The second record starts after the first record, its one default thread, and 16 name bytes.
    const size_t second = sizeof(NtProcessRecord) + sizeof(NtThreadRecord) + 16;  // "app.exe" padded to 16 bytes

    EXPECT_EQ(parse_process_list(bytes, std::nullopt).processes.at(1).name, "other.exe");

    NtProcessRecord& r = list.record_at(second);
    const NtUnicodeString good = r.image_name;
    r.image_name.length = 0;
    // Each change below edits the same storage `bytes` spans, and `good` restores the record
    // between cases.
    EXPECT_FALSE(parse_process_list(bytes, std::nullopt).processes.at(1).name);
    r.image_name = good;
    r.image_name.buffer = 0;
    EXPECT_FALSE(parse_process_list(bytes, std::nullopt).processes.at(1).name);
    r.image_name = good;
    r.image_name.length = 200;  // runs past the end of the data
    EXPECT_FALSE(parse_process_list(bytes, std::nullopt).processes.at(1).name);
    r.image_name = good;
    // An address 64 bytes before the span's start must be refused even though the length fits.
    r.image_name.buffer = reinterpret_cast<uintptr_t>(bytes.data()) - 64;  // before it
    EXPECT_FALSE(parse_process_list(bytes, std::nullopt).processes.at(1).name);
    r.image_name = good;
    // The same name is outside the part of the buffer that was written.
    EXPECT_FALSE(parse_process_list(bytes.first(bytes.size() - 8), std::nullopt).processes.at(1).name);
}

TEST(ProcessList, WalkStopsAtTheEndOfTheUsableData) {
    ListFixture list({process(10, u"a.exe"), process(20, u"b.exe"), process(30, u"c.exe")});
    const auto bytes = list.bytes();
    EXPECT_EQ(parse_process_list(bytes, std::nullopt).processes.size(), 3u);
    // The third record's header would end beyond the usable length.
    const size_t record = sizeof(NtProcessRecord) + sizeof(NtThreadRecord) + 16;
    // With 255 bytes past the second record, the third header does not fit, so the test relies on
    // a process record being larger than 255 bytes.
    EXPECT_EQ(parse_process_list(bytes.first(2 * record + 255), std::nullopt).processes.size(), 2u);
    EXPECT_EQ(parse_process_list(bytes.first(255), std::nullopt).processes.size(), 0u);
    // An offset pointing past the data ends the walk after that record.
    list.record_at(0).next_entry_offset = 1'000'000;
    // One record is kept because its own header fits; only the jump from it fails.
    EXPECT_EQ(parse_process_list(bytes, std::nullopt).processes.size(), 1u);
}

TEST(ProcessList, EveryCutOfTheListIsReadWithinItsBounds) {
    // Each cut is copied into a buffer of exactly that size, so a read past it leaves the
    // allocation (and a sanitizer build reports it). The names then lie outside the copy.
    const std::vector<FixtureProcess> processes = {process(10, u"a.exe", {suspended, suspended}),
                                                   process(20, u"b.exe", {suspended}),
                                                   process(30, u"c.exe", {suspended, suspended, suspended})};
    const ListFixture list(processes);
    const auto all = list.bytes();
    std::vector<size_t> starts, threads_ends;
    for (size_t at = 0, i = 0; i < processes.size(); ++i) {
        starts.push_back(at);
        threads_ends.push_back(at + sizeof(NtProcessRecord) + processes[i].threads.size() * sizeof(NtThreadRecord));
        uint32_t next = 0;
        // The offset is copied out with memcpy because the data is raw bytes.
        std::memcpy(&next, all.data() + at + offsetof(NtProcessRecord, next_entry_offset), sizeof next);
        at += next;
    }
    for (size_t cut = 0; cut <= all.size(); ++cut) {
        // A fresh allocation of exactly `cut` bytes, even zero, means any read past the cut lands
        // outside it.
        const auto copy = std::make_unique<std::byte[]>(cut);
        if (cut > 0) std::memcpy(copy.get(), all.data(), cut);
        const ProcessList parsed = parse_process_list(std::span<const std::byte>(copy.get(), cut), 30);
        size_t whole = 0;
        while (whole < starts.size() && starts[whole] + sizeof(NtProcessRecord) <= cut) ++whole;
        ASSERT_EQ(parsed.processes.size(), whole) << cut;
        for (size_t i = 0; i < whole; ++i) {
            EXPECT_EQ(parsed.processes[i].pid, processes[i].pid) << cut;
            // Name addresses point into the list's own words, never into the copy, so no cut
            // yields a name.
            EXPECT_FALSE(parsed.processes[i].name) << cut;
            EXPECT_EQ(parsed.processes[i].suspended, threads_ends[i] <= cut) << cut << " " << i;
        }
        if (whole == 3) {
            // Only pid 30 is asked for, and its three threads are copied only when the whole array
            // lies within the cut.
            EXPECT_EQ(parsed.detail->threads.size(), threads_ends[2] <= cut ? 3u : 0u) << cut;
        }
    }
}

TEST(ProcessList, ThreadCountBeyondTheDataCountsAsNoThreads) {
    FixtureProcess last = process(30, u"c.exe", {suspended});
    // The last record claims far more thread records than the data holds, so a count-times-size
    // sum must not wrap into a small, fitting length.
    last.claimed_threads = 0xFFFFFFFF;
    const ListFixture list({process(20, u"b.exe", {suspended}), last});
    const ProcessList parsed = parse_process_list(list.bytes(), 30);
    ASSERT_EQ(parsed.processes.size(), 2u);
    EXPECT_TRUE(parsed.processes[0].suspended);
    EXPECT_FALSE(parsed.processes[1].suspended);
    // The claimed count is still reported as read, even though no threads are taken from it.
    EXPECT_EQ(parsed.processes[1].threads, 0xFFFFFFFFu);
    // The name lies inside the data, so it is read even though the thread array is refused.
    EXPECT_EQ(parsed.processes[1].name, "c.exe");
    ASSERT_TRUE(parsed.detail);
    EXPECT_TRUE(parsed.detail->threads.empty());
}

TEST(ProcessList, DetailCopiesTheThreadsOfTheAskedForProcessOnly) {
    // Fields in order are state, wait reason, tid, kernel time, user time, and context switches.
    FixtureProcess p = process(77, u"busy.exe", {{2, 0, 700, 10, 20, 5}, {5, 6, 701, 0, 1, 9}});
    p.create_time = 5000;
    const ListFixture list({process(76, u"a.exe"), p, process(78, u"b.exe")});

    // No record has pid 99, so there is no detail.
    EXPECT_FALSE(parse_process_list(list.bytes(), 99).detail);
    const ProcessList parsed = parse_process_list(list.bytes(), 77);
    ASSERT_TRUE(parsed.detail);
    const ProcessDetail& d = *parsed.detail;
    EXPECT_EQ(d.pid, 77u);
    EXPECT_EQ(d.start_time, 5000u);
    EXPECT_EQ(d.thread_count, 2u);
    EXPECT_EQ(d.handle_count, 42u);
    ASSERT_EQ(d.threads.size(), 2u);
    EXPECT_EQ(d.threads[0].tid, 700u);
    EXPECT_EQ(d.threads[0].state, 2u);
    EXPECT_EQ(d.threads[0].kernel_time, 10u);
    EXPECT_EQ(d.threads[0].user_time, 20u);
    EXPECT_EQ(d.threads[0].context_switches, 5u);
    EXPECT_EQ(d.threads[1].tid, 701u);
    EXPECT_EQ(d.threads[1].wait_reason, 6u);
    EXPECT_EQ(d.threads[1].cpu_share, 0.0f);
}

TEST(ProcessList, BufferGrowsPastTheReturnedLengthInWholeWords) {
    struct Case {
        size_t current, returned, grown;
    };
    // The expected values fit max(current, returned rounded up to a multiple of 8) + 0x20000. For
    // example, 600'001 rounds up to 600'008, then adds 0x20000.
    const Case cases[] = {
        {512 * 1024, 600'000, 600'000 + 0x20000},
        {512 * 1024, 600'001, 600'008 + 0x20000},
        {512 * 1024, 0, 512 * 1024 + 0x20000},      // no length returned: still grows
        {800'000, 700'000, 800'000 + 0x20000},      // never shrinks
    };
    for (const Case& c : cases) {
        EXPECT_EQ(grown_process_buffer_bytes(c.current, c.returned), c.grown) << c.current << " " << c.returned;
    }
}
