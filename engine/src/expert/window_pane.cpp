#include "expert/window_pane.h"

#include <fmt/format.h>

#include <string_view>
#include <vector>

namespace {

std::string awareness_text(const WindowDetails& d) {
    if (d.per_monitor_v2) return "Follows each screen's scaling (per monitor v2)";
    switch (d.awareness) {
        case 0: return "Not aware: Windows stretches it, which can blur";
        case 1: return "Scaled for the main screen (system aware)";
        case 2: return "Follows each screen's scaling (per monitor)";
        default: return "Not known";
    }
}

}  // namespace

std::string style_words(uint32_t style, uint32_t ex_style) {
    struct Word {
        std::string_view text;
        bool extended;
        uint32_t bits;
    };
    static constexpr Word words[] = {
        {"popup", false, 0x80000000},          {"child", false, 0x40000000},
        {"title bar", false, 0x00C00000},      {"resizable", false, 0x00040000},
        {"minimise button", false, 0x00020000}, {"maximise button", false, 0x00010000},
        {"disabled", false, 0x08000000},       {"on top", true, 0x00000008},
        {"tool window", true, 0x00000080},     {"layered", true, 0x00080000},
        {"clicks pass through", true, 0x00000020}, {"never takes focus", true, 0x08000000},
        {"on the taskbar", true, 0x00040000},  {"no redirection bitmap", true, 0x00200000},
    };
    std::vector<std::string_view> applying;
    for (const Word& w : words)
        if (((w.extended ? ex_style : style) & w.bits) != 0) applying.push_back(w.text);
    if (applying.empty()) return "plain";
    return fmt::format("{}", fmt::join(applying, ", "));
}

ExpertTable build_window_pane(const std::optional<PickedWindow>& window, const std::optional<WindowDetails>& details,
                              uint64_t window_count, uint64_t hidden_count) {
    ExpertTable table;
    if (!window) {
        table.title = "Windows";
        table.lead = fmt::format("{}, {} of them hidden.", counted_text(window_count, "window", "windows"), hidden_count);
        table.facts.push_back({"Pick a window", "Its handle, class, styles, owner, scaling and more show here.", 0});
        return table;
    }
    const PickedWindow& w = *window;
    table.title = w.title;
    table.lead = w.class_name;
    auto fact = [&](std::string label, std::string value) { table.facts.push_back({std::move(label), std::move(value), 0}); };
    fact("Handle", upper_hex_text(w.handle));
    fact("Class", w.class_name);
    fact("Process id", w.frame_pid == w.app_pid ? std::to_string(w.frame_pid)
                                                : fmt::format("{} (the frame), {} (the app)", w.frame_pid, w.app_pid));
    fact("Position", fmt::format("{}, {}; {} by {}", w.left, w.top, w.width, w.height));
    fact("Owner", w.owner != 0 ? fmt::format("{} {}", upper_hex_text(w.owner), w.owner_title) : "None");
    fact("Hidden by Windows (cloaked)", w.cloaked ? "Yes" : "No");
    if (!details) return table;
    const WindowDetails& d = *details;
    fact("Thread", std::to_string(d.thread_id));
    fact("Styles", fmt::format("{} ({} {})", style_words(d.style, d.ex_style), upper_hex_text(d.style),
                               upper_hex_text(d.ex_style)));
    fact("Scaling", fmt::format("{}; {} dpi", awareness_text(d), d.dpi));
    fact("See-through", d.alpha_used ? fmt::format("{}% opaque", d.alpha * 100 / 255) : "No");
    fact("Hidden from screenshots", d.capture_blocked ? "Yes" : "No");
    return table;
}
