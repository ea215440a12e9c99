/*
 * Round-trips addresses between IpAddress and text: each formatted case must parse back to the
 * same address, and each malformed string must parse to no address.
 */
#include "base/socket_address.h"

#include <gtest/gtest.h>

namespace {

// Builds an IPv6 address by writing each 16-bit group high byte first; groups not given stay zero.
IpAddress v6(std::initializer_list<uint16_t> groups) {
    IpAddress ip{true, {}};
    int i = 0;
    for (const uint16_t g : groups) {
        ip.bytes[2 * i] = static_cast<uint8_t>(g >> 8);
        ip.bytes[2 * i + 1] = static_cast<uint8_t>(g);
        ++i;
    }
    return ip;
}

}  // namespace

TEST(IpText, Rfc5952) {
    // Following RFC 5952, the longest run of two or more zero groups becomes "::" and the first of
    // equal runs wins. Hex is lower case, and an address under the ::ffff prefix ends in dotted
    // IPv4.
    const std::pair<IpAddress, std::string_view> cases[] = {
        {IpAddress::v4(192, 168, 0, 1), "192.168.0.1"},
        {v6({0, 0, 0, 0, 0, 0, 0, 0}), "::"},
        {v6({0, 0, 0, 0, 0, 0, 0, 1}), "::1"},
        {v6({0x2001, 0xdb8, 0, 0, 0, 0, 0, 1}), "2001:db8::1"},
        {v6({0x2001, 0xdb8, 0, 1, 0, 0, 0, 1}), "2001:db8:0:1::1"},        // the longer run
        {v6({0x2001, 0xdb8, 0, 0, 1, 0, 0, 1}), "2001:db8::1:0:0:1"},      // the first of equal runs
        {v6({0x2001, 0xdb8, 0, 1, 1, 1, 1, 1}), "2001:db8:0:1:1:1:1:1"},   // one zero group stays
        {v6({0xFE80, 0, 0, 0, 0xABCD, 0, 0, 0}), "fe80::abcd:0:0:0"},
        {v6({0, 0, 0, 0, 0, 0xffff, 0x5db8, 0xd822}), "::ffff:93.184.216.34"},
        {v6({1, 0, 0, 0, 0, 0, 0, 0}), "1::"},
    };
    for (const auto& [ip, text] : cases) {
        EXPECT_EQ(ip_text(ip), text);
        EXPECT_EQ(parse_ip_text(text), ip) << text;
    }
}

TEST(ParseIpText, RejectsWhatIsNotOneAddress) {
    for (const std::string_view text : {"", "localhost", "1.2.3", "1.2.3.4.5", "256.1.1.1", "1.2.3.4 ", "1::2::3", ":::",
                                        "1:2:3:4:5:6:7", "1:2:3:4:5:6:7:8:9", "12345::", "g::1", "::1.2.3", "1::2:",
                                        "1.2.3.1234", "host.example"})
        EXPECT_FALSE(parse_ip_text(text)) << text;
    // Upper-case hex digits are accepted when parsing.
    EXPECT_EQ(parse_ip_text("::FFFF:1.2.3.4"), v6({0, 0, 0, 0, 0, 0xffff, 0x0102, 0x0304}));
    EXPECT_EQ(parse_ip_text("1:2:3:4:5:6:7:8"), v6({1, 2, 3, 4, 5, 6, 7, 8}));
}
