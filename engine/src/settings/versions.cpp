#include "settings/versions.h"

#include <algorithm>
#include <optional>

#include "base/text.h"
#include "base/unicode.h"
#include "settings/admin_options.h"

namespace {

bool version_char(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' || c == '-' ||
           c == '+';
}

std::vector<std::string_view> split(std::string_view text, char separator) {
    std::vector<std::string_view> pieces;
    size_t start = 0;
    while (true) {
        const size_t end = text.find(separator, start);
        pieces.push_back(text.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start));
        if (end == std::string_view::npos) return pieces;
        start = end + 1;
    }
}

struct SplitVersion {
    std::vector<uint64_t> core;
    std::optional<std::string_view> pre;
};

SplitVersion split_version(std::string_view text) {
    text = trim_white_space(text);
    while (!text.empty() && (text.front() == 'v' || text.front() == 'V')) text.remove_prefix(1);
    text = text.substr(0, text.find('+'));
    SplitVersion out;
    const size_t dash = text.find('-');
    if (dash != std::string_view::npos) {
        out.pre = text.substr(dash + 1);
        text = text.substr(0, dash);
    }
    for (std::string_view piece : split(text, '.'))
        out.core.push_back(parse_whole_number<uint64_t>(trim_white_space(piece)).value_or(0));
    return out;
}

std::strong_ordering compare_identifiers(std::string_view a, std::string_view b) {
    const auto na = parse_whole_number<uint64_t>(a);
    const auto nb = parse_whole_number<uint64_t>(b);
    if (na && nb) return *na <=> *nb;
    if (na) return std::strong_ordering::less;
    if (nb) return std::strong_ordering::greater;
    return a.compare(b) <=> 0;
}

bool contains_any(std::string_view text, std::initializer_list<std::string_view> words) {
    return std::any_of(words.begin(), words.end(),
                       [&](std::string_view w) { return text.find(w) != std::string_view::npos; });
}

bool repo_piece(std::string_view piece) {
    return !piece.empty() && std::all_of(piece.begin(), piece.end(), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_' ||
               c == '.';
    });
}

}  // namespace

std::string parse_version_text(std::string_view text) {
    text = trim_white_space(text);
    if (text.empty() || text.size() > 64 || !std::all_of(text.begin(), text.end(), version_char)) return {};
    return std::string(text);
}

std::strong_ordering compare_versions(std::string_view a, std::string_view b) {
    const SplitVersion va = split_version(a);
    const SplitVersion vb = split_version(b);
    const size_t n = std::max(va.core.size(), vb.core.size());
    for (size_t i = 0; i < n; ++i) {
        const uint64_t x = i < va.core.size() ? va.core[i] : 0;
        const uint64_t y = i < vb.core.size() ? vb.core[i] : 0;
        if (x != y) return x <=> y;
    }
    if (!va.pre && !vb.pre) return std::strong_ordering::equal;
    if (!vb.pre) return std::strong_ordering::less;
    if (!va.pre) return std::strong_ordering::greater;
    const auto ia = split(*va.pre, '.');
    const auto ib = split(*vb.pre, '.');
    for (size_t i = 0; i < std::min(ia.size(), ib.size()); ++i) {
        const auto order = compare_identifiers(ia[i], ib[i]);
        if (order != 0) return order;
    }
    return ia.size() <=> ib.size();
}

bool version_floor_allows(const std::optional<std::string>& incoming, const std::optional<std::string>& in_place) {
    if (!in_place) return true;
    return incoming && compare_versions(*incoming, *in_place) >= 0;
}

UpdateError classify_update_error(std::string_view message) {
    const std::string lower = ascii_lower(message);
    if (!lower.empty() && contains_any(lower, {"not properly installed"})) return {UpdateErrorKind::NotInstalled, {}};
    if (contains_any(lower, {"not started as you"})) return {UpdateErrorKind::NotAsUser, {}};
    if (contains_any(lower, {"http status: 404", "os error 2)", "os error 3)", "file does not exist"}))
        return {UpdateErrorKind::NotFound, {}};
    if (contains_any(lower, {"http status: 403", "http status: 429"})) return {UpdateErrorKind::AskedToWait, {}};
    if (contains_any(lower, {"checksum", "size did not match", "package is invalid"}))
        return {UpdateErrorKind::Mismatch, {}};
    if (contains_any(lower, {"json error", "semver", "zip error"})) return {UpdateErrorKind::Unreadable, {}};
    if (contains_any(lower, {"network error", "timed out", "timeout"})) return {UpdateErrorKind::NoConnection, {}};
    return {UpdateErrorKind::Other, truncate_chars(message, 120)};
}

Feed classify_feed(std::string_view feed) {
    std::string_view text = trim_white_space(feed);
    while (text.ends_with('/')) text.remove_suffix(1);
    if (text.empty()) return {};
    constexpr std::string_view github = "https://github.com/";
    if (ascii_istarts_with(text, github)) {
        const auto pieces = split(text.substr(github.size()), '/');
        if (pieces.size() == 2 && repo_piece(pieces[0]) && repo_piece(pieces[1]))
            return {FeedKind::GitHub, std::string(pieces[0]), std::string(pieces[1]), {}};
    }
    if (ascii_istarts_with(text, "https://") || ascii_istarts_with(text, "http://")) {
        const auto pieces = split(text, '/');
        return {FeedKind::Url, {}, {}, pieces.size() > 2 ? std::string(pieces[2]) : std::string()};
    }
    return {};
}

std::vector<std::string> restart_arguments(const std::vector<std::string>& arguments) {
    std::vector<std::string> out;
    for (const std::string& a : arguments)
        if (a != "--startup" && a != "--asked-admin") out.push_back(a);
    return out;
}

std::vector<std::string> admin_restart_arguments(const std::vector<std::string>& arguments, std::string_view page,
                                                 std::optional<std::string_view> tab) {
    std::vector<std::string> out = user_options(arguments, tab ? std::vector<std::string_view>{"--page", "--tab"}
                                                               : std::vector<std::string_view>{"--page"});
    out.emplace_back("--page");
    out.emplace_back(page);
    if (tab) {
        out.emplace_back("--tab");
        out.emplace_back(*tab);
    }
    return out;
}
