#include "processes/program_windows.h"

#include <algorithm>

#include "base/unicode.h"

std::optional<ProgramWindow> program_window_info(const WindowReading& w) {
    if (!w.visible || w.owner != 0) return std::nullopt;
    if (w.ex_style & ex_style_tool_window) return std::nullopt;
    if ((w.ex_style & ex_style_no_activate) && !(w.ex_style & ex_style_app_window)) return std::nullopt;
    if (w.cloaked) return std::nullopt;
    if (w.rect_read && (w.left >= w.right || w.top >= w.bottom)) return std::nullopt;
    const std::string_view title = trim_white_space(w.title);
    if (title.empty()) return std::nullopt;
    if (w.class_name == "Ghost" || w.class_name == "Progman" || w.class_name == "WorkerW") return std::nullopt;
    if (w.pid == 0) return std::nullopt;

    ProgramWindow program{std::string(title), w.hwnd, w.pid, w.tid};
    if (w.class_name == "ApplicationFrameWindow" && w.content_hwnd != 0 && w.content_pid != 0) {
        program.hwnd = w.content_hwnd;
        program.pid = w.content_pid;
        program.tid = w.content_tid;
    }
    return program;
}

WindowWalk collect_window_walk(const std::vector<WindowReading>& windows) {
    WindowWalk walk;
    for (const WindowReading& w : windows) {
        auto program = program_window_info(w);
        if (!program) continue;
        walk.titles[program->pid].push_back(std::move(program->title));
        if (w.hung && std::none_of(walk.hung.begin(), walk.hung.end(),
                                   [&](const HungThread& h) { return h.pid == program->pid; })) {
            walk.hung.push_back({program->pid, program->tid, program->hwnd});
        }
    }
    return walk;
}

WindowWalk walk_windows() { return collect_window_walk(read_top_level_windows(WindowScope::Visible)); }
