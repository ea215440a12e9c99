// The power settings tool's output as lines: every line is valid UTF-8, holds no line feed,
// is not blank and has no white space at its end.
#include "base/text.h"
#include "base/unicode.h"
#include "fuzz_check.h"
#include "sys/power_tool.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    for (const std::string& line : power_request_lines(fuzz_text(data, size))) {
        fuzz_check(is_valid_utf8(line), "valid UTF-8");
        fuzz_check(line.find('\n') == std::string::npos, "no line feed");
        fuzz_check(!line.empty() && trim_white_space_end(line).size() == line.size(), "no trailing white space");
    }
    return 0;
}
