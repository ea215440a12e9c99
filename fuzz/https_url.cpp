// Release and redirect addresses, fed any text: a split address has a non-empty lower-case
// host of letters, digits, "-" and ".", a path that begins with "/", and joins back to an
// address that splits the same way.
#include "hardware/driver_install.h"

#include <string>

#include "fuzz_check.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const auto split = split_https_url(fuzz_text(data, size));
    if (!split) return 0;
    fuzz_check(!split->host.empty(), "the host is not empty");
    for (char c : split->host)
        fuzz_check((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.', "the host is plain");
    fuzz_check(split->path.starts_with('/'), "the path begins with a slash");
    const auto again = split_https_url("https://" + split->host + split->path);
    fuzz_check(again && *again == *split, "the address round-trips");
    (void)is_accepted_download_host(split->host);
    return 0;
}
