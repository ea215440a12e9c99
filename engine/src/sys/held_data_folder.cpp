#include "sys/held_data_folder.h"

#include <fmt/format.h>

#include "base/unicode.h"

namespace {

bool is_separator(char c) { return c == '\\' || c == '/'; }

}  // namespace

std::optional<std::string> path_below(std::string_view path, std::string_view folder) {
    while (!folder.empty() && is_separator(folder.back())) folder.remove_suffix(1);
    if (folder.empty() || path.size() <= folder.size() + 1 || !is_separator(path[folder.size()])) return std::nullopt;
    for (size_t i = 0; i < folder.size(); ++i) {
        if (path[i] != folder[i] && !(is_separator(path[i]) && is_separator(folder[i]))) return std::nullopt;
    }
    std::string_view rest = path.substr(folder.size());
    while (!rest.empty() && is_separator(rest.front())) rest.remove_prefix(1);
    if (rest.empty()) return std::nullopt;
    return std::string(rest);
}

bool final_path_lies_at(std::string_view final_path, std::string_view folder_final_path, std::string_view rest) {
    while (!folder_final_path.empty() && is_separator(folder_final_path.back())) folder_final_path.remove_suffix(1);
    if (folder_final_path.empty() || rest.empty()) return false;
    if (final_path.size() != folder_final_path.size() + 1 + rest.size()) return false;
    if (!ascii_iequals(final_path.substr(0, folder_final_path.size()), folder_final_path)) return false;
    if (!is_separator(final_path[folder_final_path.size()])) return false;
    const std::string_view tail = final_path.substr(folder_final_path.size() + 1);
    for (size_t i = 0; i < rest.size(); ++i) {
        const bool both_separators = is_separator(tail[i]) && is_separator(rest[i]);
        if (!both_separators && !ascii_iequals(tail.substr(i, 1), rest.substr(i, 1))) return false;
    }
    return true;
}

std::string moved_data_folder_sentence(const std::string& folder) {
    return fmt::format(
        "Varnoke's data folder is no longer at {}: it was moved, renamed or deleted while Varnoke runs. Varnoke keeps "
        "its settings, rules, action log and history in the folder where it now is until you quit; the next start "
        "uses {} again.",
        folder, folder);
}

std::string linked_data_folder_sentence(const std::string& folder) {
    return fmt::format(
        "Varnoke keeps nothing in its data folder {}: it is a link to another place, and Varnoke does not write "
        "through one. Your settings, rules, action log and history are not saved until it is a plain folder again.",
        folder);
}
