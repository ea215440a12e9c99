// The sensor driver set-up's elevated step as the program's entry takes it: only
// "--sensor-driver-setup <installer>" starts it, and an installer it cannot read is not copied.
#include "console/sensor_setup_step.h"

#include <gtest/gtest.h>

#include "hardware/driver_setup.h"
#include "scratch_folder.h"

TEST(SensorSetupStep, OnlyTheOptionAndAnInstallerStartIt) {
    const struct {
        std::vector<std::string> args;
        bool step;
    } cases[] = {
        {{"--sensor-driver-setup", "C:\\Temp\\PawnIO_setup.exe"}, true},
        {{"--sensor-driver-setup"}, false},
        {{"--sensor-driver-setup", "a", "b"}, false},
        {{"--page", "--sensor-driver-setup"}, false},
        {{"--SENSOR-DRIVER-SETUP", "a"}, false},
        {{}, false},
    };
    for (const auto& c : cases) EXPECT_EQ(is_sensor_setup_step(c.args), c.step) << ::testing::PrintToString(c.args);
}

TEST(SensorSetupStep, AMissingInstallerIsNotCopied) {
    ScratchFolder folder;
    EXPECT_EQ(run_sensor_setup_step({"--sensor-driver-setup", folder.file("PawnIO_setup.exe")}),
              static_cast<int>(SetupStepEnd::NotCopied));
}
