// The bytes of a registry value as the startup list reads them: a Run value's string data
// gives valid UTF-8 without NULs, and a StartupApproved value's bytes give on or off.
#include "base/text.h"
#include "startup/startup_items.h"
#include "startup/startup_list.h"

#include "fuzz_check.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::span<const uint8_t> bytes(data, size);
    const std::string text = registry_string_data(bytes);
    fuzz_check(valid_utf8(text) == text, "the command is valid UTF-8");
    fuzz_check(text.find('\0') == std::string::npos, "the command stops at its first NUL");
    fuzz_check(approval_bytes_on(bytes) == (size == 0 || data[0] % 2 == 0), "on means empty or an even first byte");
    return 0;
}
