#include "base/path_spelling.h"

#include <vector>

std::string lexical_path(std::string_view path, PathStyle style) {
    const bool windows = style == PathStyle::Windows;
    const std::string_view separators = windows ? "\\/" : "/";
    const char separator = windows ? '\\' : '/';
    const auto is_separator = [&](char c) { return separators.find(c) != std::string_view::npos; };
    if (path.empty()) return {};
    if (windows && (path.starts_with("\\\\?\\") || path.starts_with("\\\\.\\"))) return std::string(path);

    std::vector<std::string_view> names;
    size_t at = 0;
    const auto next_name = [&]() {
        while (at < path.size() && is_separator(path[at])) ++at;
        const size_t begin = at;
        while (at < path.size() && !is_separator(path[at])) ++at;
        return path.substr(begin, at - begin);
    };

    // The root, which no ".." takes back: "C:\", "C:" (relative to that drive's current
    // folder), "\\server\share\", "\" or "/".
    std::string root;
    size_t kept_names = 0;  // names of the root, never taken back
    if (windows && path.size() >= 2 && path[1] == ':') {
        root.push_back(path[0]);
        root.push_back(':');
        at = 2;
        if (at < path.size() && is_separator(path[at])) root += separator;
    } else if (windows && path.size() >= 2 && is_separator(path[0]) && is_separator(path[1])) {
        root = std::string(2, separator);
        at = 2;
        for (int i = 0; i < 2; ++i) {
            const std::string_view name = next_name();
            if (name.empty()) break;
            names.push_back(name);
        }
        kept_names = names.size();
    } else if (is_separator(path[0])) {
        root = std::string(1, separator);
    }
    const bool rooted = !root.empty() && root.back() != ':';

    for (std::string_view name = next_name(); !name.empty(); name = next_name()) {
        if (name == ".") continue;
        if (name != "..") names.push_back(name);
        else if (names.size() > kept_names && names.back() != "..") names.pop_back();
        else if (!rooted) names.push_back(name);
    }

    std::string out = root;
    for (size_t i = 0; i < names.size(); ++i) {
        if (i > 0) out += separator;
        out += names[i];
    }
    return out.empty() ? "." : out;
}
