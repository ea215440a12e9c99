#include "hardware/hardware_reader.h"

#include <thread>

#include <gtest/gtest.h>

#include "fake_driver.h"

TEST(WindowsFacts, RegistryValues) {
    WindowsFactValues values;
    values.install_date = 0;
    values.release_id = "2009";
    values.current_build_number = "+19045";
    values.hiberboot_enabled = 1;
    WindowsFacts facts = windows_facts_from(values);
    EXPECT_FALSE(facts.install_time);
    EXPECT_EQ(facts.display_version, "2009");
    EXPECT_EQ(facts.build, 19045u);
    EXPECT_EQ(facts.fast_startup, FastStartup::On);

    values.display_version = "23H2";
    values.current_build = "22631x";
    values.hibernate_enabled = 0;
    facts = windows_facts_from(values);
    EXPECT_EQ(facts.display_version, "23H2");
    EXPECT_EQ(facts.build, 0u);  // CurrentBuild is there but not a number
    EXPECT_EQ(facts.fast_startup, FastStartup::Off);

    values.hiberboot_enabled.reset();
    EXPECT_EQ(windows_facts_from(values).fast_startup, FastStartup::Unknown);
    values.hiberboot_enabled = 0;
    values.hibernate_enabled = 1;
    EXPECT_EQ(windows_facts_from(values).fast_startup, FastStartup::Off);
}

namespace {

HardwareReaderEnv quiet_env() {
    HardwareReaderEnv env;
    env.new_monitor = [](bool elevated) {
        HardwareMonitor monitor;
        monitor.driver.elevated = elevated;
        return monitor;
    };
    env.read_facts = [] { return WindowsFacts{}; };
    env.collect_inventory = [] { return std::pair<HardwareInfo, HardwareKeys>{}; };
    env.refresh = nullptr;
    return env;
}

}  // namespace

TEST(HardwareReader, EndsWhenAPostFails) {
    HardwareReaderEnv env = quiet_env();
    int samples = 0;
    env.sample = [&](HardwareMonitor&, const HardwareInfo&, const HardwareKeys&) {
        ++samples;
        return HardwareSample{};
    };
    env.post = [](HardwareSampleMessage) { return false; };
    hardware_reader_worker(std::make_shared<std::atomic<bool>>(false), std::make_shared<std::atomic<bool>>(false),
                           false, env);
    EXPECT_EQ(samples, 1);
}

TEST(HardwareReader, StopFlagEndsTheWaitAndResetReopensTheDriver) {
    FakeDriver fake;
    HardwareReaderEnv env = quiet_env();
    env.new_monitor = [&](bool elevated) {
        HardwareMonitor monitor;
        monitor.driver.elevated = elevated;
        monitor.setup_env = [&](const HardwareInfo&) {
            DriverSetupEnv setup;
            setup.find_library = [] { return std::optional<std::string>("here"); };
            setup.load_library = [&](const std::string&) -> std::variant<DriverLibraryRef, std::string> {
                fake.calls.push_back("load library");
                return fake.library();
            };
            setup.cpu = [] { return CpuIdentity{CpuVendor::Other, 0}; };
            return setup;
        };
        return monitor;
    };
    env.sample = [](HardwareMonitor& monitor, const HardwareInfo& inventory, const HardwareKeys&) {
        return sample_hardware(monitor, inventory, {});
    };
    auto reset = std::make_shared<std::atomic<bool>>(false);
    auto stop = std::make_shared<std::atomic<bool>>(false);
    std::vector<HardwareSampleMessage> posted;
    std::chrono::steady_clock::time_point stopped_at;
    env.post = [&](HardwareSampleMessage message) {
        posted.push_back(std::move(message));
        if (posted.size() == 1) reset->store(true);
        if (posted.size() == 2) {
            stop->store(true);
            stopped_at = std::chrono::steady_clock::now();
        }
        return true;
    };
    hardware_reader_worker(reset, stop, true, env);
    const auto took = std::chrono::steady_clock::now() - stopped_at;
    ASSERT_EQ(posted.size(), 2u);
    EXPECT_LT(took, std::chrono::milliseconds(900));  // the one-second wait was cut short
    EXPECT_EQ(posted[1].monitor_text, "2.0.3");
    EXPECT_FALSE(reset->load());
    // The reset closed the first sessions (and unloaded the library) before the second load.
    const auto& calls = fake.calls;
    const auto second_load = std::find(std::find(calls.begin(), calls.end(), "load library") + 1, calls.end(),
                                       "load library");
    ASSERT_NE(second_load, calls.end());
    EXPECT_TRUE(fake.open_handles.empty());
    EXPECT_EQ(fake.count("close of a closed handle"), 0u);
}
