#include "console/memtest_mode.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "benchmarks/memory_results.h"
#include "folder_link.h"
#include "scratch_folder.h"
#include "sys/files.h"
#include "sys/held_data_folder.h"

namespace {

MemtestSources fixed_sources(MemoryOutcome outcome) {
    MemtestSources sources;
    sources.run = [outcome](const std::function<void(const MemoryProgress&)>& progress) {
        for (const uint8_t phase : {0, 0, 1, 1, 2}) progress({0, 0, phase});
        return outcome;
    };
    sources.logical_processors = 16;
    sources.now_unix = [] { return uint64_t{1'800'000'000}; };
    return sources;
}

const MemoryOutcome done{MemoryTestEnd::Done, {25e9, 120e9, std::nullopt, 8}};

}  // namespace

TEST(Memtest, PrintsTheReportAndKeepsTheLastTen) {
    ScratchFolder folder;
    std::string seeded;
    for (int i = 1; i <= 12; ++i) seeded += fmt::format("{} read={}\n", i, i);
    ASSERT_TRUE(write_file_atomically(folder.file("memorytests.txt"), seeded));
    std::string out;
    const int code = memtest({"--memtest", "--data-dir", folder.path()}, fixed_sources(done),
                             [&](std::string_view text) { out += text; });
    EXPECT_EQ(code, 0);
    const std::string head =
        "Memory speed test: 8 threads and half as many, a 512 MB block, 2 s of passes for each kind.\n"
        "Reading memory.\nWriting memory.\nCopying memory.\n"
        "\nRead:  25.0 GB/s\nWrite: 120 GB/s\nCopy:  not measured (reading and writing at once)\n"
        "The most: not known\nThe test took ";
    EXPECT_EQ(out.substr(0, head.size()), head);
    EXPECT_TRUE(out.ends_with(fmt::format("Kept in {}.\n", folder.file("memorytests.txt")))) << out;
    const std::vector<MemoryResult> kept = read_memory_results(folder.file("memorytests.txt"));
    ASSERT_EQ(kept.size(), 10u);
    EXPECT_EQ(kept.front().time, 4u);
    EXPECT_EQ(kept.back().time, 1'800'000'000u);
}

TEST(Memtest, EstimateAdviceAndFailures) {
    ScratchFolder folder;
    MemtestSources sources = fixed_sources(done);
    MemoryStick stick;
    stick.kind = "DDR4";
    stick.speed_mts = 3200;
    stick.configured_mts = 2666;
    sources.sticks = std::vector<MemoryStick>{stick};
    sources.logical_processors = 1;
    std::string out;
    EXPECT_EQ(memtest({"--data-dir", folder.path()}, sources, [&](std::string_view text) { out += text; }), 0);
    EXPECT_TRUE(out.starts_with("Memory speed test: 1 threads and half as many")) << out;
    EXPECT_NE(out.find("The most: 21.3 GB/s (DDR4 at 2666 MT/s in one channel)\n"), std::string::npos) << out;
    EXPECT_NE(out.find("\n  One stick uses one channel."), std::string::npos) << out;
    EXPECT_NE(out.find("\n  The sticks are made for 3200 MT/s but run at 2666."), std::string::npos) << out;

    const struct {
        MemoryTestEnd end;
        const char* line;
    } cases[] = {
#ifdef _WIN32
        {MemoryTestEnd::NoMemory, "The test could not run: Windows did not give Varnoke 512 MB of memory to measure with. "
                                  "Close something large and try again.\n"},
#else
        {MemoryTestEnd::NoMemory, "The test could not run: the system did not give Varnoke 512 MB of memory to measure "
                                  "with. Close something large and try again.\n"},
#endif
        {MemoryTestEnd::NoWorkers, "Varnoke could not start the test.\n"},
    };
    for (const auto& c : cases) {
        out.clear();
        EXPECT_EQ(memtest({"--data-dir", folder.file("other")}, fixed_sources({c.end, {}}),
                          [&](std::string_view text) { out += text; }),
                  1);
        EXPECT_TRUE(out.ends_with(c.line)) << out;
        EXPECT_EQ(path_kind(folder.file("other")), PathKind::Missing);
    }

    // A data folder that is a file: the result is not kept, which fails the job.
    ASSERT_TRUE(write_file_atomically(folder.file("blocked"), "x"));
    out.clear();
    EXPECT_EQ(memtest({"--data-dir", folder.file("blocked")}, fixed_sources(done), [&](std::string_view text) { out += text; }), 1);
    EXPECT_NE(out.find("\nNot kept: "), std::string::npos) << out;
}

// A data folder that is a link: the result is not kept there, and the mode says why in one
// sentence, once.
TEST(Memtest, ADataFolderThatIsALinkKeepsNothingAndSaysSo) {
    ScratchFolder scratch;
    const std::string elsewhere = scratch.file("elsewhere");
    ASSERT_TRUE(create_folders(elsewhere));
    const std::string folder = scratch.file("Varnoke");
    if (!make_folder_link(elsewhere, folder)) GTEST_SKIP() << "this system makes no folder links (Wine)";
    std::string out;
    EXPECT_EQ(memtest({"--data-dir", folder}, fixed_sources(done), [&](std::string_view text) { out += text; }), 1);
    const std::string sentence = linked_data_folder_sentence(folder);
    const size_t said = out.find(sentence);
    ASSERT_NE(said, std::string::npos) << out;
    EXPECT_EQ(out.find(sentence, said + 1), std::string::npos) << out;
    EXPECT_NE(out.find("Not kept: "), std::string::npos) << out;
    EXPECT_FALSE(exists(join_path(elsewhere, "memorytests.txt")));
    EXPECT_FALSE(exists(join_path(elsewhere, "memorytests.lock")));
}

// A folder named memorytests.txt in the data folder: the mode says that it is a folder.
TEST(Memtest, AResultFileThatIsAFolderIsSaidToBeOne) {
    ScratchFolder folder;
    const std::string path = folder.file("memorytests.txt");
    ASSERT_TRUE(create_folders(path));
    std::string out;
    EXPECT_EQ(memtest({"--data-dir", folder.path()}, fixed_sources(done), [&](std::string_view text) { out += text; }), 1);
    EXPECT_TRUE(out.ends_with(fmt::format("\nNot kept: {} is a folder, not a file.\n", path))) << out;
    EXPECT_EQ(path_kind(path), PathKind::Folder);
}
