// The package index at the end of a setup file: an index read places every file inside the
// bytes before it, names each by a plain name once, and carries a valid version.
#include "settings/installation.h"
#include "settings/versions.h"

#include "fuzz_check.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view image = fuzz_text(data, size);
    const std::optional<uint64_t> end = signed_data_end(image);
    fuzz_check(!end || *end <= size, "the signed bytes end inside the file");
    const Result<SetupPayload> payload = parse_setup_payload(image);
    if (!payload) return 0;
    fuzz_check(parse_version_text(payload->version) == payload->version && !payload->version.empty(),
               "the version is valid");
    for (const PayloadFile& file : payload->files) {
        fuzz_check(file.offset <= *end && file.size <= *end - file.offset, "a file lies inside the signed bytes");
        fuzz_check(!file.name.empty() && file.name.find_first_of("\\/:") == std::string::npos, "a name is plain");
        (void)payload_file_bytes(image, file);
    }
    return 0;
}
