// speedtests.txt: reading lines, writing them, keeping the last ten without losing any.
#include "benchmarks/speedtest_results.h"

#include <cmath>
#include <limits>

#include <gtest/gtest.h>

#include "scratch_folder.h"
#include "sys/files.h"
#include "sys/held_data_folder.h"

namespace {

// Used only after a successful write, where the file exists.
std::string read_all(const std::string& path) { return *read_file_shared(path); }

SpeedResult with_down(uint64_t time, double down) {
    SpeedResult r;
    r.time = time;
    r.down = down;
    return r;
}

}  // namespace

TEST(SpeedResultsFile, ParsesLines) {
    // down_s items are in Mbps (12.3 gives 12,300,000), with empty and non-number items dropped.
    // Places turn underscores into spaces and drop empty items. "+42" is accepted as used, and
    // unknown keys and bare words are ignored.
    const auto full = parse_speed_line(
        "1700000000 down=94213457 up=20000000 delay=12.3 jitter=1.5 down_low=80000000 down_high=99000000 up_low=1 "
        "up_high=2 delay_low=10.0 delay_high=15.5 down_s=12.3,,x,4 up_s=1.0 down_from=nbg1 up_from=fast "
        "places=New_York,,Frankfurt_am_Main used=+42 link=1000000000 wifi=1 other=3 loose");
    ASSERT_TRUE(full);
    EXPECT_EQ(full->time, 1700000000u);
    EXPECT_EQ(full->down, 94213457.0);
    EXPECT_EQ(full->delay_high, 15.5);
    EXPECT_EQ(full->down_s, (std::vector<double>{12'300'000, 4'000'000}));
    EXPECT_EQ(full->places, (std::vector<std::string>{"New York", "Frankfurt am Main"}));
    EXPECT_EQ(full->down_from, "nbg1");
    EXPECT_EQ(full->up_from, "fast");
    EXPECT_EQ(full->used, 42u);
    EXPECT_EQ(full->link, 1'000'000'000u);
    EXPECT_TRUE(full->wifi);

    // A line needs an unsigned leading time and a valid down or up; a delay alone does not count.
    // A bad down (negative, inf, nan) is discarded, and the line survives only if up is valid. The
    // last down wins, so "down=x" after "down=5" leaves none. -0 reads as 0. Tabs, no-break spaces
    // and a trailing CR around the fields are tolerated.
    const struct {
        std::string line;
        bool result;
        std::optional<double> down;
    } cases[] = {
        {"17 delay=12", false, std::nullopt},
        {"17", false, std::nullopt},
        {"", false, std::nullopt},
        {"-17 down=1", false, std::nullopt},
        {"+ down=1", false, std::nullopt},
        {"1a down=1", false, std::nullopt},
        {"+17 down=1", true, 1.0},
        {"17 down=-1 up=5", true, std::nullopt},
        {"17 down=inf up=5", true, std::nullopt},
        {"17 down=nan up=5", true, std::nullopt},
        {"17 down=5 down=x up=5", true, std::nullopt},
        {"17 down=-0 up=5", true, 0.0},
        {"17 down=-1", false, std::nullopt},
        {"\t17\u00a0 down=3  \r", true, 3.0},
    };
    for (const auto& c : cases) {
        const auto r = parse_speed_line(c.line);
        EXPECT_EQ(r.has_value(), c.result) << c.line;
        if (r) {
            EXPECT_EQ(r->down, c.down) << c.line;
        }
    }
    // An invalid used and an empty link read as 0, and "wifi=true" does not set Wi-Fi. Both
    // service names come back empty here, while down_from=fast is kept even when it comes before
    // down.
    const auto only_up = parse_speed_line("17 up=5 used=-1 link= wifi=true down_from=fra up_from=nbg1");
    ASSERT_TRUE(only_up);
    EXPECT_EQ(only_up->used, 0u);
    EXPECT_EQ(only_up->link, 0u);
    EXPECT_FALSE(only_up->wifi);
    EXPECT_EQ(only_up->down_from, std::nullopt);
    EXPECT_EQ(only_up->up_from, std::nullopt);
    EXPECT_EQ(parse_speed_line("17 down_from=fast down=1")->down_from, "fast");
}

TEST(SpeedResultsFile, WritesLinesThatReadBack) {
    SpeedResult r = with_down(1700000000, 94'213'456.7);
    r.delay = 12.34;
    r.down_s = {94'213'456.7, 0.04};
    r.places = {"Frankfurt am Main", "Paris"};
    r.down_cut_s = 3;
    // Down is written as a whole number and delay with one decimal. down_s is in Mbps with one
    // decimal, so 0.04 gives 0.0. Spaces become underscores and used is always written. down_cut_s
    // is not written, so it reads back empty.
    EXPECT_EQ(format_speed_line(r), "1700000000 down=94213457 delay=12.3 down_s=94.2,0.0 places=Frankfurt_am_Main,Paris used=0");
    r.link = 5;
    r.wifi = true;
    r.up_from = "fast";
    const auto back = parse_speed_line(format_speed_line(r));
    ASSERT_TRUE(back);
    EXPECT_EQ(back->places, r.places);
    EXPECT_EQ(back->down_cut_s, std::nullopt);
    // Writing the parsed line again gives the same text.
    EXPECT_EQ(format_speed_line(*back), format_speed_line(r));
}

TEST(SpeedResultsFile, KeepsTheLastTen) {
    ScratchFolder folder;
    const std::string path = join_path(folder.file("new folder"), "speedtests.txt");
    // A path in a folder that does not exist reads as empty. The append creates the folder and the
    // file.
    EXPECT_TRUE(read_speed_results(path).empty());
    auto first = append_speed_result(path, with_down(1, 1e6));
    ASSERT_TRUE(first);
    EXPECT_EQ(read_all(path), "1 down=1000000 used=0\n");

    std::string twelve;
    // Twelve valid lines with mixed CRLF and LF endings, then junk and a delay-only line: only the
    // last ten valid ones, times 3 to 12, are read.
    for (int i = 1; i <= 12; ++i) twelve += std::to_string(i) + " down=" + std::to_string(i) + (i % 2 ? "\r\n" : "\n");
    ASSERT_TRUE(write_file_atomically(path, twelve + "junk\n13 delay=1"));
    const auto read = read_speed_results(path);
    ASSERT_EQ(read.size(), 10u);
    EXPECT_EQ(read.front().time, 3u);
    // Appending drops the oldest again, leaving 4 to 12 and then 99. The file matches the returned
    // list, and no .tmp file is left behind.
    const auto kept = append_speed_result(path, with_down(99, 2e6));
    ASSERT_TRUE(kept);
    ASSERT_EQ(kept->size(), 10u);
    EXPECT_EQ(kept->front().time, 4u);
    EXPECT_EQ(kept->back().time, 99u);
    EXPECT_EQ(read_speed_results(path), *kept);
    EXPECT_FALSE(path_kind(path + ".tmp") == PathKind::File);
}

TEST(SpeedResultsFile, LeavesAFileItCannotReadAlone) {
    ScratchFolder folder;
    // A folder where the file should be: it exists but cannot be read as a file.
    const std::string path = folder.file("speedtests.txt");
    // A folder at the path reads as empty and makes the append fail with a message, and the folder
    // is left in place.
    ASSERT_TRUE(create_folders(path));
    EXPECT_TRUE(read_speed_results(path).empty());
    const auto appended = append_speed_result(path, with_down(1, 1e6));
    EXPECT_FALSE(appended);
    EXPECT_FALSE(appended.error().message.empty());
    EXPECT_EQ(path_kind(path), PathKind::Folder);
}
