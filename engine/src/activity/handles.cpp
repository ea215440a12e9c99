/*
 * Answers a request for one process's open handles with either the list read from the system or a
 * sentence that depends on whether this program runs elevated, then turns either answer into
 * console lines.
 */
#include "activity/handles.h"

#include <fmt/format.h>

#include "sys/elevation.h"
#include "sys/process_control.h"

std::string handles_denied_text(std::string_view what) { return handles_denied_text(what, is_elevated()); }

HandlesAnswer list_open_handles(uint32_t pid, size_t limit) {
    // An empty optional from the read gives the denied sentence instead of a list.
    if (auto list = read_open_handles(pid, limit)) return std::move(*list);
    return handles_denied_text("the handles");
}

std::string handle_lines_text(const HandlesAnswer& answer) {
    if (const auto* sentence = std::get_if<std::string>(&answer)) return fmt::format("Handles: {}\n", *sentence);
    const HandleList& list = std::get<HandleList>(answer);
    std::string text = fmt::format("Handles: {} ({} pipes or files not named)\n", list.rows.size(), list.unnamed);
    for (const HandleRow& r : list.rows) text += fmt::format("  0x{:X} {} {}\n", r.handle, r.type_name, r.name);
    return text;
}
