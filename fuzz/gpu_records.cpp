// The GPU records Windows writes and the Linux DRM client text, fed any bytes: no parser reads
// past the block it was given (a heap block of exactly its size, which AddressSanitizer
// guards), names are valid UTF-8 with no blank at either end, and an enumeration gives no more
// adapters than its records that fit; the performance records are read exactly when they fit.
//
// Input: one byte choosing the parser, then the bytes (or text) it is given.
#include "base/text.h"
#include "sys/gpu.h"

#include "fuzz_check.h"

namespace {

void check_name(const std::string& name) {
    fuzz_check(valid_utf8(name) == name, "a name is valid UTF-8");
    fuzz_check(name.empty() || (name.front() != ' ' && name.back() != ' '), "a name is trimmed");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    const uint8_t choice = data[0];
    const size_t n = size - 1;
    const FuzzBlock block(data, size, 1);
    const std::span<const std::byte> bytes = block.bytes();

    switch (choice % 11) {
    case 0: {
        const uint32_t count = n > 0 ? static_cast<uint32_t>(data[1]) : 0;
        const auto adapters = parse_enumerated_adapters(bytes, count);
        fuzz_check(adapters.size() <= count, "no more adapters than were counted");
        fuzz_check(adapters.size() <= n / sizeof(KmtAdapterInfo), "no more adapters than records that fit");
        break;
    }
    case 1: check_name(parse_registry_adapter_name(bytes)); break;
    case 2:
        if (const auto node = parse_node_metadata(bytes)) check_name(node->friendly_name);
        break;
    case 3: (void)parse_adapter_statistics(bytes); break;
    case 4: (void)parse_segment_aperture(bytes); break;
    case 5: (void)parse_process_segment_bytes(bytes); break;
    case 6: (void)parse_process_node_time(bytes); break;
    case 7:
        if (const auto client = parse_drm_fdinfo(fuzz_text(data + 1, n))) {
            for (const auto& [engine, ns] : client->engine_ns) fuzz_check(!engine.empty(), "an engine has a name");
        }
        break;
    case 8: (void)parse_segment_resident(bytes); break;
    case 9:
        fuzz_check(parse_adapter_perf_data(bytes).has_value() == (n >= sizeof(KmtAdapterPerfData)),
                   "the performance figures are read exactly when they fit");
        break;
    case 10:
        fuzz_check(parse_adapter_perf_caps(bytes).has_value() == (n >= sizeof(KmtAdapterPerfDataCaps)),
                   "the limits are read exactly when they fit");
        break;
    }
    return 0;
}
