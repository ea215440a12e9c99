// The checks, questions and texts of the process actions.
#include "actions/action_checks.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

using K = ActionKind;

// One process of the target on Windows, allowed everything: 8 cores, nothing paused, lowered or
// limited.
ActionFacts one_process() {
    ActionFacts facts;
    facts.system = OwnSystem::Windows;
    facts.cores = 8;
    facts.has_window = true;
    return facts;
}

ActionFacts with(std::function<void(ActionFacts&)> change) {
    ActionFacts facts = one_process();
    change(facts);
    return facts;
}

const char* const self_text = "This is Varnoke. Close its window to end it.";
const char* const gathered_text = "This line gathers many parts of Windows. Open it to act on one part at a time.";
const char* const pause_needed_text =
    "Varnoke does not pause programs Windows needs. Paused, they can stop the whole PC responding.";

std::shared_ptr<const ProcessFacts> facts_named(std::string name, bool critical = false) {
    auto facts = std::make_shared<ProcessFacts>();
    facts->name = std::move(name);
    facts->critical = critical;
    return facts;
}

ProcessInfo member(uint32_t pid, uint64_t start, uint32_t parent, std::string name) {
    ProcessInfo p;
    p.pid = pid;
    p.start_time = start;
    p.parent_pid = parent;
    p.name = name;
    p.facts = facts_named(name + ".exe");
    return p;
}

}  // namespace

TEST(Refusal, EveryRowInItsOrder) {
    struct Case {
        ActionKind kind;
        ActionFacts facts;
        std::optional<std::string> sentence;
    };
    const auto whole = [](ActionFacts& f) { f.whole_line = true; };
    const Case cases[] = {
        // Self comes before everything, even before the gathered line.
        {K::End, with([](ActionFacts& f) { f.is_self = true; f.whole_line = true; f.gathered_line = true; }), self_text},
        {K::Resume, with([](ActionFacts& f) { f.is_self = true; }), self_text},
        {K::End, with([](ActionFacts& f) { f.whole_line = true; f.gathered_line = true; }), gathered_text},
        {K::Pause, with([](ActionFacts& f) { f.whole_line = true; f.gathered_line = true; f.paused = true; }),
         gathered_text},
        // One part of a gathered line is acted on as any process.
        {K::End, with([](ActionFacts& f) { f.gathered_line = true; }), std::nullopt},
        {K::End, with([](ActionFacts& f) { f.critical = true; f.verdict = EndVerdict::Never; }), std::nullopt},
        {K::EndTree, with(whole), "Ending an app already ends everything it started."},
        {K::EndTree, one_process(), "It has not started anything else."},
        {K::EndTree, with([](ActionFacts& f) { f.started_others = true; }), std::nullopt},
        {K::Pause, with([](ActionFacts& f) { f.paused = true; f.critical = true; }), "It is already paused."},
        {K::Pause, with([](ActionFacts& f) { f.critical = true; }), pause_needed_text},
        {K::Pause, with([](ActionFacts& f) { f.verdict = EndVerdict::Never; }), pause_needed_text},
        {K::Pause, with([](ActionFacts& f) { f.critical = true; f.system = OwnSystem::Linux; }),
         "Varnoke does not pause programs the system needs. Paused, they can stop the whole PC responding."},
        {K::Pause, with([](ActionFacts& f) { f.verdict = EndVerdict::Care; }), std::nullopt},
        {K::Resume, one_process(), "It is not paused."},
        {K::Resume, with([](ActionFacts& f) { f.paused = true; }), std::nullopt},
        {K::LimitCores, with([](ActionFacts& f) { f.limited = true; f.cores = 1; }), "Varnoke has already limited it."},
        {K::LimitCores, with([](ActionFacts& f) { f.cores = 1; }),
         "This PC has one core, so there is nothing to limit."},
        {K::LimitCores, with([](ActionFacts& f) { f.cores = 2; }), std::nullopt},
        // Held to one core already (started so by the user), a limit would change nothing.
        {K::LimitCores, with([](ActionFacts& f) { f.usable_cores = 1; }),
         "It already runs on one core, so there is nothing to limit."},
        {K::LimitCores, with([](ActionFacts& f) { f.usable_cores = 1; f.limited = true; }),
         "Varnoke has already limited it."},
        {K::LimitCores, with([](ActionFacts& f) { f.usable_cores = 1; f.cores = 1; }),
         "This PC has one core, so there is nothing to limit."},
        {K::LimitCores, with([](ActionFacts& f) { f.usable_cores = 2; }), std::nullopt},
        {K::RestoreCores, one_process(), "Varnoke has not limited its cores."},
        {K::RestoreCores, with([](ActionFacts& f) { f.limited = true; }), std::nullopt},
        {K::LowerPriority, with([](ActionFacts& f) { f.lowered = true; f.all_idle = true; }),
         "Varnoke has already lowered its priority."},
        {K::LowerPriority, with([](ActionFacts& f) { f.all_idle = true; }),
         "Its priority is already as low as it goes."},
        {K::LowerPriority, one_process(), std::nullopt},
        {K::RestorePriority, one_process(), "Varnoke has not changed its priority."},
        {K::RestorePriority, with([](ActionFacts& f) { f.lowered = true; }), std::nullopt},
        {K::SafeStop, with([](ActionFacts& f) { f.has_window = false; }),
         "It has no window to close. End it instead, if you want it gone."},
        {K::SafeStop, one_process(), std::nullopt},
        {K::StartAgain, one_process(), "Only an ended program can be started again."},
        {K::StartAgain, with(whole), "Only an ended program can be started again."},
    };
    for (const Case& c : cases) EXPECT_EQ(refusal(c.kind, c.facts), c.sentence) << static_cast<int>(c.kind);
}

TEST(OfferedActions, ComeOutInTheCallersOrderWithoutTheRefused) {
    const std::vector<ActionKind> menu = {K::StartAgain, K::Resume,        K::Pause,   K::EndTree,
                                          K::End,        K::LowerPriority, K::LimitCores};
    const auto offered = [&](const ActionFacts& facts) {
        std::vector<ActionKind> kinds;
        size_t position = 0;
        while (const auto kind = next_offered_action(menu, position, facts)) kinds.push_back(*kind);
        EXPECT_EQ(position, menu.size());
        return kinds;
    };
    // A whole line of several processes: end, never end-tree or start-again.
    EXPECT_EQ(offered(with([](ActionFacts& f) { f.whole_line = true; })),
              (std::vector<ActionKind>{K::Pause, K::End, K::LowerPriority, K::LimitCores}));
    EXPECT_EQ(offered(with([](ActionFacts& f) { f.paused = true; f.started_others = true; f.cores = 1; })),
              (std::vector<ActionKind>{K::Resume, K::EndTree, K::End, K::LowerPriority}));
    EXPECT_TRUE(offered(with([](ActionFacts& f) { f.is_self = true; })).empty());
    EXPECT_TRUE(offered(with([](ActionFacts& f) { f.whole_line = true; f.gathered_line = true; })).empty());

    // The position moves past the kind given, so the next call goes on from there.
    size_t position = 2;
    EXPECT_EQ(next_offered_action(menu, position, one_process()), K::Pause);
    EXPECT_EQ(position, 3u);
}

TEST(Confirmation, WhatWindowsNeedsIsAskedTwice) {
    const std::string keep_up =
        "Windows needs this one to keep up. Slowing it can make the whole PC slow. Go ahead anyway?";
    const std::string critical =
        "Windows marks it as critical: the PC stops with an error and restarts. Work not saved anywhere is lost.";
    const std::string tree = "It started a process Windows marks as critical. Ending that stops the PC with an error "
                             "and restarts it. Work not saved anywhere is lost.";
    const std::string advice = "Varnoke's advice is to leave it running. End it anyway?";
    // Linux names no critical mark: only its first process is one it cannot run without.
    const std::string linux_keep_up =
        "The system needs this one to keep up. Slowing it can make the whole PC slow. Go ahead anyway?";
    const std::string linux_critical =
        "Linux cannot run without it: ending it stops the PC with an error. Work not saved anywhere is lost.";
    const std::string linux_tree = "It started a process Linux cannot run without. Ending that stops the PC with an "
                                   "error. Work not saved anywhere is lost.";
    const auto on_linux = [](std::function<void(ActionFacts&)> change) {
        return with([&](ActionFacts& f) {
            f.system = OwnSystem::Linux;
            change(f);
        });
    };
    struct Case {
        ActionKind kind;
        ActionFacts facts;
        bool asked;
        std::string question;
    };
    const auto is_critical = [](ActionFacts& f) { f.critical = true; };
    const auto never = [](ActionFacts& f) { f.verdict = EndVerdict::Never; };
    const auto tree_critical = [](ActionFacts& f) { f.tree_has_critical = true; };
    const Case cases[] = {
        {K::End, one_process(), false, advice},
        {K::End, with(is_critical), true, critical},
        {K::EndTree, with([](ActionFacts& f) { f.critical = true; f.tree_has_critical = true; }), true, critical},
        {K::End, with(tree_critical), true, tree},
        {K::EndTree, with([](ActionFacts& f) { f.verdict = EndVerdict::Never; f.tree_has_critical = true; }), true,
         tree},
        {K::End, with(never), true, advice},
        {K::EndTree, with(never), true, advice},
        {K::End, with([](ActionFacts& f) { f.verdict = EndVerdict::Care; }), false, advice},
        {K::LimitCores, with(is_critical), true, keep_up},
        {K::LowerPriority, with(never), true, keep_up},
        {K::LowerPriority, with(tree_critical), false, keep_up},
        {K::Pause, with(is_critical), false, ""},
        {K::SafeStop, with(never), false, ""},
        {K::Resume, with(is_critical), false, ""},
        {K::End, on_linux(is_critical), true, linux_critical},
        {K::EndTree, on_linux([](ActionFacts& f) { f.critical = true; f.tree_has_critical = true; }), true,
         linux_critical},
        {K::End, on_linux(tree_critical), true, linux_tree},
        {K::End, on_linux(never), true, advice},
        {K::LimitCores, on_linux(is_critical), true, linux_keep_up},
        {K::LowerPriority, on_linux(never), true, linux_keep_up},
        {K::Pause, on_linux(is_critical), false, ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(needs_confirmation(c.kind, c.facts), c.asked) << static_cast<int>(c.kind);
        EXPECT_EQ(confirmation_text(c.kind, c.facts), c.question) << static_cast<int>(c.kind);
    }
}

TEST(Choices, PauseLengthsAndMinutes) {
    EXPECT_EQ(std::vector<uint32_t>(std::begin(pause_choices), std::end(pause_choices)),
              (std::vector<uint32_t>{0, 5, 60}));
    EXPECT_EQ(pause_choice_label(0), "Until I resume it");
    EXPECT_EQ(pause_choice_label(5), "For 5 minutes");
    EXPECT_EQ(pause_choice_label(60), "For an hour");
    EXPECT_EQ(minutes_text(1), "a minute");
    EXPECT_EQ(minutes_text(5), "5 minutes");
    EXPECT_EQ(minutes_text(60), "an hour");
    EXPECT_EQ(minutes_text(120), "120 minutes");
}

TEST(Choices, CoreLimitsAndTheirLabels) {
    struct Case {
        uint32_t cores;
        std::vector<std::string> labels;
    };
    const Case cases[] = {
        {0, {}},
        {1, {}},
        {2, {"1 core"}},
        {3, {"1 core", "2 cores"}},
        {4, {"1 core", "2 cores"}},  // 2 of 4 is half, but not marked
        {8, {"1 core", "2 cores", "4 cores, half"}},
        {16, {"1 core", "2 cores", "8 cores, half"}},
    };
    for (const Case& c : cases) {
        std::vector<std::string> labels;
        for (uint32_t n : core_limit_choices(c.cores)) labels.push_back(core_choice_label(n, c.cores));
        EXPECT_EQ(labels, c.labels) << c.cores;
    }
    EXPECT_EQ(core_choice_label(3, 6), "3 cores, half");
    EXPECT_EQ(core_choice_label(4, 16), "4 cores");
}

// Only counts below the cores the target may use now are offered: no fewer would change nothing.
TEST(Choices, CoreLimitsBelowWhatItMayUse) {
    struct Case {
        uint32_t cores;
        std::optional<uint32_t> usable;
        std::vector<uint32_t> offered;
    };
    const Case cases[] = {
        {8, std::nullopt, {1, 2, 4}},  // not known: as the PC's cores
        {8, 8u, {1, 2, 4}},
        {8, 5u, {1, 2, 4}},
        {8, 4u, {1, 2}},  // no "4 cores, half" for a program held to 4 cores
        {8, 2u, {1}},
        {8, 1u, {}},
        {16, 9u, {1, 2, 8}},
        {16, 8u, {1, 2}},
        {2, 2u, {1}},
        {2, 1u, {}},
        {1, std::nullopt, {}},
        {4, 64u, {1, 2}},  // more than the snapshot counts takes nothing away
    };
    for (const Case& c : cases)
        EXPECT_EQ(offered_core_choices(c.cores, c.usable), c.offered) << c.cores << " " << c.usable.value_or(0);
}

TEST(ActionTexts, Descriptions) {
    struct Case {
        ActionKind kind;
        ActionDescriptionInput input;
        const char* text;
    };
    const std::string lost = "Unsaved notes are lost.";
    const Case cases[] = {
        {K::End, {"", 1, 8, PriorityClass::Normal, false}, "Ends it at once, without a chance to save."},
        {K::End, {"", 0, 8, PriorityClass::Normal, false}, "Ends it at once, without a chance to save."},
        {K::End, {lost, 4, 8, PriorityClass::Normal, false},
         "Ends all 4 of its processes at once, without a chance to save. Unsaved notes are lost."},
        {K::EndTree, {"", 2, 8, PriorityClass::Normal, false},
         "Ends it and the process it started at once, without a chance to save."},
        {K::EndTree, {lost, 5, 8, PriorityClass::Normal, false},
         "Ends it and the 4 processes it started at once, without a chance to save. Unsaved notes are lost."},
        {K::EndTree, {"", 0, 8, PriorityClass::Normal, false},
         "Ends it and the 0 processes it started at once, without a chance to save."},
        {K::Pause, {"", 1, 8, PriorityClass::Normal, false},
         "Freezes it where it is. It keeps its memory and uses no processor time until it is resumed."},
        {K::Pause, {lost, 1, 8, PriorityClass::Normal, true},
         "Freezes it where it is. It keeps its memory and uses no processor time until it is resumed. Its windows "
         "stop responding until then."},
        {K::Resume, {}, "Lets it carry on from where it stopped."},
        {K::LimitCores, {"", 1, 16, PriorityClass::Normal, false},
         "Lets it run on fewer of the 16 cores, so the rest stay free. It may run slower. How many may it use?"},
        {K::RestoreCores, {}, "Lets it run on the cores it could use before Varnoke limited it."},
        {K::LowerPriority, {"", 1, 8, PriorityClass::Normal, false, OwnSystem::Windows},
         "Windows gives it processor time after the programs you are using. It keeps running."},
        {K::LowerPriority, {"", 1, 8, PriorityClass::BelowNormal, false, OwnSystem::Windows},
         "Windows runs it only when nothing else wants the processor. It keeps running."},
        {K::LowerPriority, {"", 1, 8, PriorityClass::Idle, false, OwnSystem::Windows},
         "Windows runs it only when nothing else wants the processor. It keeps running."},
        {K::LowerPriority, {"", 1, 8, PriorityClass::Normal, false, OwnSystem::Linux},
         "Linux gives it a smaller share of the processor than the programs you are using. It keeps running."},
        {K::LowerPriority, {"", 1, 8, PriorityClass::Idle, false, OwnSystem::Linux},
         "Linux gives it the smallest share of the processor while other programs want it. It keeps running."},
        {K::RestorePriority, {}, "Puts its priority back to what it was."},
        {K::SafeStop, {}, "Asks its windows to close, as their close button does, and waits up to 10 seconds. If it "
                          "is still open then, Varnoke says what happens to unsaved work and asks before ending it."},
        {K::StartAgain, {}, "Starts it again: the same file, the same command line, in the same folder."},
    };
    for (const Case& c : cases) EXPECT_EQ(action_description(c.kind, c.input), c.text) << static_cast<int>(c.kind);
}

TEST(ActionTexts, Headlines) {
    struct Case {
        ActionKind kind;
        uint32_t value;
        size_t done;
        const char* text;
    };
    const Case cases[] = {
        {K::End, 0, 0, "Could not end Notes."},
        {K::EndTree, 0, 0, "Could not end Notes."},
        {K::Pause, 5, 0, "Could not pause Notes."},
        {K::Resume, 0, 0, "Could not resume Notes."},
        {K::LimitCores, 2, 0, "Could not limit the cores of Notes."},
        {K::RestoreCores, 0, 0, "Could not put back the cores of Notes."},
        {K::LowerPriority, 0, 0, "Could not lower the priority of Notes."},
        {K::RestorePriority, 0, 0, "Could not restore the priority of Notes."},
        {K::SafeStop, 0, 0, "Could not ask to close Notes."},
        {K::StartAgain, 0, 0, "Could not start Notes again."},
        {K::End, 0, 1, "Ended Notes."},
        {K::End, 0, 3, "Ended Notes, 3 processes."},
        {K::EndTree, 0, 1, "Ended Notes."},
        {K::EndTree, 0, 4, "Ended Notes and what it started, 4 processes."},
        {K::Pause, 0, 1, "Paused Notes."},
        {K::Pause, 60, 2, "Paused Notes for an hour."},
        {K::Pause, 5, 1, "Paused Notes for 5 minutes."},
        {K::Resume, 0, 1, "Resumed Notes."},
        {K::LimitCores, 1, 1, "Limited Notes to 1 core at most."},
        {K::LimitCores, 4, 1, "Limited Notes to 4 cores at most."},
        {K::RestoreCores, 0, 1, "Put back the cores of Notes."},
        {K::LowerPriority, 0, 1, "Lowered the priority of Notes."},
        {K::RestorePriority, 0, 1, "Put back the priority of Notes."},
        {K::SafeStop, 0, 1, "Asked Notes to close."},
        {K::StartAgain, 0, 1, "Started Notes again."},
    };
    for (const Case& c : cases) EXPECT_EQ(action_headline(c.kind, c.value, "Notes", c.done), c.text) << c.text;
}

TEST(ActionTexts, OutcomesWordTheMix) {
    const ProcessId a{1, 1}, b{2, 2}, c{3, 3}, d{4, 4}, e{5, 5};
    const auto op = [](std::vector<ProcessId> done, std::vector<ProcessFailure> failed) {
        ProcessOpResult result;
        result.done = std::move(done);
        result.failed = std::move(failed);
        return result;
    };
    const auto unchanged = [&](std::vector<ProcessId> done, std::vector<ProcessId> left,
                               std::vector<ProcessFailure> failed) {
        ProcessOpResult result = op(std::move(done), std::move(failed));
        result.unchanged = std::move(left);
        return result;
    };
    const ProcessFailure gone_a{a, FailureKind::Gone, 87}, gone_b{b, FailureKind::Gone, 0};
    const ProcessFailure denied_d{d, FailureKind::Denied, 5}, denied_e{e, FailureKind::Denied, 5};
    const ProcessFailure failed_d{d, FailureKind::Failed, 31}, failed_e{e, FailureKind::Failed, 0};
    const ProcessFailure groups_d{d, FailureKind::SpansGroups, 0};
    // Held back by Varnoke itself, each with the reason the user's own rights do not reach it.
    const ProcessFailure unknown_d{d, FailureKind::Withheld, 5, UserReach::OwnUnknown};
    const ProcessFailure unread_d{d, FailureKind::Withheld, 6, UserReach::Unreadable};
    const ProcessFailure account_d{d, FailureKind::Withheld, 0, UserReach::OtherAccount};
    const ProcessFailure account_e{e, FailureKind::Withheld, 0, UserReach::OtherAccount};
    const ProcessFailure elevated_d{d, FailureKind::Withheld, 0, UserReach::Elevated};
    const ProcessFailure above_d{d, FailureKind::Withheld, 0, UserReach::AboveIntegrity};
    const std::string held_windows =
        "Varnoke held back: another run of Varnoke logged this, and any of your programs can write to the log, so "
        "with administrator rights Varnoke undoes it only where your own rights reach. ";
    const std::string held_linux =
        "Varnoke held back: another run of Varnoke logged this, and any of your programs can write to the log, so "
        "with root's rights Varnoke undoes it only where your own rights reach. ";
    struct Case {
        ActionKind kind;
        uint32_t value;
        ProcessOpResult result;
        bool elevated;
        std::string text;
        OwnSystem system = OwnSystem::Windows;
    };
    const Case cases[] = {
        // Nobody reached and nothing failed but for processes already gone.
        {K::End, 0, op({}, {}), false, "It had already ended."},
        {K::End, 0, op({}, {gone_a}), false, "It had already ended."},
        {K::Pause, 0, op({}, {gone_a, gone_b}), false, "They had already ended."},
        // Some done, the others refused or failed.
        {K::End, 0, op({a, b, c}, {denied_d, denied_e}), false,
         "Ended 3 of 5. Windows refused the other 2. Without administrator rights, Varnoke cannot change them."},
        {K::EndTree, 0, op({a, b, c}, {denied_d, failed_e}), true,
         "Ended 3 of 5. Windows refused the other 2. It protects them, even from administrators."},
        {K::Pause, 0, op({a}, {failed_d, gone_b}), false, "Paused 1 of 2. Windows could not do the other 1."},
        {K::Resume, 0, op({a, b}, {failed_d}), false, "Resumed 2 of 3. Windows could not do the other 1."},
        {K::LowerPriority, 0, op({a}, {failed_d}), false, "Changed 1 of 2. Windows could not do the other 1."},
        // Nothing done.
        {K::End, 0, op({}, {denied_d}), false,
         "Windows refused. Without administrator rights, Varnoke cannot change this one."},
        {K::End, 0, op({}, {denied_d, gone_a}), true, "Windows refused. It protects this one, even from administrators."},
        {K::LimitCores, 2, op({}, {denied_d, failed_e}), false,
         "Windows refused. Without administrator rights, Varnoke cannot change them."},
        {K::Pause, 0, op({}, {failed_d, failed_e}), false, "Windows could not do it."},
        // Linux names the system and root's rights.
        {K::End, 0, op({a, b, c}, {denied_d, denied_e}), false,
         "Ended 3 of 5. The system refused the other 2. Without root's rights, Varnoke cannot change them.",
         OwnSystem::Linux},
        {K::EndTree, 0, op({a, b, c}, {denied_d, failed_e}), true,
         "Ended 3 of 5. The system refused the other 2. The system protects them, even from root.", OwnSystem::Linux},
        {K::Pause, 0, op({a}, {failed_d, gone_b}), false, "Paused 1 of 2. The system could not do the other 1.",
         OwnSystem::Linux},
        {K::End, 0, op({}, {denied_d}), false,
         "The system refused. Without root's rights, Varnoke cannot change this one.", OwnSystem::Linux},
        {K::End, 0, op({}, {denied_d, gone_a}), true, "The system refused. The system protects this one, even from root.",
         OwnSystem::Linux},
        {K::Pause, 0, op({}, {failed_d, failed_e}), false, "The system could not do it.", OwnSystem::Linux},
        {K::Pause, 0, op({a}, {}), false, "Paused. It stays paused until you resume it, even if Varnoke closes.",
         OwnSystem::Linux},
        // What Varnoke held back is said as its own choice and why, never as the system's refusal.
        {K::Resume, 0, op({}, {unknown_d}), true,
         (held_windows + "Varnoke could not read what your own rights reach (error 5).")},
        {K::Resume, 0, op({}, {unread_d, gone_a}), true,
         (held_windows + "Varnoke could not read whose it is (error 6).")},
        {K::RestorePriority, 0, op({}, {account_d, account_e}), true,
         (held_windows + "They run under another account.")},
        {K::RestoreCores, 0, op({}, {elevated_d}), true,
         (held_windows + "It runs with administrator rights, and your own programs do not.")},
        {K::Resume, 0, op({}, {above_d}), true,
         (held_windows + "Windows guards it above your own programs.")},
        {K::Resume, 0, op({}, {unknown_d}), true,
         (held_linux + "Varnoke could not read what your own rights reach (error 5)."), OwnSystem::Linux},
        {K::Resume, 0, op({}, {elevated_d}), true,
         (held_linux + "It runs with root's rights, and your own programs do not."), OwnSystem::Linux},
        // Beside processes it did act on, after how those went.
        {K::Resume, 0, op({a, b}, {account_d}), true,
         "Resumed. Varnoke held back from 1 of 3: another run of Varnoke logged this, and any of your programs can "
         "write to the log, so with administrator rights Varnoke undoes it only where your own rights reach. It "
         "runs under another account."},
        {K::Resume, 0, op({a}, {denied_d, account_e}), true,
         "Resumed 1 of 2. Windows refused the other 1. It protects them, even from administrators. Varnoke held back "
         "from 1 of 3: another run of Varnoke logged this, and any of your programs can write to the log, so with "
         "administrator rights Varnoke undoes it only where your own rights reach. It runs under another account."},
        // A process across processor groups (more than 64 processors) is told plainly.
        {K::LimitCores, 2, op({}, {groups_d}), false,
         "This PC has more than 64 processors, and Windows limits the cores only of a program that runs in one "
         "group of them."},
        {K::LimitCores, 2, op({a}, {groups_d}), false,
         "Changed 1 of 2. This PC has more than 64 processors, and Windows limits the cores only of a program that "
         "runs in one group of them."},
        // Full success, a gone process counting as none.
        {K::End, 0, op({a}, {}), false, "Ended."},
        {K::End, 0, op({a, b, c}, {gone_a}), false, "Ended 3 processes."},
        {K::EndTree, 0, op({a, b}, {}), false, "Ended 2 processes."},
        {K::Pause, 0, op({a}, {}), false, "Paused. It stays paused until you resume it, even if Varnoke closes."},
        {K::Pause, 5, op({a}, {}), false, "Paused for 5 minutes. It resumes by itself."},
        {K::Pause, 60, op({a}, {}), false, "Paused for an hour. It resumes by itself."},
        {K::Resume, 0, op({a}, {}), false, "Resumed."},
        {K::LimitCores, 1, op({a}, {}), false, "It now runs on 1 core at most."},
        {K::LimitCores, 2, op({a}, {}), false, "It now runs on 2 cores at most."},
        // A limit that left every process as it was says so, and one that changed some is a change.
        {K::LimitCores, 4, unchanged({}, {a}, {}), false, "It already runs on 4 cores at most; nothing changed."},
        {K::LimitCores, 1, unchanged({}, {a}, {gone_b}), false, "It already runs on 1 core at most; nothing changed."},
        {K::LimitCores, 2, unchanged({a}, {b}, {}), false, "It now runs on 2 cores at most."},
        {K::LimitCores, 2, unchanged({}, {b}, {failed_d}), false, "Windows could not do it."},
        {K::RestoreCores, 0, op({a}, {}), false, "Cores put back. It runs where it could before."},
        {K::LowerPriority, 0, op({a}, {}), false, "Priority lowered. It keeps running."},
        {K::RestorePriority, 0, op({a}, {}), false, "Priority put back."},
        {K::SafeStop, 0, op({a}, {}), false, "Asked it to close."},
        {K::StartAgain, 0, op({a}, {}), false, "Started again."},
    };
    for (const Case& c : cases)
        EXPECT_EQ(action_outcome_text(c.kind, c.value, c.result, c.elevated, c.system), c.text) << c.text;
}

TEST(ActionTexts, LabelsAndFileNames) {
    AppGroup line;
    line.key = "card:notes";
    line.name = "Notes";
    line.facts = facts_named("notes.exe");
    line.members = {member(10, 1, 1, "Notes"), member(11, 2, 10, "Spell checker")};
    EXPECT_EQ(process_in_app_label(line, nullptr), "Notes");
    EXPECT_EQ(process_in_app_label(line, &line.members[0]), "Notes");
    EXPECT_EQ(process_in_app_label(line, &line.members[1]), "Spell checker in Notes");
    EXPECT_EQ(target_exe_name(line, nullptr), "notes.exe");
    EXPECT_EQ(target_exe_name(line, &line.members[1]), "Spell checker.exe");

    AppGroup single = line;
    single.members.resize(1);
    single.members[0].name = "notes";
    EXPECT_EQ(process_in_app_label(single, &single.members[0]), "Notes");

    AppGroup services;
    services.key = "::services";
    services.name = "Windows services";
    services.members = {member(20, 1, 1, "Print spooler"), member(21, 1, 1, "Time")};
    EXPECT_EQ(process_in_app_label(services, &services.members[0]), "Print spooler");
    EXPECT_EQ(target_exe_name(services, nullptr), "");  // the gathered lines have no lead facts
    services.members[1].facts = nullptr;
    EXPECT_EQ(target_exe_name(services, &services.members[1]), "");
}

TEST(ActionFactsOf, ReadFromTheSnapshotAndTheLog) {
    // Notes (lead 10) started 11 in its own line and 30, which forms a line of its own; 12 is a
    // critical process that 11 started.
    Snapshot snapshot;
    snapshot.cpu_count = 0;
    AppGroup notes;
    notes.key = "card:notes";
    notes.name = "Notes";
    notes.lead_pid = 10;
    notes.members = {member(10, 100, 1, "Notes"), member(11, 110, 10, "Helper"), member(12, 120, 11, "Guard")};
    notes.members[1].suspended = true;
    notes.members[1].window_titles = {"Helper window"};
    notes.members[2].facts = facts_named("guard.exe", true);
    for (ProcessInfo& p : notes.members) p.priority_class = PriorityClass::Idle;
    AppGroup other;
    other.key = "c:\\other.exe";
    other.lead_pid = 30;
    other.members = {member(30, 130, 10, "Other")};
    snapshot.apps = {notes, other};
    const AppGroup& line = snapshot.apps[0];

    ActionLog log;
    LogEntry lowered;
    lowered.id = 1;
    lowered.action = LogAction{ActionKind::LowerPriority, 0};
    lowered.pids = {{11, 110}};
    lowered.text = "Lowered the priority of Helper in Notes.";
    lowered.undo = UndoPriority{{{{11, 110}, 0x20}}};
    log.entries.push_back(lowered);

    const ActionFacts whole = action_facts(line, nullptr, snapshot, log, 999, EndVerdict::Care);
    EXPECT_EQ(whole.cores, 1u);
    EXPECT_EQ(whole.verdict, EndVerdict::Care);
    EXPECT_TRUE(whole.whole_line);
    EXPECT_FALSE(whole.is_self);
    EXPECT_FALSE(whole.gathered_line);
    EXPECT_TRUE(whole.critical);
    EXPECT_TRUE(whole.paused);
    EXPECT_TRUE(whole.all_idle);
    EXPECT_TRUE(whole.lowered);
    EXPECT_FALSE(whole.limited);
    EXPECT_FALSE(whole.started_others);  // only a single process can have started others
    EXPECT_TRUE(whole.tree_has_critical);
    EXPECT_TRUE(whole.has_window);

    const ActionFacts lead = action_facts(line, &line.members[0], snapshot, log, 999, EndVerdict::Unknown);
    EXPECT_FALSE(lead.critical);
    EXPECT_FALSE(lead.paused);
    EXPECT_FALSE(lead.lowered);  // the entry reached 11, not 10
    EXPECT_TRUE(lead.started_others);
    EXPECT_TRUE(lead.tree_has_critical);  // 12, started by 11, which 10 started
    EXPECT_FALSE(lead.has_window);

    const ActionFacts guard = action_facts(line, &line.members[2], snapshot, log, 999, EndVerdict::Unknown);
    EXPECT_FALSE(guard.started_others);
    EXPECT_TRUE(guard.critical);
    EXPECT_TRUE(guard.tree_has_critical);

    // Undone, the lowering no longer counts; the program's own lead makes the line itself.
    LogEntry undo;
    undo.id = 2;
    undo.action = LogAction{ActionKind::RestorePriority, 0};
    undo.text = "Put back the priority of Helper in Notes.";
    undo.undoes = 1;
    log.entries.push_back(undo);
    log.undone_by[1] = 2;
    const ActionFacts self = action_facts(line, nullptr, snapshot, log, 10, EndVerdict::Unknown);
    EXPECT_FALSE(self.lowered);
    EXPECT_TRUE(self.is_self);
    EXPECT_EQ(refusal(ActionKind::Pause, self), self_text);

    AppGroup windows;
    windows.key = "::windows";
    windows.members = {member(4, 1, 0, "System")};
    windows.members[0].priority_class = PriorityClass::Normal;
    const ActionFacts gathered = action_facts(windows, nullptr, snapshot, log, 999, EndVerdict::Never);
    EXPECT_TRUE(gathered.gathered_line);
    EXPECT_FALSE(gathered.all_idle);
}

// A process's paused state: as read where it can be read, else what the log says of it.
TEST(LoggedPauses, StandForTheStateOnlyWhereItCannotBeRead) {
    const auto pause_entry = [](uint64_t id, uint64_t until) {
        LogEntry entry;
        entry.id = id;
        entry.action = LogAction{ActionKind::Pause, 0};
        entry.pids = {{10, 100}};
        entry.text = "Paused Notes.";
        entry.until = until;
        entry.undo = UndoResume{};
        return entry;
    };
    LogEntry resumed;
    resumed.id = 9;
    resumed.action = LogAction{ActionKind::Resume, 0};
    resumed.text = "Resumed Notes.";
    resumed.undoes = 1;
    LogEntry failed = pause_entry(1, 0);
    failed.undo = UndoNone{};
    LogEntry other = pause_entry(1, 0);
    other.pids = {{10, 999}};  // an earlier process with the same pid

    struct Case {
        const char* what;
        bool suspended;
        bool known;
        std::vector<LogEntry> log;
        bool paused;
    };
    const Case cases[] = {
        {"read as paused, nothing logged", true, true, {}, true},
        {"read as running, a pause logged", false, true, {pause_entry(1, 0)}, false},
        {"unread, nothing logged", false, false, {}, false},
        {"unread, a pause logged", false, false, {pause_entry(1, 0)}, true},
        {"unread, a timed pause logged", false, false, {pause_entry(1, 5)}, true},
        {"unread, the pause undone", false, false, {pause_entry(1, 0), resumed}, false},
        {"unread, a pause that reached nothing", false, false, {failed}, false},
        {"unread, a pause of another process", false, false, {other}, false},
    };
    for (const Case& c : cases) {
        Snapshot snapshot;
        AppGroup line;
        line.members = {member(10, 100, 1, "Notes")};
        line.members[0].suspended = c.suspended;
        line.members[0].suspended_known = c.known;
        snapshot.apps = {line};
        ActionLog log;
        log.entries = c.log;
        log_rebuild_index(log);
        take_logged_pauses(snapshot, log);
        EXPECT_EQ(snapshot.apps[0].members[0].suspended, c.paused) << c.what;
    }
}
