#include "console/sensors_mode.h"

#include <gtest/gtest.h>

TEST(SensorsMode, DriverLineKeepsAReasonOnOneLine) {
    EXPECT_EQ(sensors_driver_line({DriverStatus::Kind::NotInstalled, ""}, {}, {}),
              "Driver: NotInstalled; processor module: NotTried; board chip: NotTried\n");
    EXPECT_EQ(sensors_driver_line({DriverStatus::Kind::Refused, "bad \"x\"\nnext"}, {ModuleStatus::Kind::NotCovered, ""},
                                  {SuperIoStatus::Kind::UnknownChip, 54314, ""}),
              "Driver: Refused(\"bad \\\"x\\\"\\nnext\"); processor module: NotCovered; board chip: UnknownChip(54314)\n");
}

TEST(SensorsMode, TableColumns) {
    const std::string text = sensors_table_text({{"Memory", "In use", "39%", "38%", "39%", "40%", "Windows counters"}});
    EXPECT_EQ(text,
              "\nPart             Reading                                   Now     Lowest    Average    Highest  Read from\n"
              "Memory           In use                                    39%        38%        39%        40%  Windows counters\n");
}
