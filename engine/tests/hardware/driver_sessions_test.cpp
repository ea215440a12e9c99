#include "hardware/driver_sessions.h"

#include <algorithm>

#include <gtest/gtest.h>

#include "fake_driver.h"
#include "hardware/driver_loader.h"
#include "sys/env.h"

namespace {

const uint8_t image[4] = {1, 2, 3, 4};

struct DriverBench {
    FakeDriver fake;
    DriverState state;
    CpuIdentity cpu{CpuVendor::Intel, 6};
    std::optional<std::string> folder = std::string("C:\\Program Files\\PawnIO");
    std::string processor_name;
    bool with_version = true;
    std::vector<std::string> loads;

    DriverSetupEnv env() {
        DriverSetupEnv env;
        env.find_library = [this] { return folder; };
        env.load_library = [this](const std::string& f) -> std::variant<DriverLibraryRef, std::string> {
            loads.push_back(f);
            return fake.library(with_version);
        };
        env.cpu = [this] { return cpu; };
        env.processor_name = processor_name;
        env.modules = {image, image, image};
        return env;
    }
    void run() {
        state.elevated = true;
        setup_driver(state, env());
    }
};

}  // namespace

TEST(DriverSetup, WithoutTheLibraryOrRights) {
    DriverBench s;
    s.folder.reset();
    s.run();
    EXPECT_EQ(s.state.driver_status.kind, DriverStatus::Kind::NotInstalled);
    EXPECT_EQ(s.state.processor_status.kind, ModuleStatus::Kind::NotTried);
    EXPECT_EQ(s.state.superio_status.kind, SuperIoStatus::Kind::NotTried);

    DriverBench admin;
    setup_driver(admin.state, admin.env());
    EXPECT_EQ(admin.state.driver_status.kind, DriverStatus::Kind::NeedsAdmin);
    EXPECT_TRUE(admin.loads.empty());
    EXPECT_TRUE(admin.fake.calls.empty());
}

TEST(DriverSetup, RefusedOpenUnloadsTheLibrary) {
    DriverBench s;
    s.fake.open_result = int32_t(0xD0000022);
    s.run();
    EXPECT_EQ(s.state.driver_status, (DriverStatus{DriverStatus::Kind::Refused, "access was denied"}));
    EXPECT_TRUE(s.fake.unloaded);
    EXPECT_FALSE(s.state.driver.has_value());
}

TEST(DriverSetup, IntelModuleChipAndVersion) {
    DriverBench s;
    s.fake.msrs = {{0x1A2, 100u << 16}, {0x606, 14u << 8}, {0x1B1, 45u << 16}, {0x611, 1000}};
    s.fake.add_chip(1, 0xD42B);
    s.fake.slots[1].hwm[{4, 0x90}] = 35;
    s.run();
    EXPECT_EQ(s.state.driver_status.kind, DriverStatus::Kind::Ready);
    EXPECT_EQ(s.state.processor_status, (ModuleStatus{ModuleStatus::Kind::Ready, "IntelMSR"}));
    EXPECT_EQ(s.state.superio_status, (SuperIoStatus{SuperIoStatus::Kind::Found, 0, "Nuvoton NCT6798D"}));
    ASSERT_TRUE(s.state.driver);
    EXPECT_EQ(s.state.driver->version, "2.0.3");
    EXPECT_EQ(s.state.driver->superio->base, 0x290);
    EXPECT_EQ(s.state.driver->superio->kind, 7);
    EXPECT_EQ(s.fake.count("port access without"), 0u);
    EXPECT_EQ(s.fake.count("config access without"), 0u);
    EXPECT_TRUE(s.fake.held_mutexes.empty());
    // Each slot probe enters and leaves configuration mode under the mutex.
    EXPECT_EQ(s.fake.count("ioctl_pio_outb 0x2e 0xaa"), 1u);
    EXPECT_EQ(s.fake.count("ioctl_pio_outb 0x4e 0xaa"), 1u);

    auto& processor = *s.state.driver->processor;
    EXPECT_EQ(processor.kind, 1);
    const auto t0 = std::chrono::steady_clock::time_point(std::chrono::seconds(100));
    const auto first = read_processor(processor, t0);
    EXPECT_EQ(first.temperature, 55.0f);
    EXPECT_FALSE(first.power);
    s.fake.msrs[0x611] = 1000 + 16384 * 20;  // 20 J at 1/16384 J per count
    EXPECT_FLOAT_EQ(*read_processor(processor, t0 + std::chrono::seconds(2)).power, 10.0f);
    EXPECT_FALSE(read_processor(processor, t0 + std::chrono::seconds(2)).power);  // same tick

    const BoardLists board = read_board(s.state);
    ASSERT_EQ(board.temps.size(), 1u);
    EXPECT_EQ(board.temps[0], (BoardReading{"SYSTIN", "Board", 35}));
    EXPECT_EQ(board.fans.size(), 7u);  // kind 7 has the seventh fan
    EXPECT_EQ(s.fake.bank, 0);  // the bank was put back
}

TEST(DriverSetup, AmdFamilies) {
    DriverBench old;
    old.cpu = {CpuVendor::Amd, 0x16};
    old.run();
    EXPECT_EQ(old.state.driver_status.kind, DriverStatus::Kind::Ready);
    EXPECT_EQ(old.state.processor_status.kind, ModuleStatus::Kind::NotCovered);
    EXPECT_EQ(old.state.superio_status.kind, SuperIoStatus::Kind::NoChip);

    DriverBench zen;
    zen.cpu = {CpuVendor::Amd, 0x17};
    zen.processor_name = "AMD Ryzen 7 1700X Eight-Core Processor";
    zen.fake.msrs = {{0xC0010299, 16u << 8}, {0xC001029B, 0}};
    zen.fake.smn[0x59800] = (80u * 8) << 21;
    zen.run();
    EXPECT_EQ(zen.state.processor_status, (ModuleStatus{ModuleStatus::Kind::Ready, "AMDFamily17"}));
    auto& processor = *zen.state.driver->processor;
    EXPECT_EQ(read_processor(processor, {}).temperature, 60.0f);
    EXPECT_EQ(zen.fake.count("SMN read without"), 0u);
    zen.fake.busy_mutexes.insert(pci_mutex_name);
    EXPECT_FALSE(read_processor(processor, {}).temperature);
}

TEST(DriverSetup, NotSupportedModuleIsNotCovered) {
    DriverBench s;
    s.fake.load_result = int32_t(0xD00000BB);
    s.run();
    EXPECT_EQ(s.state.driver_status.kind, DriverStatus::Kind::Ready);
    EXPECT_EQ(s.state.processor_status.kind, ModuleStatus::Kind::NotCovered);
    EXPECT_EQ(s.state.superio_status, (SuperIoStatus{SuperIoStatus::Kind::Failed, 0, "it does not support this"}));
    EXPECT_TRUE(s.fake.open_handles.empty());
}

TEST(DriverSetup, MissingModuleImages) {
    DriverBench s;
    DriverSetupEnv env = s.env();
    env.modules = {};
    s.state.elevated = true;
    setup_driver(s.state, env);
    EXPECT_EQ(s.state.processor_status, (ModuleStatus{ModuleStatus::Kind::Failed, "its module is not in this build"}));
    EXPECT_EQ(s.state.superio_status.text, "its module is not in this build");
}

TEST(DriverSetup, ResetClosesEverythingOnceAndSetsUpAgain) {
    DriverBench s;
    s.fake.msrs = {{0x1A2, 255u << 16}, {0x606, 0}, {0x611, 0}};
    s.fake.add_chip(0, 0xC560);
    s.run();
    EXPECT_EQ(s.state.driver->processor->kind, 0);  // TjMax 255 is not usable
    EXPECT_FALSE(read_processor(*s.state.driver->processor, {}).temperature);
    EXPECT_EQ(s.fake.open_handles.size(), 2u);
    reset_driver(s.state);
    EXPECT_TRUE(s.fake.open_handles.empty());
    EXPECT_TRUE(s.fake.open_mutexes.empty());
    EXPECT_TRUE(s.fake.unloaded);
    EXPECT_FALSE(s.state.driver_tried);
    EXPECT_EQ(s.state.driver_status.kind, DriverStatus::Kind::Ready);  // kept until the next setup
    s.fake.unloaded = false;
    s.run();
    EXPECT_EQ(s.fake.open_handles.size(), 2u);
    EXPECT_EQ(s.fake.count("close of a closed handle"), 0u);
}

TEST(SuperIoSearch, Outcomes) {
    {
        FakeDriver fake;
        fake.add_chip(0, 0x1234);
        auto [session, status] = find_superio_chip(fake.library(), image);
        EXPECT_FALSE(session);
        EXPECT_EQ(superio_status_text(status), "UnknownChip(4660)");
        EXPECT_TRUE(fake.open_handles.empty());
        EXPECT_TRUE(fake.open_mutexes.empty());
    }
    {
        FakeDriver fake;
        fake.add_chip(0, 0xD42B);
        fake.busy_mutexes.insert(isa_mutex_name);
        auto [session, status] = find_superio_chip(fake.library(), image);
        EXPECT_EQ(status.text, "another program kept the chip busy");
        EXPECT_EQ(fake.count("ioctl_"), 0u);
        EXPECT_TRUE(fake.open_handles.empty());
    }
    {
        FakeDriver fake;
        fake.mutex_fails = true;
        EXPECT_EQ(find_superio_chip(fake.library(), image).second.text, "its lock could not be made");
    }
    {
        FakeDriver fake;
        fake.add_chip(0, 0xD42B);
        fake.slots[0].config[0x30] = 0;
        EXPECT_EQ(find_superio_chip(fake.library(), image).second.text, "its hardware monitor is switched off");
        EXPECT_TRUE(fake.calls.back().starts_with("close"));
    }
    {
        FakeDriver fake;
        fake.add_chip(0, 0xD42B);
        fake.slots[0].hwm[{0x80, 0x4F}] = 0x12;
        EXPECT_EQ(find_superio_chip(fake.library(), image).second.text, "it did not answer as a Nuvoton chip does");
    }
    {
        FakeDriver fake;
        fake.add_chip(0, 0xD42B);
        fake.failing["ioctl_find_bars"] = int32_t(0x80070005);
        EXPECT_EQ(find_superio_chip(fake.library(), image).second.text, "Windows refused access");
        EXPECT_TRUE(fake.held_mutexes.empty());
    }
}

TEST(SuperIoReading, WindowsBusyChipAndFailedReads) {
    FakeDriver fake;
    fake.add_chip(0, 0xD350);  // kind 4: six fans
    auto& hwm = fake.slots[0].hwm;
    hwm[{4, 0x80}] = 150;  // 1.2 V core
    hwm[{4, 0x87}] = 56;   // 0.9 V standby: left out
    hwm[{4, 0x88}] = 188;  // 3.0 V battery
    hwm[{4, 0x90}] = 0x80;  // -128 °C: left out
    hwm[{4, 0x91}] = 40;
    hwm[{4, 0xC2}] = 0x04;
    hwm[{4, 0xC3}] = 0xB0;  // 1200 RPM
    hwm[{4, 0xC4}] = 0xFF;  // 65,535 RPM: left out
    DriverState state;
    state.driver = DriverSessions{};
    auto [session, status] = find_superio_chip(fake.library(), image);
    ASSERT_TRUE(session);
    state.driver->superio = std::move(session);
    fake.bank = 2;

    const BoardLists board = read_board(state);
    ASSERT_EQ(board.volts.size(), 2u);
    EXPECT_EQ(board.volts[0].key, "CPUVCORE");
    EXPECT_DOUBLE_EQ(board.volts[0].value, 1.2);
    EXPECT_EQ(board.volts[1].key, "VBAT");
    EXPECT_EQ(board.temps, (std::vector<BoardReading>{{"CPUTIN", "Processor socket", 40}}));
    ASSERT_EQ(board.fans.size(), 5u);  // six fans, one implausible, no AUXFANIN4
    EXPECT_EQ(board.fans[1], (BoardReading{"CPUFANIN", "Processor fan", 1200}));
    EXPECT_EQ(fake.bank, 2);
    EXPECT_EQ(fake.count("port access without"), 0u);

    fake.busy_mutexes.insert(isa_mutex_name);
    hwm[{4, 0x91}] = 50;
    EXPECT_EQ(read_board(state).temps[0].value, 40);  // the cached reading
    fake.busy_mutexes.clear();
    fake.failing["ioctl_pio_inb"] = int32_t(0x80070005);
    EXPECT_EQ(read_board(state).temps[0].value, 40);
    EXPECT_TRUE(fake.held_mutexes.empty());
    drop_driver_sessions(state);
    EXPECT_TRUE(fake.open_handles.empty());
}

TEST(DriverLoader, FolderChoice) {
    const auto has = [](std::initializer_list<std::string> folders) {
        return [list = std::vector<std::string>(folders)](const std::string& folder) {
            return std::find(list.begin(), list.end(), folder) != list.end();
        };
    };
    EXPECT_EQ(pick_pawnio_folder("\"C:\\Tools\\PawnIO\"", std::nullopt, has({"C:\\Tools\\PawnIO"})), "C:\\Tools\\PawnIO");
    const std::string fallback = join_path("C:\\Program Files", "PawnIO");
    EXPECT_EQ(pick_pawnio_folder("C:\\Empty", "C:\\Program Files", has({fallback})), fallback);
    EXPECT_EQ(pick_pawnio_folder("\"\"", std::nullopt, has({""})), std::nullopt);
    EXPECT_EQ(pick_pawnio_folder(std::nullopt, std::nullopt, has({})), std::nullopt);
    EXPECT_EQ(trim_char("\"\"x\"", '"'), "x");
}

TEST(DriverLoader, NotInstalledHere) {
    // No driver is ever installed on the build machines: the finder gives nothing.
    EXPECT_EQ(find_pawnio_library(), std::nullopt);
    EXPECT_EQ(std::get<std::string>(load_driver_library("/nonexistent")), "its library could not be checked");
}
