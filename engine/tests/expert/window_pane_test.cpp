/*
 * Checks the text build_window_pane makes from an optional picked window, its optional details,
 * the window count and the hidden count, and that read_window_details answers nothing for handles
 * Windows does not know.
 */
#include "expert/window_pane.h"

#include <gtest/gtest.h>

namespace {

std::string window_value(const ExpertTable& t, const std::string& label) {
    for (const ExpertFact& f : t.facts)
        if (f.label == label) return f.value;
    return "(absent)";
}

TEST(WindowPane, CountsBeforeAPick) {
    // With nothing picked the lead counts windows, singular for 1 and plural for 0, and one fact
    // asks for a pick.
    ExpertTable t = build_window_pane(std::nullopt, std::nullopt, 1, 0);
    EXPECT_EQ(t.title, "Windows");
    EXPECT_EQ(t.lead, "1 window, 0 of them hidden.");
    ASSERT_EQ(t.facts.size(), 1u);
    EXPECT_EQ(t.facts[0].label, "Pick a window");
    EXPECT_EQ(build_window_pane(std::nullopt, std::nullopt, 0, 0).lead, "0 windows, 0 of them hidden.");
}

TEST(WindowPane, APickedWindow) {
    PickedWindow w;
    w.title = "Inbox";
    w.class_name = "MailFrame";
    w.handle = 0x1A2B;
    w.frame_pid = 10;
    w.app_pid = 12;
    w.left = -8;
    w.top = 20;
    w.width = 800;
    w.height = 600;
    ExpertTable t = build_window_pane(w, std::nullopt, 5, 2);
    EXPECT_EQ(t.title, "Inbox");
    EXPECT_EQ(t.lead, "MailFrame");
    // Without details the cloaked fact still comes last, and the negative left edge -8 prints
    // unchanged.
    EXPECT_EQ(t.facts.back().label, "Hidden by Windows (cloaked)");
    EXPECT_EQ(window_value(t, "Handle"), "0x1A2B");
    EXPECT_EQ(window_value(t, "Process id"), "10 (the frame), 12 (the app)");
    EXPECT_EQ(window_value(t, "Position"), "-8, 20; 800 by 600");
    EXPECT_EQ(window_value(t, "Owner"), "None");

    WindowDetails d;
    d.style = 0xC0000000;
    d.ex_style = 0x00080008;
    d.alpha_used = true;
    d.awareness = 0;
    struct Case {
        uint8_t alpha;
        const char* text;
    };
    // Alpha shows as a rounded share of 255: 128 gives 50%.
    for (const Case& c : {Case{255, "100% opaque"}, Case{128, "50% opaque"}, Case{0, "0% opaque"}}) {
        d.alpha = c.alpha;
        EXPECT_EQ(window_value(build_window_pane(w, d, 5, 2), "See-through"), c.text);
    }
    t = build_window_pane(w, d, 5, 2);
    // Both style words and both raw values appear; the extended style prints without leading
    // zeros, 0x80008.
    EXPECT_EQ(window_value(t, "Styles"), "popup, child, on top, layered (0xC0000000 0x80008)");
    EXPECT_EQ(window_value(t, "Scaling"), "Not aware: Windows stretches it, which can blur; 0 dpi");
    d.alpha_used = false;
    d.per_monitor_v2 = true;
    t = build_window_pane(w, d, 5, 2);
    // With alpha_used off the window is not see-through whatever alpha holds; per_monitor_v2
    // changes the scaling text, and dpi stays 0 as it was never set.
    EXPECT_EQ(window_value(t, "See-through"), "No");
    EXPECT_EQ(window_value(t, "Scaling"), "Follows each screen's scaling (per monitor v2); 0 dpi");
    EXPECT_EQ(style_words(0, 0), "plain");
}

}  // namespace

namespace {

TEST(WindowDetailsReader, AWindowWindowsDoesNotKnowHasNoDetails) {
    EXPECT_FALSE(read_window_details(0));
    EXPECT_FALSE(read_window_details(0x7FFFFFF0));
}

}  // namespace
