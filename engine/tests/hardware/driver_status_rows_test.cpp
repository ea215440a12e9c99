#include "hardware/driver_status_rows.h"

#include <gtest/gtest.h>

using Rows = std::vector<std::pair<std::string, std::string>>;

TEST(DriverStatusRows, OneRowUntilTheDriverIsReady) {
    EXPECT_EQ(driver_status_rows(std::nullopt, std::nullopt, true), (Rows{{"Sensor driver", "Not looked for yet"}}));
    HardwareSample sample;
    sample.driver = {DriverStatus::Kind::NotInstalled, ""};
    EXPECT_EQ(driver_status_rows(sample, std::nullopt, true), (Rows{{"Sensor driver", "PawnIO is not installed"}}));
    sample.driver = {DriverStatus::Kind::NeedsAdmin, ""};
    EXPECT_EQ(driver_status_rows(sample, "1.0.0", true).size(), 1u);
    sample.driver = {DriverStatus::Kind::Refused, "access was denied"};
    EXPECT_EQ(driver_status_rows(sample, std::nullopt, true)[0].second,
              "PawnIO is installed but did not answer: access was denied");
}

TEST(DriverStatusRows, ReadyWithModuleAndChip) {
    HardwareSample sample;
    sample.driver = {DriverStatus::Kind::Ready, ""};
    sample.cpu_module = {ModuleStatus::Kind::Ready, "IntelMSR"};
    sample.superio = {SuperIoStatus::Kind::UnknownChip, 0x0A1, ""};
    EXPECT_EQ(driver_status_rows(sample, "2.0.3", true),
              (Rows{{"Sensor driver", "PawnIO, its library 2.0.3, modules release 0.2.11"},
                    {"Processor module", "IntelMSR"},
                    {"Board chip", "ID 00A1, not one Varnoke reads yet"}}));
    sample.cpu_module = {ModuleStatus::Kind::Failed, "its module is not in this build"};
    sample.superio = {SuperIoStatus::Kind::Found, 0, "Nuvoton NCT6798D"};
    const Rows rows = driver_status_rows(sample, std::nullopt, true);
    EXPECT_EQ(rows[0].second, "PawnIO, its library version not known, modules release 0.2.11");
    EXPECT_EQ(rows[1].second, "Did not load: its module is not in this build");
    EXPECT_EQ(rows[2].second, "Nuvoton NCT6798D, through LpcIO");
}

// A copy without the driver's modules says only that, whatever the driver's state.
TEST(DriverStatusRows, WithoutTheModulesOneRowSaysSo) {
    HardwareSample sample;
    sample.driver = {DriverStatus::Kind::Ready, ""};
    const Rows without{{"Sensors", "This copy of Varnoke cannot read processor or board sensors"}};
    EXPECT_EQ(driver_status_rows(sample, "2.0.3", false), without);
    EXPECT_EQ(driver_status_rows(std::nullopt, std::nullopt, false), without);
}
