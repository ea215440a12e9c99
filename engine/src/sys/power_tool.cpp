#include "sys/power_tool.h"

#include "base/text.h"
#include "base/unicode.h"

#include <algorithm>

std::vector<std::string> power_request_lines(std::string_view output) {
    const std::string text = valid_utf8(output);
    std::vector<std::string> lines;
    size_t at = 0;
    while (at <= text.size()) {
        const size_t end = std::min(text.find('\n', at), text.size());
        const std::string_view line = trim_white_space_end(std::string_view(text).substr(at, end - at));
        if (!line.empty()) lines.emplace_back(line);
        at = end + 1;
    }
    return lines;
}
