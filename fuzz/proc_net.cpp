// /proc/net/tcp-like text of any kind (first byte): rows only from whole lines, the owner only
// from the owner map, and UDP rows open without a remote address.
#include "sys/connections.h"

#include <algorithm>

#include "fuzz_check.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    const auto kind = static_cast<MibTable>(data[0] % 4);
    const std::string_view text = fuzz_text(data + 1, size - 1);
    const std::unordered_map<uint64_t, uint32_t> owners = {{1, 11}, {2, 22}};
    const auto rows = parse_proc_net(text, kind, owners);
    fuzz_check(rows.size() <= static_cast<size_t>(std::count(text.begin(), text.end(), '\n')), "one row per line after the header");
    for (const ConnectionRow& r : rows) {
        fuzz_check(r.pid == 0 || r.pid == 11 || r.pid == 22, "owners come from the map");
        fuzz_check(r.protocol == protocol_tcp || (r.state == ConnState::Open && !r.remote), "UDP rows are open, no remote");
        fuzz_check(r.local.ip.v6 == (kind == MibTable::Tcp6 || kind == MibTable::Udp6), "the family of the table");
    }
    return 0;
}
