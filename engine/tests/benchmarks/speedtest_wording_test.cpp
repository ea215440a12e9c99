// The speed test in words: numbers, verdict lines, where it was measured, failure sentences.
#include "benchmarks/speedtest_wording.h"

#include <cmath>

#include <gtest/gtest.h>

namespace {

SpeedResult result(std::optional<double> down_mbps, std::optional<double> up_mbps = std::nullopt) {
    SpeedResult r;
    if (down_mbps) r.down = *down_mbps * 1e6;
    if (up_mbps) r.up = *up_mbps * 1e6;
    return r;
}

std::vector<std::string> texts(const std::vector<SpeedVerdictRow>& rows) {
    std::vector<std::string> out;
    for (const auto& r : rows) out.push_back(r.text);
    return out;
}

bool has_line(const SpeedResult& r, std::string_view start) {
    for (const auto& row : speed_verdicts(r)) {
        if (row.text.starts_with(start)) return true;
    }
    return false;
}

}  // namespace

TEST(SpeedWording, Figures) {
    const struct {
        double speed;
        std::string text;
    } speeds[] = {{9'949'999, "9.9 Mbps"},     {9'950'000, "10 Mbps"},    {999'499'999, "999 Mbps"},
                  {999'500'000, "1.00 Gbps"}, {-5, "0.0 Mbps"},           {NAN, "0.0 Mbps"},
                  {1'250'000'000, "1.25 Gbps"}};
    for (const auto& c : speeds) EXPECT_EQ(format_speed_text(c.speed), c.text) << c.speed;
    EXPECT_EQ(format_mbps(1.25e9), (std::pair<std::string, std::string>{"1.25", "Gbps"}));

    const struct {
        uint64_t bytes;
        std::string text;
    } data[] = {{1'048'575, "Used under 1 MB"}, {1'048'576, "Used 1 MB"}, {1'073'741'823, "Used 1024 MB"},
                {1'073'741'824, "Used 1.0 GB"}};
    for (const auto& c : data) EXPECT_EQ(format_data_used(c.bytes), c.text) << c.bytes;

    EXPECT_EQ(format_ms(0.4), "under 1 ms");
    EXPECT_EQ(format_ms(12.4), "12 ms");
    EXPECT_EQ(format_ms(1), "1 ms");
    EXPECT_EQ(speed_range_text(950e6, 1.2e9), "Lowest 950, highest 1.20 Gbps");
    EXPECT_EQ(speed_range_text(std::nullopt, 1.2e9), "");
    EXPECT_EQ(delay_note_text(0.5, 30, 2.2), "Lowest under 1, highest 30 ms. Jitter 2 ms.");
    EXPECT_EQ(delay_note_text(std::nullopt, std::nullopt, 0.5), "Jitter under 1 ms.");
    EXPECT_EQ(delay_note_text(0.5, std::nullopt, std::nullopt), "");
    EXPECT_EQ(join_rates({1.25e6 * 8, 124'999 * 8.0, 1e9}), "10 Mbps 1.0 Mbps 1.00 Gbps");
    EXPECT_EQ(speed_result_text("Download", "down", 94e6, 80.4e6), "94 Mbps down, lowest 80");
    EXPECT_EQ(speed_result_text("Upload", "up", std::nullopt, 1.0), "Upload not measured");
}

TEST(SpeedWording, LinkLines) {
    const struct {
        uint64_t link;
        bool wifi;
        double down_mbps;
        std::string line;
    } cases[] = {
        {1'000'000'000, false, 100, "Your cable can carry 1 Gbps; the internet gave 100 Mbps of it."},
        {100'000'000, false, 90, "Your cable can carry 100 Mbps; the internet gave 90 Mbps of it, nearly all. Here the cable is the limit."},
        {2'500'000'000, true, 100, "Your Wi-Fi link runs at 2.5 Gbps; the internet gave 100 Mbps of it."},
        {866'700'000, true, 800, "Your Wi-Fi link runs at 866 Mbps; the internet gave 800 Mbps of it, nearly all. Here the Wi-Fi link is the limit."},
    };
    for (const auto& c : cases) {
        SpeedResult r = result(c.down_mbps);
        r.link = c.link;
        r.wifi = c.wifi;
        EXPECT_EQ(speed_verdicts(r).front().text, c.line);
    }
    EXPECT_FALSE(has_line(result(100), "Your"));
}

TEST(SpeedWording, VerdictLines) {
    EXPECT_TRUE(has_line(result(5), "HD video: yes."));
    EXPECT_TRUE(has_line(result(4.99), "Video: below HD."));
    EXPECT_FALSE(has_line(result(25), "HD video") || has_line(result(25), "Video:"));
    EXPECT_EQ(speed_verdicts(result(4.99))[0].kind, 2);

    SpeedResult calls = result(2, 2);
    calls.delay = 150;
    EXPECT_TRUE(has_line(calls, "Video calls: others may see you blurred."));
    calls.delay = 150.1;
    EXPECT_TRUE(has_line(calls, "Video calls: they may lag."));
    EXPECT_TRUE(has_line(result(2, 50), "Video calls: others may look blurred."));
    EXPECT_FALSE(has_line(result(2), "Video calls"));

    const struct {
        double down_mbps;
        std::string time;
    } games[] = {{100, "about 67 minutes"}, {10, "about 11 hours"}, {1, "about 5 days"}, {7000, "under a minute"},
                 {5000, "about a minute"}, {70, "about 1.5 hours"}};
    for (const auto& g : games)
        EXPECT_TRUE(has_line(result(g.down_mbps), "A 50 GB game takes " + g.time + " to download.")) << g.down_mbps;
    EXPECT_FALSE(has_line(result(0), "A 50 GB"));

    SpeedResult unsteady = result(100, 10);
    unsteady.down_low = 40e6;
    unsteady.up_low = 5e6;
    unsteady.down_cut_s = 0.4;
    EXPECT_EQ(texts(speed_verdicts(unsteady)),
              (std::vector<std::string>{
                  "A 50 GB game takes about 67 minutes to download.",
                  "The download was unsteady: it fell to 40 Mbps at times.",
                  "The service stopped the download after 1 seconds: it limits how much one PC may test. The figures "
                  "cover those seconds; try again later for a full test.",
              }));
    unsteady.down_low = 50e6;
    EXPECT_FALSE(has_line(unsteady, "The download was unsteady"));

    SpeedResult only_up = result(std::nullopt, 10);
    only_up.up_low = 1e6;
    EXPECT_EQ(texts(speed_verdicts(only_up)), (std::vector<std::string>{"The upload was unsteady: it fell to 1.0 Mbps at times."}));
}

TEST(SpeedWording, WhereMeasured) {
    SpeedResult r = result(100);
    r.used = 350 * 1'048'576ULL;
    EXPECT_EQ(where_measured_text(r), "Used 350 MB, with Cloudflare's speed test.");
    r.down_from = "fsn1";
    EXPECT_EQ(where_measured_text(r),
              "Used 350 MB, the download from Hetzner's test files in Falkenstein, Germany; the delay and the upload "
              "with Cloudflare's speed test.");
    r.down_from = "zzz9";
    EXPECT_EQ(where_measured_text(r),
              "Used 350 MB, the download from Hetzner's test files; the delay and the upload with Cloudflare's speed test.");
    r.down_from = "fast";
    EXPECT_EQ(where_measured_text(r),
              "Used 350 MB, the delay and the download with Netflix's fast.com servers; the upload with Cloudflare's "
              "speed test.");
    r.up_from = "fast";
    r.places = {"Paris", " ", "Paris", "", "Lyon"};
    EXPECT_EQ(where_measured_text(r), "Used 350 MB, with Netflix's fast.com servers in Paris and Lyon.");
    r.places = {"", ""};
    EXPECT_EQ(where_measured_text(r), "Used 350 MB, with Netflix's fast.com servers.");
}

TEST(SpeedWording, FailureSentences) {
    EXPECT_EQ(speed_error_sentence("h.example", "its address was not found. Is the PC online?"),
              "Varnoke could not reach h.example: its address was not found. Is the PC online? Nothing was measured.");
    EXPECT_EQ(speed_error_sentence("h", " it broke.. "), "Varnoke could not reach h: it broke. Nothing was measured.");
    EXPECT_EQ(speed_error_sentence("h", "..."), "Varnoke could not reach h: . Nothing was measured.");

    WorkerResult quiet;
    WorkerResult refused;
    refused.error = "the service answered 429.";
    EXPECT_EQ(speed_failure_text({quiet, refused, quiet}),
              "The speed could not be measured: the service answered 429. Nothing was kept.");
    WorkerResult moved;
    moved.bytes = 10;
    EXPECT_EQ(speed_failure_text({refused, moved}), "The speed could not be measured: nothing came through. Nothing was kept.");
    EXPECT_EQ(speed_failure_text({}), "The speed could not be measured: nothing came through. Nothing was kept.");
}
