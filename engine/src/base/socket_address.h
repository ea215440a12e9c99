#pragma once
// Internet addresses as the connection tables and the trace report them, and their text.
#include <array>
#include <compare>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// An IPv4 or IPv6 address: its octets in order (IPv4 in the first four).
struct IpAddress {
    bool v6 = false;
    std::array<uint8_t, 16> bytes{};
    auto operator<=>(const IpAddress&) const = default;

    static IpAddress v4(uint8_t a, uint8_t b, uint8_t c, uint8_t d) { return {false, {a, b, c, d}}; }
};

// An address with its port (host order); for IPv6 the flow information and scope id are kept
// at 0 by the readers here.
struct SocketAddress {
    IpAddress ip;
    uint16_t port = 0;
    uint32_t flow_info = 0;
    uint32_t scope_id = 0;
    auto operator<=>(const SocketAddress&) const = default;
};

// The IPv4 address inside ::ffff:a.b.c.d, or the address itself.
IpAddress unmapped(const IpAddress& ip);

// Dotted IPv4, or IPv6 in the compressed lower-case form of RFC 5952 (::ffff:a.b.c.d for a
// mapped IPv4 address).
std::string ip_text(const IpAddress& ip);

// The address that a whole text spells (dotted IPv4, or IPv6 with "::" and an optional dotted
// tail); none for anything else.
std::optional<IpAddress> parse_ip_text(std::string_view text);
