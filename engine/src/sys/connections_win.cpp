#include "sys/connections.h"

#include <winsock2.h>
#include <ws2tcpip.h>
#include <iphlpapi.h>

#include <vector>

namespace {

// One table, asked at most four times; none when it cannot be read.
std::optional<std::vector<ConnectionRow>> read_table(MibTable kind) {
    const bool tcp = kind == MibTable::Tcp4 || kind == MibTable::Tcp6;
    const ULONG family = kind == MibTable::Tcp6 || kind == MibTable::Udp6 ? AF_INET6 : AF_INET;
    size_t size = 16384;
    for (int call = 0; call < 4; ++call) {
        std::vector<uint64_t> buffer((size + 7) / 8, 0);
        DWORD asked = static_cast<DWORD>(buffer.size() * 8);
        const DWORD status = tcp ? GetExtendedTcpTable(buffer.data(), &asked, FALSE, family, TCP_TABLE_OWNER_PID_ALL, 0)
                                 : GetExtendedUdpTable(buffer.data(), &asked, FALSE, family, UDP_TABLE_OWNER_PID, 0);
        if (status == NO_ERROR)
            return parse_mib_table(std::as_bytes(std::span(buffer)).first(std::min<size_t>(asked, buffer.size() * 8)), kind);
        if (status != ERROR_INSUFFICIENT_BUFFER) return std::nullopt;
        size = grown_table_size(asked);
    }
    return std::nullopt;
}

}  // namespace

std::optional<ConnectionTable> list_connections() {
    auto table = read_table(MibTable::Tcp4);
    if (!table) return std::nullopt;
    for (const MibTable kind : {MibTable::Tcp6, MibTable::Udp4, MibTable::Udp6}) {
        if (auto rows = read_table(kind)) table->insert(table->end(), rows->begin(), rows->end());
    }
    return table;
}
