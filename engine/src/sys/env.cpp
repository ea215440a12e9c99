/*
 * Cuts a path at its last separator: "a/b" gives "a".
 */
#include "sys/env.h"

std::string parent_folder(std::string_view path) {
    const size_t cut = path.find_last_of(path_separators());
    return cut == std::string_view::npos ? std::string() : std::string(path.substr(0, cut));
}
