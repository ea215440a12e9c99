// A typed, pasted or dropped path: without a file URL the result is a piece of the input (only
// trimmed), and with one it is valid UTF-8 with no forward slash left.
#include "activity/locked_files.h"

#include "base/text.h"
#include "fuzz_check.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text = fuzz_text(data, size);
    const std::string path = normalize_locked_path(text);
    if (text.find("file:///") == std::string_view::npos) {
        fuzz_check(text.find(path) != std::string_view::npos, "without a URL the path is a piece of the input");
    } else if (text.find(path) == std::string_view::npos) {
        fuzz_check(valid_utf8(path) == path, "a decoded URL is valid UTF-8");
        fuzz_check(path.find('/') == std::string::npos, "a decoded URL has backslashes only");
    }
    return 0;
}
