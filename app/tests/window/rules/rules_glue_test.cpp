// The Rules page's handlers over a View without a window: what each does to the rules, whether
// rules.txt is written, and what the rule engine keeps.
#include <fmt/format.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "actions/fake_action_ops.h"
#include "base/times.h"
#include "sample_lines.h"
#include "scratch_folder.h"
#include "sys/files.h"
#include "window/rules/rules_glue.h"
#include "window/shell/app_life.h"
#include "window/shell/ui_globals_holder.h"
#include "window/shell/view.h"

namespace {

Rule app_rule(std::string key, std::string name, RuleAct act = RuleAct::Tell) {
    Rule rule = starting_rule(RuleWho{RuleWho::App, std::move(key), std::move(name)});
    rule.act = act;
    return rule;
}

// Each rule as "id sentence", with " off" and " confirmed" where they apply.
std::vector<std::string> summary(const RuleStore& store) {
    std::vector<std::string> lines;
    for (const Rule& rule : store.rules)
        lines.push_back(std::to_string(rule.id) + ' ' + rule_sentence(rule) + (rule.on ? "" : " off") +
                        (rule.end_confirmed ? " confirmed" : ""));
    return lines;
}

Snapshot apps(const std::vector<std::pair<std::string, std::string>>& lines) {
    std::vector<AppGroup> groups;
    uint32_t pid = 100;
    for (const auto& [key, name] : lines)
        groups.push_back(sample_line(key, name, AppKind::Apps, {sample_process(name, pid++)}));
    return sample_snapshot(std::move(groups));
}

// A View whose store holds the rules, saved; its rules.txt is then removed, so a handler that
// saves shows by writing it again. Rule 1 holds its condition for "sync".
struct RulesView {
    ScratchFolder folder;
    View view;
    explicit RulesView(const std::vector<Rule>& rules) {
        view.rules.path = folder.file("rules.txt");
        for (const Rule& rule : rules) add_rule(view.rules, rule);
        view.rules.fresh_ids.clear();
        view.latest = apps({{"sync", "Sync"}, {"notes", "Notes"}});
        show_rules_page(view);
        view.rule_engine.held_since[{1, "sync"}] = {500, 500};
        (void)remove_file(view.rules.path);
    }
    bool saved() const { return path_kind(view.rules.path) == PathKind::File; }
    bool holds() const { return view.rule_engine.held_since.count({1, "sync"}) != 0; }
};

const std::string tell_any = "When any program uses more than half of the processor for 5 minutes, tell me.";

}  // namespace

TEST(RulesView, HandlersChangeSaveAndForgetAsTheyShould) {
    struct Case {
        const char* label;
        std::vector<Rule> rules;
        std::function<void(View&)> act;
        std::vector<std::string> expected;
        bool saves;
        bool holds;
    };
    const Rule any = starting_rule(RuleWho{});
    const Rule sync = app_rule("sync", "Sync");
    const std::string tell_sync = "When Sync uses more than half of the processor for 5 minutes, tell me.";
    const std::vector<Case> cases = {
        {"new rule twice: consecutive ids", {}, [](View& v) { add_new_rule(v); add_new_rule(v); },
         {"1 " + tell_any, "2 " + tell_any}, true, true},
        {"the same choice saves nothing, keeps the hold", {sync}, [](View& v) { edit_rule(v, 1, 3, 1); },
         {"1 " + tell_sync}, false, true},
        {"minutes changed: saved, hold forgotten", {sync}, [](View& v) { edit_rule(v, 1, 3, 3); },
         {"1 When Sync uses more than half of the processor for an hour, tell me."}, true, false},
        {"negative index counts as 0", {sync}, [](View& v) { edit_rule(v, 1, 3, -4); },
         {"1 When Sync uses more than half of the processor for 1 minute, tell me."}, true, false},
        {"minutes 4 changes nothing", {sync}, [](View& v) { edit_rule(v, 1, 3, 4); }, {"1 " + tell_sync}, false, true},
        {"resource 5 changes nothing", {sync}, [](View& v) { edit_rule(v, 1, 2, 5); }, {"1 " + tell_sync}, false, true},
        {"setting 5 changes nothing", {sync}, [](View& v) { edit_rule(v, 1, 5, 0); }, {"1 " + tell_sync}, false, true},
        {"end it on any program ignored", {any}, [](View& v) { edit_rule(v, 1, 4, 4); }, {"1 " + tell_any}, false, true},
        {"amount past 2 counts as 2", {sync}, [](View& v) { edit_rule(v, 1, 1, 9); },
         {"1 When Sync uses more than 80% of the processor for 5 minutes, tell me."}, true, false},
        {"the network: the PC, tell me", {app_rule("sync", "Sync", RuleAct::Pause)},
         [](View& v) { edit_rule(v, 1, 2, 4); },
         {"1 When the PC uses more than 10 MB/s of the network for 5 minutes, tell me."}, true, false},
        {"a program from the list", {any}, [](View& v) { edit_rule(v, 1, 0, 2); },
         {"1 When Notes uses more than half of the processor for 5 minutes, tell me."}, true, false},
        {"a program past the list", {any}, [](View& v) { edit_rule(v, 1, 0, 4); }, {"1 " + tell_any}, false, true},
        {"negative id on edit is unknown", {sync}, [](View& v) { edit_rule(v, -1, 3, 3); }, {"1 " + tell_sync}, false, true},
        {"unknown id on edit", {sync}, [](View& v) { edit_rule(v, 9, 3, 3); }, {"1 " + tell_sync}, false, true},
        {"switched off", {sync}, [](View& v) { switch_rule(v, 1, false); }, {"1 " + tell_sync + " off"}, true, false},
        {"unknown id on switch", {sync}, [](View& v) { switch_rule(v, 9, false); }, {"1 " + tell_sync}, false, true},
        {"keep it", {app_rule("sync", "Sync", RuleAct::End)}, [](View& v) { answer_rule_end(v, 1, true); },
         {"1 When Sync uses more than half of the processor for 5 minutes, end it. confirmed"}, true, false},
        {"tell me instead", {app_rule("sync", "Sync", RuleAct::End)}, [](View& v) { answer_rule_end(v, 1, false); },
         {"1 " + tell_sync}, true, false},
        {"unknown id on answer", {sync}, [](View& v) { answer_rule_end(v, -3, true); }, {"1 " + tell_sync}, false, true},
        {"removed: its hold goes too", {sync, any}, [](View& v) { delete_rule(v, 1); }, {"2 " + tell_any}, true, false},
        {"unknown id on remove still saves", {sync}, [](View& v) { delete_rule(v, 9); }, {"1 " + tell_sync}, true, true},
        {"ready-made index past the list", {}, [](View& v) { add_suggested_rule(v, 5); }, {}, false, true},
        {"negative ready-made index counts as 0", {}, [](View& v) { add_suggested_rule(v, -2); },
         {"1 " + tell_any}, true, true},
        {"second offered row while the first is taken", {any}, [](View& v) { add_suggested_rule(v, 1); },
         {"1 " + tell_any, "2 When any program uses more than a quarter of the memory for 15 minutes, tell me."}, true, true},
    };
    for (const Case& c : cases) {
        RulesView w(c.rules);
        c.act(w.view);
        EXPECT_EQ(summary(w.view.rules), c.expected) << c.label;
        EXPECT_EQ(w.saved(), c.saves) << c.label;
        EXPECT_EQ(w.holds(), c.holds) << c.label;
        EXPECT_EQ(load_rules(w.view.rules.path).rules, c.saves ? w.view.rules.rules : std::vector<Rule>{}) << c.label;
    }
}

// The program list is kept as the picker showed it: programs that start or end before the pick
// do not move the rule onto another program.
TEST(RulesView, AProgramPickNamesTheRowThePickerShowed) {
    struct Case {
        const char* label;
        std::vector<std::pair<std::string, std::string>> after;  // the apps once the list is open
        int32_t index;
        std::string watched;
    };
    const std::vector<Case> cases = {
        {"a program starts above it", {{"alpha", "Alpha"}, {"notes", "Notes"}, {"sync", "Sync"}}, 3, "Sync"},
        {"the program above it ends", {{"sync", "Sync"}}, 3, "Sync"},
        {"the picked program ends", {{"notes", "Notes"}}, 3, "Sync"},
    };
    for (const Case& c : cases) {
        RulesView w({app_rule("notes", "Notes", RuleAct::End)});
        ASSERT_EQ(w.view.rule_choices.size(), 4u) << c.label;
        keep_shown_rule_targets(w.view);
        w.view.latest = apps(c.after);
        show_rules_page(w.view);
        edit_rule(w.view, 1, 0, c.index);
        ASSERT_EQ(w.view.rules.rules.size(), 1u) << c.label;
        EXPECT_EQ(w.view.rules.rules[0].who.name, c.watched) << c.label;
        EXPECT_EQ(w.view.rules.rules[0].who.key, "sync") << c.label;
    }

    // Without a kept list the stored choices of the moment are used.
    RulesView w({starting_rule(RuleWho{})});
    edit_rule(w.view, 1, 0, 1);
    EXPECT_EQ(w.view.rules.rules[0].who.kind, RuleWho::Pc);
}

TEST(RulesView, MakeARuleWatchesTheApp) {
    RulesView w({});
    make_rule_for_app(w.view, "sync", "Sync");
    EXPECT_EQ(summary(w.view.rules),
              std::vector<std::string>{"1 When Sync uses more than half of the processor for 5 minutes, tell me."});
    EXPECT_TRUE(w.saved());
}

// A View fed samples a second apart through the per-sample refresh, in which Sync stays busy and
// a rule has lowered its priority.
struct BusySync {
    ScratchFolder folder;
    UiGlobalsHolder globals;
    View view;
    std::shared_ptr<FakeSystem> fake = std::make_shared<FakeSystem>();
    ProcessInfo sync = sample_process("Sync", 40, 0.9f);
    int64_t second = 1'700'000'000;
    uint64_t lowered = 0;  // the lowering's log entry

    BusySync() {
        view.globals = &globals;
        view.rules.path = folder.file("rules.txt");
        fake->undo = UndoPriority{{{ProcessId{sync.pid, sync.start_time}, 32}}};
        view.action_ops = fake_ops(fake);
        view.action_ops.now = [this] { return unix_seconds_to_file_time(second); };
        Rule lower = app_rule("sync", "Sync", RuleAct::LowerPriority);
        lower.minutes = 1;
        add_rule(view.rules, lower);
        while (view.rule_engine.held.empty() && second < 1'700'000'100) sample();
        if (!view.rule_engine.held.empty()) lowered = view.rule_engine.held[0].entry_id;
    }
    void sample() {
        SampleMessage message;
        message.not_first = true;
        message.snapshot.cpu_count = 8;
        message.snapshot.apps = {sample_line("sync", "Sync", AppKind::Apps, {sync})};
        apply_sample(view, std::move(message));
        ++second;
    }
    // The note of the entry that put the lowering back; none while it is not put back.
    std::optional<std::string> put_back_note() const {
        for (const LogEntry& entry : view.action_log.entries)
            if (entry.undoes == lowered) return entry.note;
        return std::nullopt;
    }
};

// A rule let go of what it holds while the program is as busy as before: the next sample puts it
// back, and the note says why.
TEST(RulesView, WhatARuleHeldIsPutBackWithTheReasonWhenTheRuleGoes) {
    struct Case {
        const char* label;
        std::function<void(View&)> act;
        std::optional<std::string> note;
    };
    const std::vector<Case> cases = {
        {"deleted", [](View& v) { delete_rule(v, 1); },
         "The rule that did this was deleted, so Varnoke put it back."},
        {"switched off", [](View& v) { switch_rule(v, 1, false); },
         "The rule that did this was switched off, so Varnoke put it back."},
        {"changed", [](View& v) { edit_rule(v, 1, 3, 2); },
         "The rule that did this was changed, so Varnoke put it back."},
        {"edited to the same choice", [](View& v) { edit_rule(v, 1, 3, 0); }, std::nullopt},
        {"switched on again", [](View& v) { switch_rule(v, 1, true); }, std::nullopt},
    };
    for (const Case& c : cases) {
        BusySync w;
        ASSERT_EQ(w.view.rule_engine.held.size(), 1u) << c.label;
        c.act(w.view);
        w.sample();
        EXPECT_EQ(w.put_back_note(), c.note) << c.label;
        EXPECT_EQ(w.view.rule_engine.held.size(), c.note ? 0u : 1u) << c.label;
    }
}

// A rule that lowered Sync's priority is removed and a rule made next for Sync takes the next id,
// never the removed one's. The new rule fires once its own minute has held, not 30 minutes after
// the removed one, and the lowered priority is put back at once.
TEST(RulesView, ARuleMadeAfterARemovedOneStartsAfresh) {
    BusySync w;
    ASSERT_EQ(w.view.rule_engine.held.size(), 1u);
    View& view = w.view;

    delete_rule(view, 1);
    make_rule_for_app(view, "sync", "Sync");
    edit_rule(view, 2, 3, 0);  // 1 minute
    ASSERT_EQ(summary(view.rules),
              std::vector<std::string>{"2 When Sync uses more than half of the processor for 1 minute, tell me."});
    const int64_t made = w.second;
    w.sample();
    EXPECT_TRUE(view.rule_engine.held.empty());
    EXPECT_TRUE(w.put_back_note());
    while (view.rules.rules[0].fired.empty() && w.second < made + 1800) w.sample();
    ASSERT_EQ(view.rules.rules[0].fired.size(), 1u);
    EXPECT_EQ(view.rules.rules[0].fired[0].time, static_cast<uint64_t>(made + 60));
}

// After a restart a rule waits its 30 minutes from the firings rules.txt keeps, as from a firing
// of this run: the program started with the file, Sync busy from the first sample, samples ten
// seconds apart. A firing time later than now (a clock set back) counts as now.
TEST(RulesView, ARuleWaitsFromTheFiringsKeptInItsFile) {
    constexpr int64_t start = 1'700'000'000;
    struct Case {
        const char* label;
        RuleWho who;
        std::vector<RuleFiring> kept;
        int64_t fires_at;  // seconds after the start
    };
    const RuleWho any{RuleWho::Any, "", ""};
    const RuleWho sync_only{RuleWho::App, "sync", "Sync"};
    const std::vector<Case> cases = {
        {"never fired", any, {}, 60},
        {"fired a minute before", any, {{start - 60, "Sync"}}, 1740},
        {"fired half an hour before", any, {{start - 1800, "Sync"}}, 60},
        {"latest of several", any, {{start - 1000, "Sync"}, {start - 3000, "Sync"}}, 800},
        {"fired for another program", any, {{start - 60, "Notes"}}, 60},
        {"fired for its one app", sync_only, {{start - 600, "Sync"}}, 1200},
        {"fired in the future", any, {{start + 7200, "Sync"}}, 1800},
    };
    for (const Case& c : cases) {
        ScratchFolder folder;
        Rule rule = starting_rule(c.who);
        rule.id = 1;
        rule.minutes = 1;
        rule.on = true;
        rule.fired = c.kept;
        const std::string path = folder.file("rules.txt");
        ASSERT_TRUE(write_file_atomically(path, rules_text({rule}))) << c.label;

        UiGlobalsHolder globals;
        View view;
        view.globals = &globals;
        view.rules = load_rules(path);
        int64_t second = start;
        view.action_ops = fake_ops(std::make_shared<FakeSystem>());
        view.action_ops.now = [&second] { return unix_seconds_to_file_time(second); };
        const size_t kept = c.kept.size();
        for (; view.rules.rules[0].fired.size() == kept && second < start + 4000; second += 10) {
            SampleMessage message;
            message.not_first = true;
            message.snapshot.cpu_count = 8;
            message.snapshot.apps = {sample_line("sync", "Sync", AppKind::Apps, {sample_process("Sync", 40, 0.9f)})};
            apply_sample(view, std::move(message));
        }
        ASSERT_EQ(view.rules.rules[0].fired.size(), kept + 1) << c.label;
        EXPECT_EQ(view.rules.rules[0].fired.back().time, static_cast<uint64_t>(start + c.fires_at)) << c.label;
    }
}

// A rules.txt of a newer version: its rule on any program that would end what it watches fires
// as the rule that tells it is here, and the saves of the firing and of a switch keep every
// value it did not take and the comments as they were.
TEST(RulesView, SavesKeepWhatANewerVersionWrote) {
    constexpr int64_t start = 1'700'000'000;
    ScratchFolder folder;
    const std::string path = folder.file("rules.txt");
    const std::string newer = "\tact=end\ton=1\tnote=\\qx\tcol\xffour=on";
    const std::string rule_one = "id=1\twho=any\tamount=1\tresource=processor\tminutes=1" + newer;
    const std::string rule_two = "id=2\twho=app\tkey=notes\tname=Notes\tamount=1\tresource=memory\tminutes=5\tact=hibernate-v2\ton=yes";
    const std::string rule_three = "id=3\twho=app\tkey=notes\tname=Notes\tamount=1\tresource=disk\tminutes=5\tact=tell\ton=1\tend-confirmed=true";
    ASSERT_TRUE(write_file_atomically(path, "# Varnoke rules. One rule per line. Written by Varnoke; safe to delete.\n"
                                            "last-id=3\n# the user's note\n" + rule_one + "\n" + rule_two + "\n" +
                                            rule_three + "\n"));

    UiGlobalsHolder globals;
    View view;
    view.globals = &globals;
    view.rules = load_rules(path);
    ASSERT_EQ(view.rules.unreadable_lines, std::vector<std::string>{rule_two});  // an act this version lacks
    int64_t second = start;
    view.action_ops = fake_ops(std::make_shared<FakeSystem>());
    view.action_ops.now = [&second] { return unix_seconds_to_file_time(second); };
    for (; view.rules.rules[0].fired.empty() && second < start + 400; second += 10) {
        SampleMessage message;
        message.not_first = true;
        message.snapshot.cpu_count = 8;
        message.snapshot.apps = {sample_line("sync", "Sync", AppKind::Apps, {sample_process("Sync", 40, 0.9f)})};
        apply_sample(view, std::move(message));
    }
    ASSERT_EQ(view.rules.rules[0].fired.size(), 1u);
    EXPECT_TRUE(std::none_of(view.action_log.entries.begin(), view.action_log.entries.end(),
                             [](const LogEntry& entry) { return entry.action.has_value(); }));
    switch_rule(view, 3, false);
    ASSERT_FALSE(view.rules.not_saved) << view.rules.save_error;

    const std::string saved = read_bytes(path);
    const std::string fired =
        fmt::format("\tfired={}:{}", view.rules.rules[0].fired[0].time, view.rules.rules[0].fired[0].name);
    EXPECT_EQ(saved, "# Varnoke rules. One rule per line. Written by Varnoke; safe to delete.\nlast-id=3\n"
                     "# the user's note\n" + rule_one.substr(0, rule_one.find("\tnote=")) + fired +
                     "\tnote=\\qx\tcol\xffour=on\n" +
                     "id=3\twho=app\tkey=notes\tname=Notes\tamount=1\tresource=disk\tminutes=5\tact=tell\ton=0"
                     "\tend-confirmed=true\n" + rule_two + "\n");
}
