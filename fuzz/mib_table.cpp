// A connection table of any of the four kinds (first byte), any bytes at any length: never read
// past it, never more rows than fit, no remote address on a UDP or listening row.
#include "sys/connections.h"

#include "fuzz_check.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    const auto kind = static_cast<MibTable>(data[0] % 4);
    const size_t n = size - 1;
    const FuzzBlock copy(data, size, 1);
    const auto rows = parse_mib_table(copy.bytes(), kind);
    fuzz_check(n < 4 || rows.size() <= (n - 4) / mib_row_size(kind), "only rows that fit");
    for (const ConnectionRow& r : rows) {
        fuzz_check(!(r.protocol == protocol_udp || r.state == ConnState::Listening) || !r.remote,
                   "no remote address on a UDP or listening row");
        fuzz_check(r.protocol == protocol_tcp || r.state == ConnState::Open, "UDP rows are open");
    }
    return 0;
}
