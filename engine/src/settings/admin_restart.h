#pragma once
// The argument list a copy restarted with administrator rights gets: this copy's own arguments
// with the start page replaced.

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

// Every "--no-admin" dropped, the first "--page" with the value after it dropped (and, with a
// tab, the first "--tab" with its value), then "--page" page (and "--tab" tab) added at the end.
// The list is handed to the restart as it is, never joined into one line.
std::vector<std::string> admin_restart_arguments(std::span<const std::string> arguments, std::string_view page,
                                                 std::optional<std::string_view> tab);
