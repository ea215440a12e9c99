// A staged package's record: a record read has a valid version, a plain package name and a
// SHA-256 of 64 hex digits, and writing it gives it back unchanged.
#include "settings/update_manager.h"
#include "settings/versions.h"

#include "fuzz_check.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::optional<StagedRecord> record = parse_staged_record(fuzz_text(data, size));
    if (!record) return 0;
    const UpdateRelease& r = record->release;
    fuzz_check(!r.version.empty() && parse_version_text(r.version) == r.version, "the version is valid");
    fuzz_check(!r.package.empty() && r.package.find_first_of("\\/:") == std::string::npos, "the package is a plain name");
    fuzz_check(r.sha256.size() == 64 && r.sha256.find_first_not_of("0123456789abcdef") == std::string::npos,
               "the checksum is 64 hex digits");
    fuzz_check(parse_staged_record(staged_record_text(*record)) == record, "the record reads back unchanged");
    return 0;
}
