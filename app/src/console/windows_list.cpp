/*
 * Prints one line per top-level window, skipping the shell's own, with its place, state words,
 * pid, title and state sentence.
 */
#include "console/windows_list.h"

#include <fmt/format.h>


#include "base/text.h"
#include "console/arguments.h"
#include "console/dump.h"
#include "console/console_output.h"
#include "sys/winlist.h"

namespace {

const char* place_word(const WindowInfo& w) {
    // Hidden is checked first, so a minimised window that is also cloaked or invisible reads
    // Hidden.
    if (!w.visible || w.cloaked) return "Hidden";
    if (w.minimised) return "Minimised";
    return w.on_screen ? "On screen" : "Off screen";
}

}  // namespace

std::string windows_list_text(const std::vector<WindowInfo>& windows) {
    std::string out;
    for (const WindowInfo& w : windows) {
        if (is_shell_window(w)) continue;
        // A window without a title gets a fixed caption instead of an empty column.
        out += fmt::format("{:<10} {:<9} pid {:<6} {}  [{}]\n", place_word(w), join_texts(window_state_word(w), ", "),
                           w.pid, w.title.empty() ? "A window with no title" : printable(w.title),
                           window_state_sentence(w));
    }
    return out;
}

int run_windows_list(const std::vector<std::string>& args) {
    // Arguments outside the known list given here make it print the usage instead of a list.
    if (!only_known_arguments(args, {"--windows-list"})) return refuse_with_usage("--windows-list");
    // Where no desktop is there to read, an empty list would say nothing at all.
    const std::string text =
        desktop_windows_readable() ? windows_list_text(list_windows()) : std::string(no_desktop_text);
    print_out(text);
    return 0;
}
