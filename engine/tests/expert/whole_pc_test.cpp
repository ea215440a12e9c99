/*
 * Checks the whole-PC card and its helpers against one fixed snapshot: the facts and buttons
 * whole_pc_card builds, how expert_action moves a repair from its button to a question and back,
 * how a picked window maps to a line, and how the memory compression process and data folder sizes
 * are found. whole_pc_card takes the snapshot, the ExpertState, the own pid (77 here), a count
 * shown among the facts and whether repairs exist; the state carries the freeze, the notice and
 * any pending repair between calls.
 */
#include "expert/whole_pc.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>

#include "scratch_folder.h"

namespace {

ProcessInfo pc_member(uint32_t pid, const char* file) {
    ProcessInfo p;
    p.pid = pid;
    p.name = std::string("Shown ") + file;
    auto facts = std::make_shared<ProcessFacts>();
    facts->name = file;
    p.facts = facts;
    return p;
}

// Line "edit" holds one process 10; line "web" holds 20 and 21.
Snapshot pc_sample() {
    Snapshot s;
    // Large enough to show the thousands separator: 152340 becomes "152,340", while 999 handles
    // print as is.
    s.process_count = 152340;
    s.thread_total = 2000;
    s.handle_total = 999;
    s.cpu_count = 16;
    AppGroup edit;
    edit.key = "edit";
    edit.members = {pc_member(10, "edit.exe")};
    AppGroup web;
    web.key = "web";
    web.members = {pc_member(20, "web.exe"), pc_member(21, "MEMORY COMPRESSION")};
    s.apps = {edit, web};
    return s;
}

// Returns the first fact with that label, or "(missing)" so an absent fact fails the comparison
// with a readable value.
std::string pc_value(const ExpertTable& t, const std::string& label) {
    for (const ExpertFact& f : t.facts)
        if (f.label == label) return f.value;
    return "(missing)";
}

TEST(WholePcCard, FactsButtonsAndTheRepairQuestion) {
    const Snapshot s = pc_sample();
    ExpertState state;
    ExpertTable t = whole_pc_card(s, state, 77, 0, true);
    EXPECT_EQ(t.title, "This PC");
    EXPECT_EQ(t.lead, "");
    ASSERT_EQ(t.facts.size(), 12u);
    EXPECT_EQ(pc_value(t, "Processes"), "152,340");
    EXPECT_EQ(pc_value(t, "Handles"), "999");
    EXPECT_EQ(pc_value(t, "Logical processors"), "16");
    EXPECT_EQ(pc_value(t, "Varnoke's process id"), "77");
    EXPECT_EQ(pc_value(t, "Filters in the search"), "None");
    EXPECT_EQ(pc_value(t, "Restart Explorer"),
              "The taskbar, the desktop and folder windows close and come back in a few seconds. Programs keep running.");
    EXPECT_EQ(pc_value(t, "Reset graphics driver"),
              "The screen goes dark for a moment and Windows beeps. Programs keep running. The keys Win+Ctrl+Shift+B "
              "do the same.");
    EXPECT_TRUE(t.idle);
    // Freeze uses action 1 and the repairs 10, 11 and 12; the third field is false for all four
    // while nothing is frozen or pending.
    EXPECT_EQ(t.buttons, (std::vector<RowAction>{{"Freeze the list", 1, false},
                                                 {"Restart Explorer", 10, false},
                                                 {"Restart audio", 11, false},
                                                 {"Reset graphics driver", 12, false}}));
    // With 2 in place of 0 as the fourth argument, the sixth fact shows 2.
    EXPECT_EQ(whole_pc_card(s, state, 77, 2, true).facts[5].value, "2");

    // A frozen snapshot turns the lead and the first button to their frozen forms, and the notice
    // becomes the summary.
    state.frozen = s;
    state.notice = "Explorer restarted.";
    t = whole_pc_card(s, state, 77, 0, true);
    EXPECT_EQ(t.lead, "The list is frozen.");
    EXPECT_EQ(t.buttons[0], (RowAction{"Unfreeze the list", 1, true}));
    EXPECT_EQ(t.summary, "Explorer restarted.");

    // Pressing a repair only asks; Cancel brings the four buttons back.
    expert_action(state, 12, &s, false, nullptr);
    t = whole_pc_card(s, state, 77, 0, true);
    EXPECT_FALSE(t.idle);
    EXPECT_EQ(t.summary, repair_question(2));
    EXPECT_EQ(t.buttons, (std::vector<RowAction>{{"Reset graphics driver", 20, true}, {"Cancel", 21, false}}));
    expert_action(state, 21, &s, false, nullptr);
    EXPECT_EQ(whole_pc_card(s, state, 77, 0, true).buttons.size(), 4u);
    // Equal inputs give equal cards.
    EXPECT_EQ(whole_pc_card(s, state, 77, 0, true), whole_pc_card(s, state, 77, 0, true));
}

// A system without Windows' parts to mend offers no repair, even one asked for, and says why.
TEST(WholePcCard, NoRepairsWhereTheSystemHasNone) {
    const Snapshot s = pc_sample();
    ExpertState state;
    // A pending repair set by hand still yields no question when the last argument says there are
    // no repairs.
    state.pending_tool = 0;
    const ExpertTable t = whole_pc_card(s, state, 77, 0, false);
    EXPECT_TRUE(t.idle);
    EXPECT_EQ(t.buttons, (std::vector<RowAction>{{"Freeze the list", 1, false}}));
    EXPECT_EQ(pc_value(t, "Repairs"), no_repairs_text);
    EXPECT_EQ(pc_value(t, "Restart Explorer"), "(missing)");
}

TEST(WholePcCard, PickedWindows) {
    const Snapshot s = pc_sample();
    struct Case {
        uint64_t window;
        uint32_t pid;
        std::optional<std::string> key;
        uint32_t selected_pid;
        bool expand;
        const char* notice;
    };
    // Arguments after the pid are own pid 77 and main window 0x500: either gives the own-window
    // notice, a lone process selects only its line, one in a bigger line is selected by pid and
    // expanded, and an unknown pid gives nothing.
    const Case cases[] = {
        {0x99, 77, std::nullopt, 0, false, "That is Varnoke's own window."},   // own process
        {0x500, 12, std::nullopt, 0, false, "That is Varnoke's own window."},  // the main window
        {0x98, 10, "edit", 0, false, ""},                                      // a line of one process
        {0x97, 21, "web", 21, true, ""},                                       // a line of several
        {0x96, 55, std::nullopt, 0, false, ""},                                // in no line
    };
    for (const Case& c : cases) {
        ExpertState state;
        const PickedWindowChoice choice = identify_picked_window(state, &s, c.window, c.pid, 77, 0x500);
        EXPECT_EQ(choice.line_key, c.key) << c.pid;
        EXPECT_EQ(choice.pid, c.selected_pid) << c.pid;
        EXPECT_EQ(choice.expand, c.expand) << c.pid;
        EXPECT_EQ(state.notice, c.notice) << c.pid;
    }
    ExpertState state;
    EXPECT_FALSE(identify_picked_window(state, nullptr, 0x98, 10, 77, 0x500).line_key);
}

TEST(WholePcCard, MemoryCompressionAndDataFolderSizes) {
    const Snapshot s = pc_sample();
    const ProcessInfo* found = find_memory_compression(s.apps);
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(found->pid, 21u);
    EXPECT_EQ(find_memory_compression({}), nullptr);

    EXPECT_TRUE(data_folder_sizes(std::nullopt).empty());
    ScratchFolder folder;
    std::filesystem::create_directories(fs_path(folder.file("history")));
    write_bytes(join_path(folder.file("history"), "a.bin"), std::string(100, 'a'));
    write_bytes(join_path(folder.file("history"), "b.bin"), std::string(50, 'b'));
    write_bytes(folder.file("actions.log"), "12345");
    write_bytes(folder.file("settings.txt"), "x");
    // Four entries in a fixed order: History sums its two files, 100 + 50 = 150, then the 5-byte
    // log, 0 for a rules file that does not exist, and the 1-byte settings.
    const std::vector<DataFolderEntry> sizes = data_folder_sizes(folder.path());
    ASSERT_EQ(sizes.size(), 4u);
    EXPECT_EQ(sizes[0].name, "History");
    EXPECT_EQ(sizes[0].size, 150u);
    EXPECT_EQ(sizes[1].size, 5u);
    EXPECT_EQ(sizes[2].size, 0u);  // no rules file
    EXPECT_EQ(sizes[3].size, 1u);
}

}  // namespace
