#include "settings/versions.h"

#include <cstdint>
#include <optional>
#include <vector>

#include "base/text.h"
#include "base/unicode.h"

namespace {

bool is_version_char(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' || c == '-' ||
           c == '+';
}

std::vector<std::string_view> split_dots(std::string_view text) {
    std::vector<std::string_view> pieces;
    size_t start = 0;
    for (;;) {
        const size_t dot = text.find('.', start);
        pieces.push_back(text.substr(start, dot == std::string_view::npos ? std::string_view::npos : dot - start));
        if (dot == std::string_view::npos) return pieces;
        start = dot + 1;
    }
}

struct SplitVersion {
    std::vector<uint64_t> core;
    std::optional<std::string_view> pre_release;
};

SplitVersion split_version(std::string_view text) {
    text = trim_white_space(text);
    while (!text.empty() && (text.front() == 'v' || text.front() == 'V')) text.remove_prefix(1);
    text = text.substr(0, text.find('+'));
    SplitVersion split;
    const size_t dash = text.find('-');
    if (dash != std::string_view::npos) {
        split.pre_release = text.substr(dash + 1);
        text = text.substr(0, dash);
    }
    for (std::string_view piece : split_dots(text))
        split.core.push_back(parse_whole_number<uint64_t>(trim_white_space(piece)).value_or(0));
    return split;
}

int three_way(auto a, auto b) { return a < b ? -1 : (a > b ? 1 : 0); }

int compare_identifiers(std::string_view a, std::string_view b) {
    const std::optional<uint64_t> na = parse_whole_number<uint64_t>(a);
    const std::optional<uint64_t> nb = parse_whole_number<uint64_t>(b);
    if (na && nb) return three_way(*na, *nb);
    if (na) return -1;
    if (nb) return 1;
    return three_way(a.compare(b), 0);
}

}  // namespace

std::string parse_version_text(std::string_view text) {
    text = trim_white_space(text);
    if (text.empty() || text.size() > 64) return {};
    for (char c : text)
        if (!is_version_char(c)) return {};
    return std::string(text);
}

int compare_versions(std::string_view a, std::string_view b) {
    const SplitVersion va = split_version(a);
    const SplitVersion vb = split_version(b);
    const size_t positions = std::max(va.core.size(), vb.core.size());
    for (size_t i = 0; i < positions; ++i) {
        const uint64_t x = i < va.core.size() ? va.core[i] : 0;
        const uint64_t y = i < vb.core.size() ? vb.core[i] : 0;
        if (x != y) return three_way(x, y);
    }
    if (!va.pre_release && !vb.pre_release) return 0;
    if (!vb.pre_release) return -1;
    if (!va.pre_release) return 1;
    const std::vector<std::string_view> ia = split_dots(*va.pre_release);
    const std::vector<std::string_view> ib = split_dots(*vb.pre_release);
    for (size_t i = 0; i < ia.size() && i < ib.size(); ++i)
        if (const int order = compare_identifiers(ia[i], ib[i]); order != 0) return order;
    return three_way(ia.size(), ib.size());
}
