// The list of versions: every release taken has a valid version, a plain package name and a
// SHA-256 of 64 hex digits, and the newest is one of them.
#include "settings/update_manager.h"
#include "settings/versions.h"

#include "fuzz_check.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const auto releases = parse_update_feed(fuzz_text(data, size));
    if (!releases) return 0;
    for (const UpdateRelease& r : *releases) {
        fuzz_check(!r.version.empty() && parse_version_text(r.version) == r.version, "the version is valid");
        fuzz_check(!r.package.empty() && r.package.find_first_of("\\/:") == std::string::npos, "the package is a plain name");
        fuzz_check(r.sha256.size() == 64 && r.sha256.find_first_not_of("0123456789abcdef") == std::string::npos,
                   "the checksum is 64 hex digits");
    }
    if (const auto newest = newest_release(*releases, "1.0.0")) {
        fuzz_check(compare_versions(newest->version, "1.0.0") > 0, "the newest is newer");
        for (const UpdateRelease& r : *releases)
            fuzz_check(compare_versions(r.version, newest->version) <= 0, "no release is newer than the newest");
    }
    return 0;
}
