#include "benchmarks/stress_results.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "scratch_folder.h"
#include "sys/files.h"
#include "sys/held_data_folder.h"

namespace {

StressResult plain(uint64_t time, double seconds, double planned = 60) {
    StressResult r;
    r.time = time;
    r.seconds = seconds;
    r.planned = planned;
    r.threads = 16;
    r.kind = "SSE2";
    return r;
}

}  // namespace

TEST(StressResults, WritesLines) {
    StressResult r = plain(1700000000, 59.6);
    EXPECT_EQ(format_stress_line(r), "1700000000 seconds=60 planned=60 threads=16 errors=0 kind=SSE2");
    r.seconds = 60.5;
    r.kind = "AVX2 and FMA";
    r.temp = 87.26f;
    r.power = 142.05f;
    r.clock_low = 3900;
    r.clock_high = 4200;
    r.clock_first = 4100;
    r.clock_last = 4050;
    EXPECT_EQ(format_stress_line(r),
              "1700000000 seconds=60 planned=60 threads=16 errors=0 kind=AVX2_and_FMA temp=87.3 power=142.1 "
              "clock_low=3900 clock_high=4200 clock_first=4100 clock_last=4050");
    const std::optional<StressResult> back = parse_stress_line(format_stress_line(r));
    ASSERT_TRUE(back);
    EXPECT_EQ(back->kind, "AVX2 and FMA");
    EXPECT_EQ(back->seconds, 60);
    EXPECT_FLOAT_EQ(*back->temp, 87.3f);
    const StressResult whole = plain(5, 60);
    EXPECT_EQ(parse_stress_line(format_stress_line(whole)), whole);
}

TEST(StressResults, ParsesLines) {
    auto with = [](auto change) {
        StressResult r;
        r.time = 5;
        change(r);
        return std::optional<StressResult>(r);
    };
    const struct {
        const char* line;
        std::optional<StressResult> result;
    } cases[] = {
        {"5 planned=60", std::nullopt},
        {"", std::nullopt},
        {"x seconds=1", std::nullopt},
        {"5 seconds=abc", with([](StressResult&) {})},
        {"+5 seconds=1e2 planned=-3 threads=+4 errors=x", with([](StressResult& r) {
             r.seconds = 100;
             r.threads = 4;
         })},
        {"5 seconds=1 temp=-1 power=inf clock_low=+3900 clock_high=-1 noise Seconds=9 kind=my_kind",
         with([](StressResult& r) {
             r.seconds = 1;
             r.clock_low = 3900;
             r.kind = "my kind";
         })},
        {"\t5  seconds=2 seconds=3 temp=50.5 ", with([](StressResult& r) {
             r.seconds = 3;
             r.temp = 50.5f;
         })},
    };
    for (const auto& c : cases) EXPECT_EQ(parse_stress_line(c.line), c.result) << c.line;
}

TEST(StressResults, FollowingARunAndItsClockMeans) {
    StressReadings readings;
    follow_stress_sample(readings, 2, 99.0f, 5000, 300.0f);
    EXPECT_EQ(readings.temp_now, 99.0f);
    EXPECT_FALSE(readings.temp_max || readings.power_max);
    EXPECT_TRUE(readings.clocks.empty());
    follow_stress_sample(readings, 5, 80.0f, 4000, std::nullopt);
    follow_stress_sample(readings, 30, 85.0f, 4200, 120.0f);
    follow_stress_sample(readings, 70, 82.0f, 3900, std::nullopt);
    EXPECT_EQ(readings.power_now, std::nullopt);
    const StressResult r = stress_result({1, 80, 0, 8, 300}, readings, "SSE2", 1234);
    EXPECT_EQ(r.temp, 85.0f);
    EXPECT_EQ(r.power, 120.0f);
    EXPECT_EQ(r.clock_low, 3900u);
    EXPECT_EQ(r.clock_high, 4200u);
    EXPECT_EQ(r.clock_first, 4100u);
    EXPECT_EQ(r.clock_last, 4050u);
    EXPECT_EQ(r.time, 1234u);

    const StressResult bare = stress_result({1, 80, 0, 8, 300}, StressReadings{}, "SSE2", 1);
    EXPECT_FALSE(bare.clock_low || bare.clock_first || bare.clock_last || bare.temp);
    // Samples only after 65 s: no first mean, but the others.
    StressReadings late;
    follow_stress_sample(late, 70, std::nullopt, 3000, std::nullopt);
    const StressResult later = stress_result({1, 80, 0, 8, 300}, late, "SSE2", 1);
    EXPECT_EQ(later.clock_first, std::nullopt);
    EXPECT_EQ(later.clock_last, 3000u);
}

TEST(StressResults, DurationText) {
    const struct {
        double seconds;
        const char* text;
    } cases[] = {{300, "5 minutes"}, {119.6, "2 minutes"}, {90, "1 minute"}, {59.4, "59 seconds"}, {59.5, "1 minute"}, {0, "0 seconds"}};
    for (const auto& c : cases) EXPECT_EQ(stress_duration_text(c.seconds), c.text) << c.seconds;
}

TEST(StressResults, RecordingAFinishedTest) {
    ScratchFolder folder;
    const std::string path = join_path(folder.file("data"), "stresstests.txt");
    std::vector<StressResult> shown;
    EXPECT_EQ(record_stress_test(path, plain(1, 8, 60), shown), "Stopped before 10 seconds; nothing was kept.");
    EXPECT_TRUE(shown.empty());
    EXPECT_EQ(path_kind(path), PathKind::Missing);

    EXPECT_EQ(record_stress_test(path, plain(2, 90, 300), shown), "Stopped after 1 minute; the result covers that.");
    EXPECT_EQ(record_stress_test(path, plain(3, 60, 61), shown), "");
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_EQ(parse_stress_log(path), shown);

    std::string seeded;
    for (int i = 1; i <= 12; ++i) seeded += format_stress_line(plain(i, 60)) + "\n";
    ASSERT_TRUE(write_file_atomically(path, seeded));
    ASSERT_EQ(parse_stress_log(path).front().time, 3u);
    EXPECT_EQ(record_stress_test(path, plain(99, 60), shown), "");
    ASSERT_EQ(shown.size(), 10u);
    EXPECT_EQ(shown.front().time, 4u);
    EXPECT_EQ(shown.back().time, 99u);
    EXPECT_EQ(parse_stress_log(path), shown);

    // A file that cannot be read is left alone and the result is still shown.
    const std::string blocked = folder.file("blocked");
    ASSERT_TRUE(create_folders(blocked));
    std::vector<StressResult> kept = {plain(1, 60)};
    const std::string notice = record_stress_test(blocked, plain(2, 60), kept);
    EXPECT_TRUE(notice.starts_with("The result could not be kept: ")) << notice;
    EXPECT_EQ(kept.size(), 2u);
}
