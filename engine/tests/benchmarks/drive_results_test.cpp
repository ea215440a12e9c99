/*
 * Tests the text form of drive benchmark results. It covers parsing a comma-separated list of up
 * to four read or write speeds, and parsing and formatting one result line with its time, volume,
 * model and speeds. It also covers appending to a results file that keeps the newest ten, and
 * listing the volume and model pairs a run can target.
 */
#include "benchmarks/drive_results.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "scratch_folder.h"
#include "sys/files.h"

namespace {

// Short name for an empty speed slot, so the expected tables stay readable.
constexpr std::nullopt_t no = std::nullopt;

}  // namespace

// Fields past the fourth are dropped, and empty fields or a dash give no value. Negative, NaN,
// infinite or unparsable numbers count as absent, while zero is kept.
TEST(DriveResults, ParsesSpeeds) {
    const struct {
        const char* value;
        DriveSpeeds speeds;
    } cases[] = {
        {"100", {100.0, no, no, no}},
        {"1,2,3,4,5", {1.0, 2.0, 3.0, 4.0}},
        {"1,,3", {1.0, no, 3.0, no}},
        {"-,-,-,-", {no, no, no, no}},
        {"", {no, no, no, no}},
        {"1,-5,nan,inf", {1.0, no, no, no}},
        {"1.5e3,x,0", {1500.0, no, 0.0, no}},
    };
    for (const auto& c : cases) EXPECT_EQ(parse_drive_speeds(c.value), c.speeds) << c.value;
}

// A line needs a numeric time and at least one present read speed. A leading plus is accepted,
// underscores in the model become spaces, a later key overrides an earlier one, and a bare word
// with no equals sign is ignored.
TEST(DriveResults, ParsesLines) {
    const struct {
        const char* line;
        std::optional<DriveResult> result;
    } cases[] = {
        {"5 volume=C: model=X", std::nullopt},
        {"5 r=-,-,-,-", std::nullopt},
        {"5 r= 5", std::nullopt},
        {"x r=1", std::nullopt},
        {"5 r=1", DriveResult{5, "", "", {1.0, no, no, no}, {}}},
        {"+5 volume=Data_Disk model=Samsung_SSD_980_PRO w=1,2 r=9 r=8 model", 
         DriveResult{5, "Data_Disk", "Samsung SSD 980 PRO", {8.0, no, no, no}, {1.0, 2.0, no, no}}},
    };
    for (const auto& c : cases) EXPECT_EQ(parse_drive_line(c.line), c.result) << c.line;
}

TEST(DriveResults, LinesRoundTrip) {
    // Formatting trims the volume and model, turns each run of inner whitespace into one
    // underscore, writes speeds without a fraction and writes an absent speed as a dash.
    const DriveResult result{1700000000, " C: ", "Samsung  SSD\t980 PRO ", {3.5e9, 2e9, 4.2e8, 61234567.4}, {3e9, 1e9, 3e8, no}};
    EXPECT_EQ(format_drive_line(result),
              "1700000000 volume=C: model=Samsung_SSD_980_PRO r=3500000000,2000000000,420000000,61234567 "
              "w=3000000000,1000000000,300000000,-");
    const std::optional<DriveResult> back = parse_drive_line(format_drive_line(result));
    ASSERT_TRUE(back);
    EXPECT_EQ(back->model, "Samsung SSD 980 PRO");
    EXPECT_EQ(back->volume, "C:");
    // Only near, because the formatted line drops the fraction .4.
    EXPECT_NEAR(*back->reads[3], 61234567.4, 1.0);
    EXPECT_EQ(back->writes[3], no);
    EXPECT_EQ(format_drive_line({1, "", "", {1.0, no, no, no}, {}}), "1 volume= model= r=1,-,-,- w=-,-,-,-");
}

TEST(DriveResults, AppendKeepsTheLastTen) {
    ScratchFolder folder;
    const std::string path = folder.file("drivetests.txt");
    std::string seeded;
    // Twelve seeded lines, but reading keeps only the last ten, so the oldest left is time 3;
    // after the append the oldest is 4.
    for (int i = 1; i <= 12; ++i) seeded += fmt::format("{} volume=C: r={}\n", i, i);
    ASSERT_TRUE(write_file_atomically(path, seeded));
    EXPECT_EQ(read_drive_results(path).front().time, 3u);
    const auto appended = append_drive_result(path, {99, "D:", "Disk", {1.0, 2.0, 3.0, 4.0}, {5.0, 6.0, 7.0, 8.0}});
    ASSERT_TRUE(appended);
    ASSERT_EQ(appended->size(), 10u);
    EXPECT_EQ(appended->front().time, 4u);
    EXPECT_EQ(read_drive_results(path), *appended);
}

TEST(DriveResults, Choices) {
    // A null inventory gives no choices.
    EXPECT_TRUE(drive_test_choices(nullptr).empty());
    HardwareInfo inventory;
    DriveInfo bare;
    bare.model = "Empty";
    DriveInfo two;
    two.model = "Samsung SSD";
    two.volumes = {{"D:", 0, 0}, {"C:", 0, 0}};
    DriveInfo other;
    other.model = "Archive";
    other.volumes = {{"C:", 0, 0}, {"E:", 0, 0}};
    inventory.drives = {bare, two, other};
    // A drive with no volumes gives nothing. A volume shared by two drives appears once for each,
    // and the list is sorted by volume, then model.
    EXPECT_EQ(drive_test_choices(&inventory), (std::vector<DriveChoice>{
                                                  {"C:", "Archive"}, {"C:", "Samsung SSD"}, {"D:", "Samsung SSD"}, {"E:", "Archive"}}));
}
