/*
 * Tests the ordering of the device-to-drive map, the helpers that turn raw Windows answers into
 * strings, the reverse-lookup worker with an injected resolver, and the real lookup and drive map
 * on each platform. The worker test passes both the poster and the lookup as lambdas, so it
 * records each address asked for and what gets posted.
 */
#include "activity/drive_map.h"

#include <gtest/gtest.h>

#include <algorithm>

// The longest device name sorts first, so a shorter prefix such as Volume1 cannot claim a Volume10
// path. Names of equal length keep their input order, so Volume1 stays ahead of Volume2.
TEST(DriveMap, LongestDeviceFirstStable) {
    std::vector<DriveDevice> map = {{"\\Device\\HarddiskVolume1", "C:"},
                                    {"\\Device\\HarddiskVolume2", "D:"},
                                    {"\\Device\\HarddiskVolume10", "E:"},
                                    {"\\Device\\CdRom0", "F:"}};
    sort_drive_map(map);
    const std::vector<DriveDevice> expected = {{"\\Device\\HarddiskVolume10", "E:"},
                                               {"\\Device\\HarddiskVolume1", "C:"},
                                               {"\\Device\\HarddiskVolume2", "D:"},
                                               {"\\Device\\CdRom0", "F:"}};
    EXPECT_EQ(map, expected);
}

TEST(DriveMap, AnswersOfWindows) {
    // The explicit length keeps the embedded NULs in the string, and the result stops at the first
    // one. Input with no NUL is returned whole, and a lone high surrogate is converted to U+FFFD.
    EXPECT_EQ(first_wide_string(std::u16string(u"\\Device\\HarddiskVolume1\0\\Other\0", 32)), "\\Device\\HarddiskVolume1");
    EXPECT_EQ(first_wide_string(u"no nul"), "no nul");
    EXPECT_EQ(first_wide_string(std::u16string(u"\xD800x\0", 3)), "\uFFFDx");
    // An empty answer and an answer that is an IP literal, v4 or v6, both count as no name.
    EXPECT_EQ(host_name_answer("localhost"), "localhost");
    EXPECT_FALSE(host_name_answer(""));
    EXPECT_FALSE(host_name_answer("10.0.0.2"));
    EXPECT_FALSE(host_name_answer("fe80::1"));
}

TEST(ReverseLookupWorker, KeepsNamedInOrder) {
    const std::vector<IpAddress> addresses = {IpAddress::v4(1, 1, 1, 1), IpAddress::v4(2, 2, 2, 2), IpAddress::v4(3, 3, 3, 3)};
    std::vector<IpAddress> asked;
    NamedAddresses posted;
    // Lookup is called once per address, in input order. Addresses it cannot name are dropped, and
    // the rest are posted in one call in their original order.
    reverse_lookup_worker(
        addresses, [&](NamedAddresses named) { posted = std::move(named); },
        [&](const IpAddress& ip) -> std::optional<std::string> {
            asked.push_back(ip);
            if (ip.bytes[0] == 2) return std::nullopt;
            return "host" + std::to_string(ip.bytes[0]);
        });
    EXPECT_EQ(asked, addresses);
    EXPECT_EQ(posted, (NamedAddresses{{IpAddress::v4(1, 1, 1, 1), "host1"}, {IpAddress::v4(3, 3, 3, 3), "host3"}}));
}

TEST(ReverseLookup, Loopback) {
    // Both trees name 127.0.0.1 "localhost" (Wine included); an unnamed documentation address has none.
    EXPECT_EQ(reverse_lookup(IpAddress::v4(127, 0, 0, 1)), "localhost");
#ifdef _WIN32
    const auto map = drive_device_map();
    // A drive counts only when it appears in the map with a non-empty device path.
    const auto has = [&](std::string_view drive) {
        return std::any_of(map.begin(), map.end(), [&](const DriveDevice& d) { return d.drive == drive && !d.device.empty(); });
    };
    EXPECT_TRUE(has("C:"));
    EXPECT_TRUE(has("Z:"));
#else
    EXPECT_TRUE(drive_device_map().empty());
#endif
}
