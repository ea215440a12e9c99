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

TEST(HardwareMonitor, LoadBetweenTwoReadingsOfTheSystemTimes) {
    const SystemTimes before{100, 300, 100};
    const struct {
        SystemTimes now;
        std::optional<float> load;
    } cases[] = {
        {{150, 400, 200}, 0.75f},  // 200 of kernel and user time, 50 of it idle
        {{200, 400, 100}, 0.0f},   // all of it idle
        {{100, 300, 100}, std::nullopt},  // no time passed
        {{90, 400, 200}, std::nullopt},   // a count went back
        {{400, 400, 100}, std::nullopt},  // more idle than time
    };
    for (const auto& c : cases) EXPECT_EQ(load_between(before, c.now), c.load) << c.now.idle << " " << c.now.kernel;
}

// Without the processor counters (Wine refuses them) the load comes from the system's times, so
// the Summary's Processor tile shows a figure from the second sample on.
TEST(HardwareMonitor, WithoutCountersTheLoadStillComes) {
    HardwareMonitor monitor = new_hw_monitor(false);
    monitor.counters.reset();
    const HardwareInfo inventory;
    EXPECT_FALSE(sample_hardware(monitor, inventory, {}).cpu_load);
    std::optional<float> load;
    for (int i = 0; i < 600 && !load; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));  // a poll: times move in 10 ms ticks
        load = sample_hardware(monitor, inventory, {}).cpu_load;
    }
    ASSERT_TRUE(load);
    EXPECT_GE(*load, 0.0f);
    EXPECT_LE(*load, 1.0f);
}
