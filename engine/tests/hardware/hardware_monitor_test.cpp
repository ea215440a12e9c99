#include "hardware/hardware_monitor.h"

#include <thread>

#include <gtest/gtest.h>

#include "fake_driver.h"

using std::chrono::seconds;

TEST(HardwareMonitor, WithoutTheDriverTheSampleStillStands) {
    HardwareMonitor monitor = new_hw_monitor(true);
    HardwareInfo inventory;
    inventory.drives.resize(2);
    inventory.drives[1].temperature_c = 41.0f;
    std::this_thread::sleep_for(std::chrono::milliseconds(100));  // processor times move in 10 ms ticks
    const HardwareSample sample = sample_hardware(monitor, inventory, {AdapterLuid{1, 2}});
    EXPECT_TRUE(monitor.driver.driver_tried);
    EXPECT_EQ(sample.driver.kind, DriverStatus::Kind::NotInstalled);
    EXPECT_EQ(sample.cpu_module.kind, ModuleStatus::Kind::NotTried);
    EXPECT_EQ(sample.superio.kind, SuperIoStatus::Kind::NotTried);
    EXPECT_EQ(sample.gpus.size(), 1u);
    EXPECT_EQ(sample.drive_temps, (std::vector<std::optional<float>>{std::nullopt, 41.0f}));
#ifndef _WIN32
    EXPECT_GT(sample.mem_total, 0u);
    EXPECT_FALSE(sample.cores.empty());  // Linux reads /proc/stat; Wine refuses the counters
#endif
    EXPECT_TRUE(sample.board_temps.empty());
}

TEST(HardwareMonitor, ResetDropsSessionsBeforeTheNextSetup) {
    FakeDriver fake;
    HardwareMonitor monitor = new_hw_monitor(true);
    int setups = 0;
    monitor.setup_env = [&](const HardwareInfo&) {
        ++setups;
        DriverSetupEnv env;
        env.find_library = [] { return std::optional<std::string>("here"); };
        env.load_library = [&](const std::string&) -> std::variant<DriverLibraryRef, std::string> {
            return fake.library();
        };
        env.cpu = [] { return CpuIdentity{CpuVendor::Other, 0}; };
        return env;
    };
    sample_hardware(monitor, {}, {});
    sample_hardware(monitor, {}, {});
    EXPECT_EQ(setups, 1);
    reset_driver(monitor.driver);
    EXPECT_TRUE(fake.unloaded);
    const HardwareSample after = sample_hardware(monitor, {}, {});
    EXPECT_EQ(setups, 2);
    EXPECT_EQ(after.driver.kind, DriverStatus::Kind::Ready);
    EXPECT_EQ(after.cpu_module.kind, ModuleStatus::Kind::NotCovered);
    EXPECT_EQ(fake.count("close of a closed handle"), 0u);
}

TEST(HardwareMonitor, NetworkRate) {
    const std::chrono::steady_clock::time_point t{seconds(50)};
    EXPECT_FALSE(network_rate(std::nullopt, t, 100));
    EXPECT_EQ(network_rate(std::pair{t, uint64_t{100}}, t + seconds(2), 300), 100.0);
    EXPECT_FALSE(network_rate(std::pair{t, uint64_t{100}}, t, 300));
    EXPECT_FALSE(network_rate(std::pair{t, uint64_t{100}}, t - seconds(1), 300));
    EXPECT_FALSE(network_rate(std::pair{t, uint64_t{300}}, t + seconds(1), 100));
}
