#include "sys/connections.h"

#include <algorithm>
#include <charconv>
#include <cstring>

#include "base/text.h"

namespace {

uint32_t word_at(std::span<const std::byte> row, size_t offset) {
    uint32_t v = 0;
    std::memcpy(&v, row.data() + offset, 4);
    return v;
}

uint16_t port_of(uint32_t field) { return static_cast<uint16_t>(((field & 0xff) << 8) | ((field >> 8) & 0xff)); }

SocketAddress address_at(std::span<const std::byte> row, size_t offset, bool v6, uint32_t port_field) {
    SocketAddress a;
    a.ip.v6 = v6;
    std::memcpy(a.ip.bytes.data(), row.data() + offset, v6 ? 16 : 4);
    a.port = port_of(port_field);
    return a;
}

bool is_tcp(MibTable kind) { return kind == MibTable::Tcp4 || kind == MibTable::Tcp6; }
bool is_v6(MibTable kind) { return kind == MibTable::Tcp6 || kind == MibTable::Udp6; }

std::optional<uint64_t> hex_number(std::string_view text) {
    uint64_t v = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), v, 16);
    if (error != std::errc() || end != text.data() + text.size() || text.empty()) return std::nullopt;
    return v;
}

// "0100007F:0016" (or four words for IPv6) as an address and port.
std::optional<SocketAddress> proc_address(std::string_view text, bool v6) {
    const size_t colon = text.find(':');
    const size_t digits = v6 ? 32 : 8;
    if (colon != digits) return std::nullopt;
    SocketAddress a;
    a.ip.v6 = v6;
    for (size_t w = 0; w < digits / 8; ++w) {
        const auto word = hex_number(text.substr(w * 8, 8));
        if (!word) return std::nullopt;
        const auto value = static_cast<uint32_t>(*word);
        std::memcpy(a.ip.bytes.data() + w * 4, &value, 4);
    }
    const auto port = hex_number(text.substr(colon + 1));
    if (!port || *port > 0xffff) return std::nullopt;
    a.port = static_cast<uint16_t>(*port);
    return a;
}

}  // namespace

size_t mib_row_size(MibTable table) {
    switch (table) {
    case MibTable::Tcp4: return 24;
    case MibTable::Tcp6: return 56;
    case MibTable::Udp4: return 12;
    case MibTable::Udp6: return 28;
    }
    return 24;
}

ConnState conn_state_from_mib(uint32_t state) {
    switch (state) {
    case 2: return ConnState::Listening;
    case 3:
    case 4: return ConnState::Connecting;
    case 5: return ConnState::Open;
    default: return ConnState::Closing;
    }
}

std::vector<ConnectionRow> parse_mib_table(std::span<const std::byte> table, MibTable kind) {
    std::vector<ConnectionRow> rows;
    if (table.size() < 4) return rows;
    const size_t size = mib_row_size(kind);
    const size_t count = std::min<size_t>(word_at(table, 0), (table.size() - 4) / size);
    for (size_t i = 0; i < count; ++i) {
        const auto r = table.subspan(4 + i * size, size);
        ConnectionRow row;
        row.protocol = is_tcp(kind) ? protocol_tcp : protocol_udp;
        switch (kind) {
        case MibTable::Tcp4:
            row.state = conn_state_from_mib(word_at(r, 0));
            row.local = address_at(r, 4, false, word_at(r, 8));
            row.remote = address_at(r, 12, false, word_at(r, 16));
            row.pid = word_at(r, 20);
            break;
        case MibTable::Tcp6:
            row.local = address_at(r, 0, true, word_at(r, 20));
            row.remote = address_at(r, 24, true, word_at(r, 44));
            row.state = conn_state_from_mib(word_at(r, 48));
            row.pid = word_at(r, 52);
            break;
        case MibTable::Udp4:
            row.local = address_at(r, 0, false, word_at(r, 4));
            row.pid = word_at(r, 8);
            break;
        case MibTable::Udp6:
            row.local = address_at(r, 0, true, word_at(r, 20));
            row.pid = word_at(r, 24);
            break;
        }
        if (row.protocol == protocol_udp) row.state = ConnState::Open;
        if (row.state == ConnState::Listening) row.remote.reset();
        rows.push_back(row);
    }
    return rows;
}

size_t grown_table_size(size_t needed) { return (needed + 4096 + 7) / 8 * 8; }

ConnState conn_state_from_linux(uint32_t state) {
    switch (state) {
    case 0x0A: return ConnState::Listening;
    case 0x02:
    case 0x03:
    case 0x0C: return ConnState::Connecting;
    case 0x01: return ConnState::Open;
    default: return ConnState::Closing;
    }
}

std::vector<ConnectionRow> parse_proc_net(std::string_view text, MibTable kind,
                                          const std::unordered_map<uint64_t, uint32_t>& owners) {
    std::vector<ConnectionRow> rows;
    bool header = true;
    while (!text.empty()) {
        const size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
        if (header) {
            header = false;
            continue;
        }
        std::string_view fields[10];
        size_t n = 0;
        while (n < 10) {
            const size_t start = line.find_first_not_of(' ');
            if (start == std::string_view::npos) break;
            line.remove_prefix(start);
            const size_t stop = std::min(line.find(' '), line.size());
            fields[n++] = line.substr(0, stop);
            line.remove_prefix(stop);
        }
        if (n < 10) continue;
        const auto local = proc_address(fields[1], is_v6(kind));
        const auto remote = proc_address(fields[2], is_v6(kind));
        const auto state = hex_number(fields[3]);
        const auto inode = parse_whole_number<uint64_t>(fields[9]);
        if (!local || !remote || !state) continue;
        ConnectionRow row;
        row.local = *local;
        row.protocol = is_tcp(kind) ? protocol_tcp : protocol_udp;
        row.state = is_tcp(kind) ? conn_state_from_linux(static_cast<uint32_t>(*state)) : ConnState::Open;
        if (is_tcp(kind) && row.state != ConnState::Listening) row.remote = *remote;
        if (inode) {
            const auto owner = owners.find(*inode);
            if (owner != owners.end()) row.pid = owner->second;
        }
        rows.push_back(row);
    }
    return rows;
}
