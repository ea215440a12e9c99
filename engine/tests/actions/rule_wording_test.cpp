// The words of a rule, the ready-made rules, the editor's program choices and the Rules page.
#include "actions/rule_wording.h"

#include <gtest/gtest.h>

#include <fmt/format.h>

#include "fixed_zone.h"
#include "scratch_folder.h"

namespace {

Rule rule_of(RuleWho who, RuleResource resource, uint64_t amount, uint32_t minutes, RuleAct act) {
    Rule rule;
    rule.who = std::move(who);
    rule.resource = resource;
    rule.amount = amount;
    rule.minutes = minutes;
    rule.act = act;
    rule.on = true;
    return rule;
}

// Rules on any program or on the whole PC carry no key or name; the sentences call them "any
// program" and "the PC".
const RuleWho any_program{RuleWho::Any, {}, {}};
const RuleWho whole_pc{RuleWho::Pc, {}, {}};

// Builds a group of one member, its lead, with no facts; a test that needs more members pushes
// them on afterwards, as the hosting group below does.
AppGroup line_of(std::string key, std::string name, AppKind kind, uint32_t pid) {
    AppGroup line;
    line.key = std::move(key);
    line.name = std::move(name);
    line.kind = kind;
    line.lead_pid = pid;
    ProcessInfo member;
    member.pid = pid;
    line.members.push_back(member);
    return line;
}

}  // namespace

// The amount of a rule is a step on its resource's scale, not a value: disk step 2 reads as 200
// MB/s, network step 0 as 1 MB/s, processor step 1 as half, memory step 7 as 80%.
TEST(RuleWording, Sentences) {
    struct Case {
        Rule rule;
        const char* sentence;
    };
    const Case cases[] = {
        {rule_of(RuleWho{RuleWho::App, "k", "Photo Editor"}, RuleResource::Disk, 2, 60, RuleAct::Pause),
         "When Photo Editor uses more than 200 MB/s of the disk for an hour, pause it."},
        {rule_of(whole_pc, RuleResource::Network, 0, 5, RuleAct::Tell),
         "When the PC uses more than 1 MB/s of the network for 5 minutes, tell me."},
        {rule_of(any_program, RuleResource::Gpu, 0, 1, RuleAct::Tell),
         "When any program uses more than a quarter of the GPU for 1 minute, tell me."},
        {rule_of(RuleWho{RuleWho::App, "k", "Ed"}, RuleResource::Memory, 7, 15, RuleAct::LimitCores),
         "When Ed uses more than 80% of the memory for 15 minutes, limit its cores."},
        {rule_of(RuleWho{RuleWho::App, "k", "Ed"}, RuleResource::Processor, 1, 5, RuleAct::LowerPriority),
         "When Ed uses more than half of the processor for 5 minutes, lower its priority."},
        {rule_of(RuleWho{RuleWho::App, "k", "Ed"}, RuleResource::Network, 2, 5, RuleAct::End),
         "When Ed uses more than 50 MB/s of the network for 5 minutes, end it."},
    };
    for (const Case& c : cases) EXPECT_EQ(rule_sentence(c.rule), c.sentence);
    EXPECT_EQ(minutes_phrase(15), "15 minutes");
    // 52,428,800 is 50 × 1,048,576, so a MB/s here counts 1,048,576 bytes; network step 9 gives
    // the same value as disk step 1.
    EXPECT_EQ(rule_step_value(RuleResource::Disk, 1), 52'428'800.0);
    EXPECT_EQ(rule_step_value(RuleResource::Network, 9), 52'428'800.0);
    EXPECT_EQ(rule_step_value(RuleResource::Processor, 0), 0.25);
}

TEST(RuleWording, ReadyMadeRowsHideWhatTheStoreHolds) {
    const std::vector<Rule> ready = default_rule_suggestions();
    const std::vector<std::string> sentences = {
        "When any program uses more than half of the processor for 5 minutes, tell me.",
        "When the PC uses more than 80% of the memory for 5 minutes, tell me.",
        "When any program uses more than a quarter of the memory for 15 minutes, tell me.",
        "When any program uses more than 50 MB/s of the disk for 5 minutes, tell me.",
        "When the PC uses more than 10 MB/s of the network for 15 minutes, tell me.",
    };
    const auto indexes = [](const std::vector<RuleSuggestion>& rows) {
        std::vector<size_t> out;
        for (const RuleSuggestion& row : rows) out.push_back(row.index);
        return out;
    };
    // With nothing stored, every ready-made row shows, numbered 0 to 4 in order.
    const std::vector<RuleSuggestion> all = rule_suggestion_rows({});
    ASSERT_EQ(all.size(), 5u);
    for (size_t i = 0; i < 5; ++i) EXPECT_EQ(all[i], (RuleSuggestion{i, sentences[i]}));

    // A stored copy of ready-made rule 2 hides its row even when switched off, given another id
    // and a firing; a copy of rule 0 with other minutes no longer matches, so row 0 stays.
    Rule off = ready[2];
    off.id = 4;
    off.on = false;
    off.fired = {{1, "x"}};
    Rule changed = ready[0];
    changed.minutes = 15;
    EXPECT_EQ(indexes(rule_suggestion_rows({off, changed})), (std::vector<size_t>{0, 1, 3, 4}));

    // Turning on a ready-made row adds it and hides it; an index past the rows adds nothing.
    ScratchFolder folder;
    RuleStore store;
    store.path = folder.file("rules.txt");
    // The number returned is the added rule's id, and 0 when nothing was added; -1 still adds the
    // first row.
    EXPECT_EQ(add_ready_rule(store, -1), 1u);
    EXPECT_EQ(store.rules.at(0).resource, RuleResource::Processor);
    // The index counts the rows still shown: once row 0 is hidden, index 1 is ready-made rule 2,
    // whose 15 minutes are checked next. Then only rows 1, 3 and 4 remain, so index 3 is past
    // them.
    EXPECT_EQ(add_ready_rule(store, 1), 2u);  // now the third ready-made rule
    EXPECT_EQ(store.rules.at(1).minutes, 15u);
    EXPECT_EQ(add_ready_rule(store, 3), 0u);
    EXPECT_EQ(indexes(rule_suggestion_rows(store.rules)), (std::vector<size_t>{1, 3, 4}));

    // The starting rule for any program equals ready-made rule 0: processor step 1 for 5 minutes,
    // tell me, on.
    EXPECT_EQ(starting_rule(any_program), rule_of(any_program, RuleResource::Processor, 1, 5, RuleAct::Tell));
}

TEST(RuleWording, ProgramChoices) {
    // Without a snapshot, only the two fixed choices are offered.
    EXPECT_EQ(rule_program_choices(nullptr, 1), (RuleProgramChoices{any_program, whole_pc}));

    Snapshot snapshot;
    snapshot.apps = {
        line_of("::windows", "Windows", AppKind::Windows, 4),
        line_of("::services", "Services", AppKind::Windows, 8),
        line_of("bg", "beta", AppKind::Background, 20),
        line_of("own", "Varnoke", AppKind::Apps, 1),
        line_of("tool", "Zed", AppKind::Windows, 30),
        line_of("b2", "Beta", AppKind::Apps, 40),
        line_of("b1", "beta", AppKind::Apps, 41),
        line_of("a", "Alpha", AppKind::Apps, 50),
    };
    // The second argument, 1, is the pid of the "own" line, and the hosting group holds that pid
    // as a member. Neither "own" nor "Host" is expected among the choices.
    AppGroup hosting = line_of("host", "Host", AppKind::Apps, 60);
    hosting.members.push_back(snapshot.apps[3].members[0]);  // this program as a member
    snapshot.apps.push_back(hosting);

    // Apps come before the Windows-kind "Zed". The groups keyed "::windows" and "::services" and
    // the background "beta" do not appear.
    const RuleProgramChoices choices = rule_program_choices(&snapshot, 1);
    const RuleProgramChoices expected = {any_program, whole_pc, RuleWho{RuleWho::App, "a", "Alpha"}, RuleWho{RuleWho::App, "b2", "Beta"},
                                         RuleWho{RuleWho::App, "b1", "beta"}, RuleWho{RuleWho::App, "tool", "Zed"}};
    // By kind, then by name in lower case; "Beta" and "beta" differ, but the background "beta"
    // right after the app "beta" appears once.
    EXPECT_EQ(choices, expected);

    // A PC running eighty programs offers every one.
    Snapshot many;
    // The names are zero-padded so "App 79" sorts last; 2 fixed choices plus 80 programs make 82,
    // with none dropped.
    for (uint32_t i = 0; i < 80; ++i) many.apps.push_back(line_of(fmt::format("k{}", i), fmt::format("App {:02}", i), AppKind::Apps, 100 + i));
    const RuleProgramChoices all = rule_program_choices(&many, 1);
    ASSERT_EQ(all.size(), 82u);
    EXPECT_EQ(all.back().name, "App 79");
}

TEST(RuleWording, StateLines) {
    // The clock's day is the day of "today". A firing on that day shows only its time, while one
    // five days earlier adds the day and month.
    const LocalClock clock = utc_clock({2026, 3, 10});
    const uint64_t today = utc(2026, 3, 10, 9, 5);
    const uint64_t earlier = utc(2026, 3, 5, 14, 7);
    Rule app = rule_of(RuleWho{RuleWho::App, "k", "Editor"}, RuleResource::Processor, 1, 5, RuleAct::Tell);
    Rule on_pc = rule_of(whole_pc, RuleResource::Memory, 1, 5, RuleAct::Tell);
    struct Case {
        const char* name;
        Rule rule;
        const char* line;
    };
    const auto with = [](Rule rule, bool on, std::vector<RuleFiring> fired, RuleAct act = RuleAct::Tell) {
        rule.on = on;
        rule.fired = std::move(fired);
        rule.act = act;
        return rule;
    };
    // Of five firings, only the last, on the clock's day, is named, and the count is added. A
    // single firing shows no count, and a rule on the PC names no target.
    std::vector<RuleFiring> five(5, RuleFiring{earlier, "Old"});
    five.back() = {today, "Editor"};
    const Case cases[] = {
        {"on, never fired", with(app, true, {}), "Not fired yet."},
        {"off, never fired", with(app, false, {}), "Off."},
        {"fired once, off", with(app, false, {{today, "Editor"}}), "Last fired at 09:05, on Editor. Off now."},
        {"five firings", with(app, true, five), "Last fired at 09:05, on Editor. It has fired 5 times lately."},
        {"on the PC", with(on_pc, true, {{earlier, "The PC"}}), "Last fired on 5 March at 14:07."},
        {"an unanswered end rule", with(app, true, {{today, "Editor"}}, RuleAct::End),
         "Waiting for your answer below. Until then it does nothing."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(rule_state_line(c.rule, clock), c.line);
    }
    // When local time cannot be read, the time part comes out empty, leaving "Last fired , on
    // Editor.".
    LocalClock failing = clock;
    failing.local_time = [](uint64_t) { return std::optional<LocalTime>(); };
    EXPECT_EQ(rule_state_line(with(app, true, {{today, "Editor"}}), failing), "Last fired , on Editor.");
}

TEST(RuleWording, PageModel) {
    const LocalClock clock = utc_clock({2026, 3, 10});
    RuleStore store;
    Rule end = rule_of(RuleWho{RuleWho::App, "k", "Editor"}, RuleResource::Disk, 0, 60, RuleAct::End);
    // The row below gives this id as 2147483647, the largest signed 32-bit value.
    end.id = largest_rule_id;  // the largest id a file gives the window whole
    store.rules = {end, default_rule_suggestions()[0]};
    store.rules[1].id = 9;

    Snapshot snapshot;
    snapshot.apps = {line_of("k", "Editor", AppKind::Apps, 10)};
    RuleProgramChoices stored;
    // The call fills `stored` with the program choices it offers, three here.
    RulesPageModel model = rules_page_model(store, &snapshot, 1, stored, clock);

    RuleRow row;
    row.waiting = true;
    row.id = 2147483647;
    row.on = true;
    row.act = "end it";
    // A rule on an app offers all five acts, while the ready-made rule on any program offers only
    // "tell me". On the disk, step 0 reads as 10 MB/s, and 60 minutes reads as "an hour".
    row.acts = {"tell me", "lower its priority", "limit its cores", "pause it", "end it"};
    row.amount = "10 MB/s";
    row.amounts = {"10 MB/s", "50 MB/s", "200 MB/s"};
    row.fired = "Waiting for your answer below. Until then it does nothing.";
    row.minutes = "an hour";
    row.resource = "the disk";
    row.who = "Editor";
    ASSERT_EQ(model.rows.size(), 2u);
    EXPECT_EQ(model.rows[0], row);
    EXPECT_EQ(model.rows[1].acts, (std::vector<std::string>{"tell me"}));
    EXPECT_EQ(model.rows[1].amounts, (std::vector<std::string>{"a quarter", "half", "80%"}));
    // The stored copy of ready-made rule 0 hides its row even with id 9, leaving four suggestions.
    EXPECT_EQ(model.suggestions.size(), 4u);
    EXPECT_EQ(model.targets, (std::vector<std::string>{"any program", "the PC", "Editor"}));
    EXPECT_EQ(stored.size(), 3u);
    EXPECT_EQ(model.note, "");

    // When saving failed, the note explains what that means and then appends the save error as
    // given. Without a snapshot, only the two fixed targets remain.
    store.not_saved = true;
    store.save_error = "Could not save /d/rules.txt: another copy of Varnoke is saving it.";
    model = rules_page_model(store, nullptr, 1, stored, clock);
    EXPECT_EQ(model.targets, (std::vector<std::string>{"any program", "the PC"}));
    EXPECT_EQ(model.note, "Your rules could not be saved on this PC, so recent changes last only until Varnoke closes. "
                          "Could not save /d/rules.txt: another copy of Varnoke is saving it.");
}

TEST(RuleWording, Notice) {
    const RuleNotice told{"Editor used more than half of the processor for 5 minutes.",
                          "A rule asked Varnoke to tell you. Click to see it.", "From your rule \u201cX\u201d", "k"};
    // Title and body pass through unchanged; the notice uses the waiting tone and is neither
    // persistent nor an entry.
    const Notice notice = rule_notice(told);
    EXPECT_EQ(notice.title, told.title);
    EXPECT_EQ(notice.body, told.body);
    EXPECT_EQ(notice.tone, tone_waiting);
    EXPECT_FALSE(notice.persistent);
    EXPECT_FALSE(notice.entry);
    EXPECT_EQ(notice.buttons, (std::vector<NoticeButton>{{"Show it", 7}, {"Rules", 8}, {"Action log", 5}}));

    RuleNotice about_pc = told;
    // The "::pc" key drops the "Show it" button, leaving Rules and Action log with their codes
    // unchanged.
    about_pc.key = "::pc";
    EXPECT_EQ(rule_notice(about_pc).buttons, (std::vector<NoticeButton>{{"Rules", 8}, {"Action log", 5}}));
}
