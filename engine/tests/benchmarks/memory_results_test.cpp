/*
 * Tests the memory benchmark's result file. It covers parsing and formatting a line with read,
 * write and copy rates, a thread count and an optional peak estimate, and reading a file that
 * keeps only the newest ten results. Appending creates missing folders, refuses a path it cannot
 * read, and leaves lines that give no result untouched. Several threads appending at once must
 * lose nothing.
 */
#include "benchmarks/memory_results.h"

#include <future>
#include <set>
#include <thread>
#include <vector>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "scratch_folder.h"
#include "sys/files.h"
#include "sys/held_data_folder.h"

// A line needs a plain unsigned time that fits in 64 bits and at least one usable rate. A leading
// plus is allowed, but a lone plus or a minus is not, and 18446744073709551616 overflows.
TEST(MemoryResults, ParsesLines) {
    const struct {
        const char* line;
        std::optional<MemoryResult> result;
    } cases[] = {
        {"100 threads=8", std::nullopt},
        {"", std::nullopt},
        {"read=5 100", std::nullopt},
        {"+ read=5", std::nullopt},
        {"-1 read=5", std::nullopt},
        {"18446744073709551616 read=5", std::nullopt},
        {"+7 read=-1 write=0", MemoryResult{7, std::nullopt, 0.0, std::nullopt, 0, std::nullopt}},
        {"7 read=NaN read=inf copy=1e3", MemoryResult{7, std::nullopt, std::nullopt, 1000.0, 0, std::nullopt}},
        {"7 read=5 threads=x mts=+3200", MemoryResult{7, 5.0, std::nullopt, std::nullopt, 0, std::nullopt}},
        {"7 read=5 threads= channels=2", MemoryResult{7, 5.0, std::nullopt, std::nullopt, 0, std::nullopt}},
        {"7 read=5 peak=0 kind=DDR5", MemoryResult{7, 5.0, std::nullopt, std::nullopt, 0, std::nullopt}},
        {"7 read=5 peak=1", MemoryResult{7, 5.0, std::nullopt, std::nullopt, 0, MemoryEstimate{"", 1, 0, 0, false}}},
        {"7\u3000read=5 peak=9 kind=DDR4 mts=+3200 channels=2 guessed=true threads=4 threads=8 noise Read=1",
         MemoryResult{7, 5.0, std::nullopt, std::nullopt, 8, MemoryEstimate{"DDR4", 9, 3200, 2, false}}},
        {"7 read=5 peak=9 guessed=1", MemoryResult{7, 5.0, std::nullopt, std::nullopt, 0, MemoryEstimate{"", 9, 0, 0, true}}},
    };
    // A bad threads value leaves 0, and an estimate exists only with a positive peak. Unknown
    // keys, bare words and a key in the wrong case are ignored, and a later key wins. Guessed is
    // set by 1, not by "true", and an ideographic space also separates fields.
    for (const auto& c : cases) EXPECT_EQ(parse_memory_line(c.line), c.result) << c.line;
}

TEST(MemoryResults, LinesRoundTrip) {
    // A full result writes each rate as a whole number, writes every estimate field with guessed
    // as 1, and parses back equal.
    const MemoryResult full{1700000000, 25.43e9, 20.1e9, 15.6e9, 8, MemoryEstimate{"DDR5", 76.8e9, 4800, 2, true}};
    EXPECT_EQ(format_memory_line(full),
              "1700000000 read=25430000000 write=20100000000 copy=15600000000 threads=8 peak=76800000000 kind=DDR5 "
              "mts=4800 channels=2 guessed=1");
    EXPECT_EQ(parse_memory_line(format_memory_line(full)), full);

    // Absent rates, a false guessed and a kind containing a space are left out of the line, so
    // that kind reads back empty; 1.4 is written as 1.
    MemoryResult spaced{5, 1.4, std::nullopt, std::nullopt, 2, MemoryEstimate{"DDR 4", 1e9, 0, 1, false}};
    EXPECT_EQ(format_memory_line(spaced), "5 read=1 threads=2 peak=1000000000 mts=0 channels=1");
    EXPECT_EQ(parse_memory_line(format_memory_line(spaced))->estimate->kind, "");

    // A result with no rate still formats, but its line does not parse back.
    const MemoryResult none{5, std::nullopt, std::nullopt, std::nullopt, 2, std::nullopt};
    EXPECT_EQ(format_memory_line(none), "5 threads=2");
    EXPECT_EQ(parse_memory_line(format_memory_line(none)), std::nullopt);
}

TEST(MemoryResults, ReadsAndAppendsKeepingTheLastTen) {
    ScratchFolder folder;
    const std::string path = folder.file("memorytests.txt");
    std::string seeded;
    // Twelve CRLF lines, then a line that gives no result and a last line that starts with other
    // bytes and has no line end; neither of those two yields a result, so reading gives times 3 to
    // 12.
    for (int i = 1; i <= 12; ++i) seeded += fmt::format("{} read={}\r\n", i, i);
    seeded += "bad line\n\xff\xfe 13 read=1";
    ASSERT_TRUE(write_file_atomically(path, seeded));
    std::vector<MemoryResult> read = read_memory_results(path);
    ASSERT_EQ(read.size(), 10u);
    EXPECT_EQ(read.front().time, 3u);
    EXPECT_EQ(read.back().time, 12u);

    // Appending time 99 drops the oldest, time 3, which leaves times 4 to 12 and then 99.
    const Result<std::vector<MemoryResult>> appended = append_memory_result(path, {99, 1.0, 2.0, 3.0, 4, std::nullopt});
    ASSERT_TRUE(appended);
    ASSERT_EQ(appended->size(), 10u);
    EXPECT_EQ(appended->front().time, 4u);
    EXPECT_EQ(appended->back().time, 99u);
    EXPECT_EQ(read_memory_results(path), *appended);
    // Only the oldest results' lines go; the lines that give none stay as they are.
    const std::string written = *read_file_shared(path);
    // Kept lines are rewritten with LF endings, and the last unparsed line gains a line end before
    // the new result.
    EXPECT_TRUE(written.starts_with("4 read=4\n5 read=5\n")) << written;
    EXPECT_NE(written.find("\n12 read=12\nbad line\n\xff\xfe 13 read=1\n99 read="), std::string::npos) << written;
}

TEST(MemoryResults, AppendCreatesTheFolderAndRefusesAFileItCannotRead) {
    ScratchFolder folder;
    const std::string path = join_path(folder.file("data"), "memorytests.txt");
    // The missing data folder is created by the append.
    ASSERT_TRUE(append_memory_result(path, {1, 1.0, std::nullopt, std::nullopt, 1, std::nullopt}));
    EXPECT_EQ(read_memory_results(path).size(), 1u);

    // A folder where the file should be cannot be read: the append fails and leaves it alone.
    const std::string blocked = folder.file("blocked.txt");
    ASSERT_TRUE(create_folders(blocked));
    EXPECT_FALSE(append_memory_result(blocked, {1, 1.0, std::nullopt, std::nullopt, 1, std::nullopt}));
    EXPECT_EQ(path_kind(blocked), PathKind::Folder);

    std::vector<MemoryResult> shown;
    // memory_result combines the measured rates, an absent estimate and the time 77 into one
    // result, and keep_memory_result returns an empty notice when it is stored.
    const MemoryResult result = memory_result({2.0, 3.0, 4.0, 8}, std::nullopt, 77);
    EXPECT_EQ(keep_memory_result(path, result, shown), "");
    // shown now holds the file's results: the earlier one and this one.
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_EQ(shown.back(), (MemoryResult{77, 2.0, 3.0, 4.0, 8, std::nullopt}));
    // On failure the notice starts with a fixed prefix and does not end in a doubled period, and
    // shown still receives the result, growing to three.
    const std::string notice = keep_memory_result(blocked, result, shown);
    EXPECT_TRUE(notice.starts_with("The result could not be kept: ")) << notice;
    EXPECT_FALSE(notice.ends_with("..")) << notice;
    EXPECT_EQ(shown.size(), 3u);
}

// Copies of the program that add results to one file at the same moment keep every result: the
// read, the addition and the write of each are one step under the file's lock.
TEST(MemoryResults, CopiesAddingAtOnceKeepEveryResult) {
    ScratchFolder folder;
    const std::string path = folder.file("memorytests.txt");
    constexpr int copies = 3;
    constexpr int each = 3;
    // Released together. (Not std::latch: where there is no futex, as on Windows, libstdc++'s
    // can miss the wake-up and leave a thread waiting for good.)
    std::promise<void> go;
    const std::shared_future<void> start = go.get_future().share();
    std::vector<int> failures(copies, 0);
    std::vector<std::thread> threads;
    for (int copy = 0; copy < copies; ++copy)
        threads.emplace_back([&, copy] {
            start.wait();
            for (int i = 0; i < each; ++i) {
                // Times 100 to 102, 200 to 202 and 300 to 302 differ across threads, so the set
                // below shows exactly which appends were lost.
                const uint64_t time = 100 * (copy + 1) + i;
                const MemoryResult result{time, 1.0, std::nullopt, std::nullopt, 1, std::nullopt};
                if (!append_memory_result(path, result)) ++failures[copy];
            }
        });
    go.set_value();
    for (std::thread& thread : threads) thread.join();
    EXPECT_EQ(failures, std::vector<int>(copies, 0));
    std::set<uint64_t> times;
    for (const MemoryResult& result : read_memory_results(path)) times.insert(result.time);
    EXPECT_EQ(times, (std::set<uint64_t>{100, 101, 102, 200, 201, 202, 300, 301, 302}));
    // No lock file is left beside the results once all appends are done.
    EXPECT_FALSE(exists(folder.file("memorytests.lock")));
}
