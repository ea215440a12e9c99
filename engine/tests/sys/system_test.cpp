#include "sys/system.h"

#include <gtest/gtest.h>

TEST(System, ProcStatTimesInWindowsTerms) {
    // user nice system idle iowait irq softirq steal guest guest_nice
    const auto times = parse_proc_stat_times("cpu  100 20 30 400 50 6 7 8 9 0\ncpu0 1 2 3 4 5 6 7 8 9 0\n");
    ASSERT_TRUE(times);
    EXPECT_EQ(times->user, 120u);
    EXPECT_EQ(times->idle, 450u);
    EXPECT_EQ(times->kernel, 30u + 6 + 7 + 8 + 450);

    EXPECT_FALSE(parse_proc_stat_times("cpu0 1 2 3 4 5 6 7 8\n"));
    EXPECT_FALSE(parse_proc_stat_times("cpu  1 2 3 4\n"));  // too short
    EXPECT_FALSE(parse_proc_stat_times("cpu  1 2 x 4 5 6 7 8\n"));
    EXPECT_FALSE(parse_proc_stat_times(""));
}

TEST(System, MeminfoTotalAndAvailable) {
    const auto memory = parse_meminfo("MemTotal:       16303588 kB\nMemFree:  1 kB\nMemAvailable:    9000000 kB\n");
    ASSERT_TRUE(memory);
    EXPECT_EQ(memory->total, 16303588ull * 1024);
    EXPECT_EQ(memory->available, 9000000ull * 1024);
    EXPECT_FALSE(parse_meminfo("MemTotal: 100 kB\nMemFree: 50 kB\n"));
}

TEST(System, OsReleaseName) {
    const struct {
        const char* text;
        std::optional<std::string> name;
    } cases[] = {
        {"NAME=\"Debian GNU/Linux\"\nPRETTY_NAME=\"Debian GNU/Linux 12 (bookworm)\"\nID=debian\n",
         "Debian GNU/Linux 12 (bookworm)"},
        {"PRETTY_NAME='Arch Linux'", "Arch Linux"},
        {"PRETTY_NAME=Plain", "Plain"},
        {"PRETTY_NAME=\"\"\n", std::nullopt},
        {"NAME=Debian\nXPRETTY_NAME=No\n", std::nullopt},
        {"PRETTY_NAME=\"", "\""},
        {"", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(parse_os_release_name(c.text), c.name) << c.text;
}

TEST(System, LiveReadings) {
    EXPECT_TRUE(read_system_times());
    const auto memory = read_memory_status();
    ASSERT_TRUE(memory);
    EXPECT_GT(memory->total, 0u);
    EXPECT_GE(processor_count(), 1u);
    EXPECT_FALSE(windows_folder().empty());
    EXPECT_NE(current_process_id(), 0u);
}
