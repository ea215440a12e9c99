// instance.txt: a record read from a text writes back to a text that reads back to the same
// record, and a text without a record stays without one.
#include "settings/instance.h"

#include "fuzz_check.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::optional<InstanceRecord> record = parse_instance_record(fuzz_text(data, size));
    if (!record) return 0;
    fuzz_check(!record->stamp.version.empty(), "a record has a version");
    fuzz_check(parse_instance_record(instance_record_text(*record)) == record, "the record reads back the same");
    return 0;
}
