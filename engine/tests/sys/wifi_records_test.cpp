// The Wi-Fi records Windows gives: the connection's attributes and the list of access points,
// read from byte fixtures in the public layouts.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "sys/hardware_sources.h"

namespace {

struct Bytes {
    std::vector<std::byte> bytes;
    explicit Bytes(size_t size) : bytes(size, std::byte{0}) {}
    template <class T>
    Bytes& put(size_t at, T value) {
        std::memcpy(bytes.data() + at, &value, sizeof value);
        return *this;
    }
    Bytes& put_bssid(size_t at, const std::array<std::byte, 6>& bssid) {
        std::memcpy(bytes.data() + at, bssid.data(), bssid.size());
        return *this;
    }
};

std::array<std::byte, 6> bssid(uint8_t last) {
    return {std::byte{0x10}, std::byte{0x20}, std::byte{0x30}, std::byte{0x40}, std::byte{0x50}, std::byte{last}};
}

// A WLAN_BSS_LIST of entries with these last BSSID bytes, each at 2,412,000 kHz plus its index.
Bytes bss_list(const std::vector<uint8_t>& lasts, uint32_t count) {
    Bytes list(8 + lasts.size() * 360);
    list.put<uint32_t>(0, static_cast<uint32_t>(list.bytes.size())).put<uint32_t>(4, count);
    for (size_t i = 0; i < lasts.size(); ++i)
        list.put_bssid(8 + i * 360 + 40, bssid(lasts[i])).put<uint32_t>(8 + i * 360 + 92, 2'412'000 + static_cast<uint32_t>(i));
    return list;
}

}  // namespace

TEST(WifiRecords, ConnectionAttributes) {
    Bytes a(wifi_attributes_bytes);
    a.put<uint32_t>(556, 1).put_bssid(560, bssid(7)).put<uint32_t>(568, 10).put<uint32_t>(576, 80);
    a.put<uint32_t>(580, 866'700);
    for (const uint32_t security : {0u, 1u}) {
        a.put<uint32_t>(588, security);
        const auto parsed = parse_wifi_attributes(a.bytes);
        ASSERT_TRUE(parsed);
        // An open network's entry is listed only when the list is asked without security.
        EXPECT_EQ(parsed->security_enabled, security != 0);
        EXPECT_EQ(parsed->bss_type, 1u);
        EXPECT_EQ(parsed->bssid, bssid(7));
        EXPECT_EQ(parsed->phy_type, 10u);
        EXPECT_EQ(parsed->signal_quality, 80u);
        EXPECT_EQ(parsed->rx_kbps, 866'700u);
    }
    EXPECT_FALSE(parse_wifi_attributes(std::span(a.bytes).first(wifi_attributes_bytes - 1)));
}

TEST(WifiRecords, AccessPointFrequency) {
    struct Case {
        const char* what;
        Bytes list;
        std::optional<uint32_t> khz;
    };
    const Case cases[] = {
        {"the second entry is the connection's", bss_list({1, 7, 7}, 3), 2'412'001},
        {"no entry matches", bss_list({1, 2}, 2), std::nullopt},
        {"empty list", bss_list({}, 0), std::nullopt},
        {"a count past the bytes stops at the last whole entry", bss_list({1, 7}, 40), 2'412'001},
        {"the match lies past the count", bss_list({1, 7}, 1), std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(wifi_bss_centre_khz(c.list.bytes, bssid(7)), c.khz) << c.what;
    // A list cut inside its second entry reads the first only.
    const Bytes cut = bss_list({1, 7}, 2);
    EXPECT_EQ(wifi_bss_centre_khz(std::span(cut.bytes).first(cut.bytes.size() - 1), bssid(7)), std::nullopt);
    EXPECT_EQ(wifi_bss_centre_khz(std::span(cut.bytes).first(7), bssid(7)), std::nullopt);
}
