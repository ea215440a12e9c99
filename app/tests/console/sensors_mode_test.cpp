/*
 * Checks the text of the --sensors console mode: the one-line driver status, the fixed-width table
 * of readings, and what run_sensors prints to standard output. The last two tests capture a real
 * run's standard output with gtest's capture helpers and search it. One of them skips itself on a
 * build that carries the driver's modules.
 */
#include "console/sensors_mode.h"

#include <gtest/gtest.h>

#include "hardware/driver_library.h"
#include "hardware/part_sections.h"

TEST(SensorsMode, DriverLineKeepsAReasonOnOneLine) {
    EXPECT_EQ(sensors_driver_line({DriverStatus::Kind::NotInstalled, ""}, {}, {}),
              "Driver: NotInstalled; processor module: NotTried; board chip: NotTried\n");
    // The reason is quoted, with its quote marks and newline escaped, so a reason of two lines
    // still leaves one driver line; the board chip's number follows its kind in brackets.
    EXPECT_EQ(sensors_driver_line({DriverStatus::Kind::Refused, "bad \"x\"\nnext"}, {ModuleStatus::Kind::NotCovered, ""},
                                  {SuperIoStatus::Kind::UnknownChip, 54314, ""}),
              "Driver: Refused(\"bad \\\"x\\\"\\nnext\"); processor module: NotCovered; board chip: UnknownChip(54314)\n");
}

TEST(SensorsMode, TableColumns) {
    // The expected text fixes the layout: a blank line, a header row, then each row padded so its
    // figures line up under Now, Lowest, Average and Highest, with the source last.
    const std::string text = sensors_table_text({{"Memory", "In use", "39%", "38%", "39%", "40%", "Windows counters"}});
    EXPECT_EQ(text,
              "\nPart             Reading                                   Now     Lowest    Average    Highest  Read from\n"
              "Memory           In use                                    39%        38%        39%        40%  Windows counters\n");
}

// A copy built without the driver's modules says once that it cannot read processor or board
// sensors, and names no driver state.
TEST(SensorsMode, ACopyWithoutTheModulesSaysItOnce) {
    if (driver_modules_built_in()) GTEST_SKIP() << "this build carries the sensor driver's modules";
    testing::internal::CaptureStdout();
    EXPECT_EQ(run_sensors({"--sensors"}), 0);
    const std::string text = testing::internal::GetCapturedStdout();
    size_t said = 0;
    // Each search restarts one character past the last match, so every occurrence is counted;
    // exactly one is expected.
    for (size_t at = text.find(no_sensor_modules_text); at != std::string::npos;
         at = text.find(no_sensor_modules_text, at + 1))
        ++said;
    EXPECT_EQ(said, 1u) << text;
    EXPECT_EQ(text.find("PawnIO"), std::string::npos) << text;
    EXPECT_EQ(text.find("Driver: "), std::string::npos) << text;
    EXPECT_NE(text.find("\nProcessor: "), std::string::npos) << text;
}

// The source column names what this system reads: Linux has no Windows counters.
TEST(SensorsMode, TheSourceColumnNamesWhatThisSystemReads) {
#ifdef _WIN32
    const std::string source = "Windows counters";
#else
    const std::string source = "The kernel's /proc and /sys files";
#endif
    testing::internal::CaptureStdout();
    EXPECT_EQ(run_sensors({"--sensors"}), 0);
    const std::string text = testing::internal::GetCapturedStdout();
    const size_t row = text.find("\nMemory           In use ");
    ASSERT_NE(row, std::string::npos) << text;
    // Cuts the Memory row from after its leading newline up to the next newline, so ends_with
    // tests its last column alone.
    const std::string line = text.substr(row + 1, text.find('\n', row + 1) - row - 1);
    EXPECT_TRUE(line.ends_with("  " + source)) << line;
#ifndef _WIN32
    EXPECT_EQ(text.find("Windows counters"), std::string::npos) << text;
#endif
}
