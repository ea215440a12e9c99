/*
 * Reduces the connection table to counts and plain words. pids_with_connections counts each pid's
 * live TCP rows. summarize_connections gathers the rows of a set of pids into active, listening
 * and UDP counts, plus counts per remote address, each tagged by address_reach.
 * connection_summary_text turns such a summary into one sentence, and endpoint_text names an
 * address together with its port's purpose.
 */
#include "activity/connections.h"

#include <fmt/format.h>

#include <algorithm>
#include <map>
#include <set>

namespace {

bool in_v4(const IpAddress& ip, uint8_t a, uint8_t b, int prefix) {
    const uint32_t value = uint32_t{ip.bytes[0]} << 24 | uint32_t{ip.bytes[1]} << 16 | uint32_t{ip.bytes[2]} << 8 | ip.bytes[3];
    const uint32_t net = uint32_t{a} << 24 | uint32_t{b} << 16;
    const uint32_t mask = prefix == 0 ? 0 : ~uint32_t{0} << (32 - prefix);
    return (value & mask) == (net & mask);
}

// An unlisted port gives the empty string, which endpoint_text replaces with the port number.
std::string_view port_word(uint16_t port) {
    switch (port) {
    case 20:
    case 21: return "file transfer";
    case 22: return "secure shell";
    case 25:
    case 465:
    case 587: return "sending mail";
    case 53: return "name lookups";
    case 67:
    case 68: return "network setup";
    case 80:
    case 8080: return "web";
    case 110:
    case 143:
    case 993:
    case 995: return "mail";
    case 123: return "clock";
    case 139:
    case 445: return "file sharing";
    case 443:
    case 8443: return "secure web";
    case 1900: return "device discovery";
    case 3389: return "Remote Desktop";
    case 5353:
    case 5355: return "local names";
    default: return "";
    }
}

}  // namespace

std::unordered_map<uint32_t, uint64_t> pids_with_connections(const ConnectionTable& rows) {
    std::unordered_map<uint32_t, uint64_t> counts;
    for (const ConnectionRow& r : rows) {
        // A pid with no such rows is absent from the map rather than present with 0.
        if (r.protocol == protocol_tcp && (r.state == ConnState::Connecting || r.state == ConnState::Open)) ++counts[r.pid];
    }
    return counts;
}

AddressReach address_reach(const IpAddress& address) {
    const IpAddress ip = unmapped(address);
    if (!ip.v6) {
        const bool zero = ip.bytes[0] == 0 && ip.bytes[1] == 0 && ip.bytes[2] == 0 && ip.bytes[3] == 0;
        if (ip.bytes[0] == 127 || zero) return AddressReach::ThisPc;
        const bool broadcast = ip.bytes[0] == 255 && ip.bytes[1] == 255 && ip.bytes[2] == 255 && ip.bytes[3] == 255;
        if (in_v4(ip, 10, 0, 8) || in_v4(ip, 172, 16, 12) || in_v4(ip, 192, 168, 16) || in_v4(ip, 169, 254, 16) ||
            in_v4(ip, 100, 64, 10) || in_v4(ip, 224, 0, 4) || broadcast)
            return AddressReach::LocalNetwork;
        return AddressReach::Internet;
    }
    const bool leading_zeros = std::all_of(ip.bytes.begin(), ip.bytes.begin() + 15, [](uint8_t b) { return b == 0; });
    // :: and ::1 are this PC. ff00::/8, fc00::/7 and fe80::/10 are the local network, and the rest
    // is the internet.
    if (leading_zeros && ip.bytes[15] <= 1) return AddressReach::ThisPc;
    if (ip.bytes[0] == 0xff || (ip.bytes[0] & 0xfe) == 0xfc || (ip.bytes[0] == 0xfe && (ip.bytes[1] & 0xc0) == 0x80))
        return AddressReach::LocalNetwork;
    return AddressReach::Internet;
}

ConnectionSummary summarize_connections(const ConnectionTable& rows, std::span<const uint32_t> pids) {
    ConnectionSummary s;
    std::map<SocketAddress, uint64_t> peers;
    for (const ConnectionRow& r : rows) {
        // A row counts only when its pid is in the list; the search is linear for each row.
        if (std::find(pids.begin(), pids.end(), r.pid) == pids.end()) continue;
        if (r.protocol == protocol_udp) {
            ++s.udp;
        } else if (r.state == ConnState::Listening) {
            ++s.listening;
        } else if (r.state != ConnState::Closing) {
            ++s.active;
            if (r.remote) ++peers[*r.remote];
        }
    }
    // The map is in address order, which the stable sort by count keeps for equal counts.
    for (const auto& [addr, count] : peers) s.peers.push_back({addr, count, address_reach(addr.ip)});
    std::stable_sort(s.peers.begin(), s.peers.end(), [](const PeerCount& a, const PeerCount& b) { return a.count > b.count; });
    return s;
}

std::string connection_summary_text(const ConnectionSummary& s) {
    std::string text;
    if (s.active > 0) {
        std::set<IpAddress> places;
        // Places are distinct IP addresses, with ports ignored. Fewer than two, none included,
        // read as "one place".
        for (const PeerCount& p : s.peers) places.insert(p.addr.ip);
        const std::string_view word = s.active == 1 ? "connection" : "connections";
        text = places.size() >= 2 ? fmt::format("{} {} to {} places", s.active, word, places.size())
                                  : fmt::format("{} {} to one place", s.active, word);
    }
    if (s.listening > 0) {
        if (!text.empty()) text += ", ";
        text += fmt::format("waits for connections on {} {}", s.listening, s.listening == 1 ? "port" : "ports");
    }
    // When nothing is active or listening, the text is "None open" if UDP rows exist, else "None".
    if (text.empty()) return s.udp > 0 ? "None open" : "None";
    // Capitalizes an ASCII first letter, so "waits for…" becomes "Waits for…". Text that starts
    // with a count is left unchanged.
    if (text[0] >= 'a' && text[0] <= 'z') text[0] = static_cast<char>(text[0] - 'a' + 'A');
    return text;
}

std::string endpoint_text(const SocketAddress& addr) {
    const std::string address = ip_text(unmapped(addr.ip));
    const std::string_view word = port_word(addr.port);
    // Example: port 443 gives "…, secure web", while port 5228 gives "…, port 5228".
    return word.empty() ? fmt::format("{}, port {}", address, addr.port) : fmt::format("{}, {}", address, word);
}
