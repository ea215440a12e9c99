#include "settings/admin_restart.h"

#include <algorithm>
#include <cstddef>

namespace {

// Drops the first `option` and the value after it (when there is one).
void drop_first_option(std::vector<std::string>& list, std::string_view option) {
    for (size_t i = 0; i < list.size(); ++i) {
        if (list[i] != option) continue;
        list.erase(list.begin() + static_cast<std::ptrdiff_t>(i),
                   list.begin() + static_cast<std::ptrdiff_t>(std::min(i + 2, list.size())));
        return;
    }
}

}  // namespace

std::vector<std::string> admin_restart_arguments(std::span<const std::string> arguments, std::string_view page,
                                                 std::optional<std::string_view> tab) {
    std::vector<std::string> list;
    for (const std::string& a : arguments)
        if (a != "--no-admin") list.push_back(a);
    drop_first_option(list, "--page");
    if (tab) drop_first_option(list, "--tab");
    list.emplace_back("--page");
    list.emplace_back(page);
    if (tab) {
        list.emplace_back("--tab");
        list.emplace_back(*tab);
    }
    return list;
}
