// The rule engine on synthetic snapshots, stepping the time by hand.
#include "actions/rule_engine.h"

#include <gtest/gtest.h>

#include "actions/fake_action_ops.h"
#include "scratch_folder.h"

namespace {

// Start times are 5000 + pid, so the editor's members have the identities {10, 5010} and {11,
// 5011} that the expected ids below use; each process gets its own facts named p<pid>.exe and can
// be flagged critical.
ProcessInfo process(uint32_t pid, uint32_t session = 1, bool critical = false) {
    ProcessInfo p;
    p.pid = pid;
    p.start_time = 5000 + pid;
    p.session_id = session;
    auto facts = std::make_shared<ProcessFacts>();
    facts->name = fmt::format("p{}.exe", pid);
    facts->critical = critical;
    p.facts = facts;
    return p;
}

// Takes the lead pid and the facts from the first member, so members must not be empty.
AppGroup rule_line(std::string key, std::string name, std::vector<ProcessInfo> members) {
    AppGroup line;
    line.key = std::move(key);
    line.name = std::move(name);
    line.members = std::move(members);
    line.lead_pid = line.members.front().pid;
    line.facts = line.members.front().facts;
    return line;
}

// Every rule is built switched on; only an End rule is built already confirmed, since an
// unconfirmed end rule picks no candidates.
Rule rule_on(RuleWho who, RuleAct act, uint32_t minutes = 1, RuleResource resource = RuleResource::Processor) {
    Rule rule;
    rule.who = std::move(who);
    rule.act = act;
    rule.minutes = minutes;
    rule.resource = resource;
    rule.amount = 1;  // half; 50 MB/s of the disk
    rule.on = true;
    rule.end_confirmed = act == RuleAct::End;
    return rule;
}

// "Named then" is the name that rule sentences show ("When Named then uses..."), whatever the line
// is called now.
RuleWho app(std::string key) { return RuleWho{RuleWho::App, std::move(key), "Named then"}; }
// Rules on any program and on the whole PC carry no key and no name.
const RuleWho any{RuleWho::Any, {}, {}};
const RuleWho pc{RuleWho::Pc, {}, {}};

// A store saving to a scratch rules.txt, five lines (the two Windows lines, the engine's own
// process pid 1 as self, a two-process Editor and Player), 8 cores and mem_total 1000, so memory
// shares come out as plain fractions.
struct RuleWorld {
    ScratchFolder folder;
    std::shared_ptr<FakeSystem> fake = std::make_shared<FakeSystem>();
    ActionLog log;
    RuleStore store;
    RuleEngine engine;
    Snapshot snapshot;
    RuleContext context;

    RuleWorld() {
        // Windows is the default system here; one refusal case switches to Linux to change the
        // wording.
        context.system = OwnSystem::Windows;
        store.path = folder.file("rules.txt");
        // Half of the 8 cores gives the limit value 4 that the action cases expect.
        snapshot.cpu_count = 8;
        snapshot.mem_total = 1000;
        snapshot.apps = {rule_line("::windows", "Windows", {process(4)}), rule_line("::services", "Services", {process(8)}),
                         rule_line("self", "Varnoke", {process(1)}), rule_line("editor", "Editor", {process(10), process(11)}),
                         rule_line("player", "Player", {process(20)})};
        context.own_pid = 1;
        context.ops = fake_ops(fake);
        context.cards = std::make_shared<CardLibrary>();
        fake->undo = UndoPriority{{{ProcessId{10, 5010}, 32}}};
    }

    // Ids follow the last rule's id and start at 1, matching the ids that tests compare log
    // entries and rows against.
    uint64_t add(Rule rule) {
        rule.id = store.rules.empty() ? 1 : store.rules.back().id + 1;
        store.rules.push_back(rule);
        return rule.id;
    }
    // Throws for an unknown key, so a mistyped key fails the test instead of touching another
    // line.
    AppGroup& line(std::string_view key) {
        for (AppGroup& l : snapshot.apps)
            if (l.key == key) return l;
        throw std::logic_error("no such line");
    }
    // now is in seconds; log entries record it through unix_seconds_to_file_time.
    RuleEvaluation at(uint64_t now) {
        context.now = now;
        return evaluate_rules(engine, store, log, snapshot, context);
    }
    // Samples every 10 seconds from `from`; gives the evaluation at `to`.
    RuleEvaluation sample_until(uint64_t from, uint64_t to) {
        // Samples at from, from + 10, ... while below to, then once at to: 1000 to 1060 gives
        // seven samples, the last a full minute after the first.
        for (uint64_t t = from; t < to; t += 10) at(t);
        return at(to);
    }
    // Samples every `step` seconds from `from` to `to`, the line's processor share at `share`;
    // gives the times at which something fired.
    std::vector<uint64_t> run(uint64_t from, uint64_t to, uint64_t step, std::string_view key, float share) {
        std::vector<uint64_t> fired;
        // The share is set once for the whole stretch on every line with the key.
        for (AppGroup& l : snapshot.apps)
            if (l.key == key) l.cpu_share = share;
        // Both ends are inclusive; each sample that reports changed adds its time.
        for (uint64_t t = from; t <= to; t += step)
            if (at(t).changed) fired.push_back(t);
        return fired;
    }
};

using Times = std::vector<uint64_t>;

std::vector<uint64_t> ids_of_rules(const std::vector<Rule>& rules) {
    std::vector<uint64_t> ids;
    for (const Rule& rule : rules) ids.push_back(rule.id);
    return ids;
}

}  // namespace

// Each case runs one any-program Tell rule above 0.5 (amount 1) while the editor's share varies.
// Under samples: two (1051, 1052) keep the hold; three restart it at 1054, so it fires at 1114. At
// 10 s spacing a single under sample restarts it at 1070, giving 1130. A 36 s gap restarts it at
// 1086, giving 1146; a 35 s gap keeps the hold from 1000, so it fires at 1085.
TEST(RuleEngine, HoldsThenFiresOncePerGuard) {
    struct Stretch {
        uint64_t from, to, step;
        float share;
    };
    struct Case {
        const char* name;
        std::vector<Stretch> stretches;
        Times fired;
        uint32_t minutes = 1;
    };
    // The guard: after 1060, a one-minute rule fires again only 1800 s later, at 2860. An hour
    // rule's hold restarts at the sample after firing: 4600 + 20 + 3600 = 8220. After the clock
    // jumps back to 4000, the next firing is 5800, 1800 s after the jump rather than a minute
    // after it.
    const Case cases[] = {
        {"fires after a whole minute, not before", {{1000, 1100, 1, 0.6f}}, {1060}},
        {"exactly the amount never holds", {{1000, 1200, 1, 0.5f}}, {}},
        {"one sample under keeps the hold", {{1000, 1050, 1, 0.6f}, {1051, 1051, 1, 0.4f}, {1052, 1200, 1, 0.6f}}, {1060}},
        {"two samples under keep it", {{1000, 1050, 1, 0.6f}, {1051, 1052, 1, 0.4f}, {1053, 1200, 1, 0.6f}}, {1060}},
        {"a third under starts it again", {{1000, 1050, 1, 0.6f}, {1051, 1053, 1, 0.4f}, {1054, 1200, 1, 0.6f}}, {1114}},
        {"with 10 s samples one under starts it again",
         {{1000, 1050, 10, 0.6f}, {1060, 1060, 10, 0.4f}, {1070, 1200, 10, 0.6f}},
         {1130}},
        {"a gap of 36 s starts every hold again", {{1000, 1050, 10, 0.6f}, {1086, 1200, 10, 0.6f}}, {1146}},
        {"a gap of 35 s does not", {{1000, 1050, 10, 0.6f}, {1085, 1200, 10, 0.6f}}, {1085}},
        {"the guard spaces firings of a short rule", {{1000, 3000, 20, 0.6f}}, {1060, 2860}},
        {"a fired hour counts the next hour from scratch", {{1000, 12000, 20, 0.6f}}, {4600, 8220, 11840}, 60},
        {"a clock that went back keeps the guard", {{5000, 5060, 10, 0.6f}, {4000, 6000, 10, 0.6f}}, {5060, 5800}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RuleWorld world;
        world.add(rule_on(any, RuleAct::Tell, c.minutes));
        Times fired;
        for (const Stretch& s : c.stretches) {
            // Each stretch's times are appended, so one case can mix shares and spacings on a
            // single engine.
            const Times some = world.run(s.from, s.to, s.step, "editor", s.share);
            fired.insert(fired.end(), some.begin(), some.end());
        }
        EXPECT_EQ(fired, c.fired);
    }
}

TEST(RuleEngine, CandidatesOfEachRule) {
    struct Case {
        const char* name;
        Rule rule;
        std::vector<std::string> told;  // the candidates' keys, in order
    };
    Rule unconfirmed = rule_on(app("player"), RuleAct::End);
    unconfirmed.end_confirmed = false;
    Rule off = rule_on(any, RuleAct::Tell);
    off.on = false;
    const Case cases[] = {
        {"any program: never the two Windows lines", rule_on(any, RuleAct::Tell), {"self", "editor", "player"}},
        {"an app rule on a Windows line measures it", rule_on(app("::windows"), RuleAct::Tell), {"::windows"}},
        {"an app that is not running", rule_on(app("gone"), RuleAct::Tell), {}},
        {"the PC", rule_on(pc, RuleAct::Tell), {"::pc"}},
        {"network on a line has no figure", rule_on(app("player"), RuleAct::Tell, 1, RuleResource::Network), {}},
        {"an end rule not yet confirmed", unconfirmed, {}},
        {"a rule that is off", off, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RuleWorld world;
        // Everything is busy, so only each rule's choice of lines decides the told keys: any
        // program skips ::windows and ::services but still includes self; the PC is told as ::pc;
        // network has no per-line figure; an off rule or an unconfirmed end rule tells nothing.
        world.snapshot.cpu_busy = 0.9f;
        world.snapshot.net_valid = true;
        world.snapshot.net_recv_per_sec = 20 * 1048576.0;
        for (AppGroup& line : world.snapshot.apps) line.cpu_share = 0.9f;
        world.add(c.rule);
        const RuleEvaluation result = world.sample_until(1000, 1060);
        std::vector<std::string> told;
        for (const RuleNotice& notice : result.notices) told.push_back(notice.key);
        EXPECT_EQ(told, c.told);
    }
}

TEST(RuleEngine, MeasuresEachResource) {
    RuleWorld world;
    Snapshot& s = world.snapshot;
    AppGroup& editor = world.line("editor");
    s.cpu_busy = 0.3f;
    s.mem_used = 600;
    s.io_per_sec = 7;
    s.gpu_valid = true;
    s.gpu_load = 0.4f;
    s.net_valid = true;
    s.net_recv_per_sec = 1;
    s.net_sent_per_sec = 2;
    editor.cpu_share = 0.2f;
    editor.private_bytes = 250;
    editor.io_bytes_per_sec = 9;
    editor.gpu_share = 0.1f;
    struct Case {
        RuleResource resource;
        std::optional<double> pc, line;
    };
    // Memory divides by mem_total: 600/1000 = 0.6 for the PC and 250/1000 = 0.25 for the line.
    // Disk figures are raw bytes per second. Network sums received and sent, 1 + 2 = 3, and has no
    // line figure. Shares are written as float literals because 0.3f widened to double is not 0.3.
    const Case cases[] = {
        {RuleResource::Processor, 0.3f, 0.2f}, {RuleResource::Memory, 0.6, 0.25}, {RuleResource::Disk, 7, 9},
        {RuleResource::Gpu, 0.4f, 0.1f},       {RuleResource::Network, 3, std::nullopt},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(rule_measure(c.resource, s, nullptr), c.pc);
        EXPECT_EQ(rule_measure(c.resource, s, &editor), c.line);
    }
    // Without a total, without the valid flags or without a line's GPU share, each of these
    // measures gives nothing rather than a zero or a division by zero.
    s.mem_total = 0;
    s.gpu_valid = false;
    s.net_valid = false;
    editor.gpu_share.reset();
    for (const RuleResource r : {RuleResource::Memory, RuleResource::Gpu, RuleResource::Network}) {
        EXPECT_EQ(rule_measure(r, s, nullptr), std::nullopt);
        EXPECT_EQ(rule_measure(r, s, &editor), std::nullopt);
    }
}

TEST(RuleEngine, TellingLogsSavesAndKeepsFiveFirings) {
    RuleWorld world;
    // With elevation, a firing also asks for a trace of the line.
    world.context.elevated = true;
    Rule disk = rule_on(any, RuleAct::Tell, 5, RuleResource::Disk);
    disk.fired = std::vector<RuleFiring>(7, RuleFiring{1, "Long ago"});  // read from a file with more than five
    const uint64_t id = world.add(disk);
    // 60 MB/s against the 50 MB/s threshold; held from 1000, the five minutes end at 1300.
    world.line("player").io_bytes_per_sec = 60 * 1048576.0;

    const RuleEvaluation result = world.sample_until(1000, 1300);
    const std::string text = "Player used more than 50 MB/s of the disk for 5 minutes.";
    const std::string sentence = "When any program uses more than 50 MB/s of the disk for 5 minutes, tell me.";
    ASSERT_EQ(result.notices.size(), 1u);
    EXPECT_EQ(result.notices[0], (RuleNotice{text, "A rule asked Varnoke to tell you. Click to see it.",
                                             "From your rule \u201c" + sentence + "\u201d", "player"}));
    // The trace request names the rule's id and the line's key.
    EXPECT_EQ(result.traces, (std::vector<RuleTraceRequest>{{id, "player"}}));
    EXPECT_TRUE(result.changed);

    ASSERT_EQ(world.log.entries.size(), 1u);
    const LogEntry& entry = world.log.entries[0];
    EXPECT_EQ(entry.name, "Player");
    EXPECT_EQ(entry.text, text);
    EXPECT_EQ(entry.note, "From the rule \u201c" + sentence + "\u201d");
    EXPECT_EQ(entry.rule, id);
    EXPECT_EQ(entry.when, unix_seconds_to_file_time(1300));
    // A Tell entry carries no action.
    EXPECT_FALSE(entry.action);

    const std::vector<RuleFiring>& fired = world.store.rules[0].fired;
    EXPECT_EQ(fired.size(), 7u);  // the oldest dropped, the new one added
    EXPECT_EQ(fired.back(), (RuleFiring{1300, "Player"}));
    // A firing saves the store: reading the file back gives the same rules.
    EXPECT_EQ(load_rules(world.store.path).rules, world.store.rules);

    // A sixth firing of a rule with five drops the oldest; no trace without administrator rights.
    RuleWorld plain;
    // Not elevated and already holding five firings: the PC disk rule fires at 3000 + 60 = 3060,
    // and the firing at time 1 is dropped to make room.
    Rule five = rule_on(pc, RuleAct::Tell, 1, RuleResource::Disk);
    for (uint64_t t = 1; t <= 5; ++t) five.fired.push_back({t, "The PC"});
    plain.add(five);
    plain.snapshot.io_per_sec = 60 * 1048576.0;
    EXPECT_TRUE(plain.sample_until(3000, 3060).traces.empty());
    const std::vector<RuleFiring> expected = {{2, "The PC"}, {3, "The PC"}, {4, "The PC"}, {5, "The PC"}, {3060, "The PC"}};
    EXPECT_EQ(plain.store.rules[0].fired, expected);
}

// Each case lets an app rule fire on a busy line; it either refuses, logging once with the reason
// and the rule sentence, or leaves the line alone without logging (empty refusal). Either way
// nothing is applied, told, held or recorded as a firing.
TEST(RuleEngine, ActingRefusesOrLeavesTheLineAlone) {
    // A card library holding one card, for keeper.exe, whose end verdict is Never; the card case
    // renames Player to it.
    const CardLibrary keeper_cards{{Card{{"keeper.exe"}, "Keeper", "", "", EndVerdict::Never, "", ""}}, {{"keeper.exe", 0}}};
    struct Case {
        const char* name;
        RuleAct act;
        std::string key;
        std::function<void(RuleWorld&)> setup;
        std::string refusal;  // empty: nothing logged
    };
    const Case cases[] = {
        {"a line that gathers Windows' parts", RuleAct::LowerPriority, "::windows", [](RuleWorld&) {},
         "Rules do not act on the lines that gather Windows' parts."},
        {"Varnoke itself, even when critical", RuleAct::Pause, "self",
         [](RuleWorld& w) { w.line("self").members.push_back(process(2, 1, true)); }, "Rules do not act on Varnoke."},
        {"a critical member", RuleAct::End, "editor",
         [](RuleWorld& w) { w.line("editor").members.push_back(process(12, 1, true)); },
         "Windows needs it, so the rule did not touch it."},
        {"a critical member on Linux", RuleAct::End, "editor",
         [](RuleWorld& w) {
             // On Linux the refusal for a critical member names the system instead of Windows.
             w.context.system = OwnSystem::Linux;
             w.line("editor").members.push_back(process(12, 1, true));
         },
         "The system needs it, so the rule did not touch it."},
        {"a card that says never", RuleAct::LimitCores, "player",
         [&](RuleWorld& w) {
             // Only the line's facts are replaced, by a copy renamed keeper.exe, so process 20
             // keeps p20.exe; the refusal still comes, so the card is matched through the line's
             // facts.
             w.context.cards = std::make_shared<CardLibrary>(keeper_cards);
             auto facts = std::make_shared<ProcessFacts>(*w.line("player").facts);
             facts->name = "keeper.exe";
             w.line("player").facts = facts;
         },
         "Windows needs it, so the rule did not touch it."},
        {"an old rule on another session", RuleAct::LowerPriority, "player",
         [](RuleWorld& w) {
             // Elevated and not in fresh_ids, while Player's only member sits in session 2 and the
             // own process in session 1, so nothing is in reach.
             w.context.elevated = true;
             w.line("player").members[0].session_id = 2;
         },
         "Varnoke has not seen you set up this rule since it started, and any program can write rules.txt, so with "
         "administrator rights it acts only on programs in your own session. Turn it off and on again on the Rules "
         "page to let it reach the rest."},
        // Session 0: Windows' services, or on Linux no login session (/proc/self/sessionid unset).
        {"an old rule when Varnoke runs in no session", RuleAct::LowerPriority, "player",
         [](RuleWorld& w) {
             // With the own process in session 0, the old rule reaches no session at all.
             w.context.elevated = true;
             w.line("self").members[0].session_id = 0;
         },
         "Varnoke has not seen you set up this rule since it started, and any program can write rules.txt, so with "
         "administrator rights it acts only on programs in your own session, and Varnoke runs in no sign-in session. "
         "Turn it off and on again on the Rules page to let it act."},
        // A rule is written where any program of the user can write: it reaches only what the
        // user's own rights reach, even from an elevated copy.
        {"a program run as administrator", RuleAct::LowerPriority, "player",
         [](RuleWorld& w) {
             w.context.elevated = true;
             // beyond maps a pid to the way it lies outside the user's reach; each kind has its
             // own refusal, showing the error number when one is given and none when it is 0.
             w.fake->beyond[20] = {UserReach::Elevated};
         },
         "It runs with administrator rights, and a rule acts only on what your own rights reach, so the rule did "
         "not touch it."},
        {"a program of another account", RuleAct::End, "player",
         [](RuleWorld& w) { w.fake->beyond[20] = {UserReach::OtherAccount}; },
         "It runs under another account, and a rule acts only on your own programs, so the rule did not touch it."},
        {"a program above the user's integrity level", RuleAct::Pause, "player",
         [](RuleWorld& w) { w.fake->beyond[20] = {UserReach::AboveIntegrity}; },
         "Windows guards it above your own programs, and a rule acts only on what your own rights reach, so the "
         "rule did not touch it."},
        {"a program whose token Windows would not show", RuleAct::LimitCores, "player",
         [](RuleWorld& w) { w.fake->beyond[20] = {UserReach::Unreadable, 5}; },
         "Varnoke could not read whose it is (error 5), so the rule did not touch it."},
        {"a program that ended as the rule fired", RuleAct::LowerPriority, "player",
         [](RuleWorld& w) { w.fake->beyond[20] = {UserReach::Unreadable, 0}; },
         "Varnoke could not read whose it is, so the rule did not touch it."},
        {"Varnoke's own rights unknown", RuleAct::LowerPriority, "player",
         [](RuleWorld& w) { w.fake->beyond[20] = {UserReach::OwnUnknown, 1312}; },
         "Varnoke could not read what your own rights reach (error 1312), so the rule did not touch it."},
        {"a pause rule on a paused program", RuleAct::Pause, "player",
         [](RuleWorld& w) { w.line("player").members[0].suspended = true; }, ""},
        {"a one-core PC has nothing to limit", RuleAct::LimitCores, "player", [](RuleWorld& w) { w.snapshot.cpu_count = 1; },
         ""},
        {"already lowest", RuleAct::LowerPriority, "player",
         [](RuleWorld& w) { w.line("player").members[0].priority_class = PriorityClass::Idle; }, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RuleWorld world;
        // setup runs before the share is set and the rule is added, so it can change lines, the
        // context or the fake.
        c.setup(world);
        world.line(c.key).cpu_share = 0.9f;
        Rule rule = rule_on(app(c.key), c.act);
        const uint64_t id = world.add(rule);
        const RuleEvaluation result = world.sample_until(1000, 1060);
        EXPECT_TRUE(world.fake->applied.empty());
        EXPECT_TRUE(result.notices.empty());
        EXPECT_TRUE(world.engine.held.empty());
        // Neither is a firing the file keeps; a refusal is logged once in the guard's half hour.
        EXPECT_TRUE(world.store.rules[0].fired.empty());
        // A second stretch up to 1200 stays inside the 1800 s guard, so the refusal is still
        // logged only once.
        world.sample_until(1070, 1200);
        EXPECT_TRUE(world.store.rules[0].fired.empty());
        if (c.refusal.empty()) {
            EXPECT_TRUE(world.log.entries.empty());
            continue;
        }
        ASSERT_EQ(world.log.entries.size(), 1u);
        // The note is the refusal followed by the sentence of the rule as added, in curly quotes.
        const std::string sentence = rule_sentence(rule);
        EXPECT_EQ(world.log.entries[0].note, c.refusal + " From the rule \u201c" + sentence + "\u201d");
        EXPECT_EQ(world.log.entries[0].rule, id);
        EXPECT_FALSE(world.log.entries[0].action);
    }
}

// A line left alone (already paused) is no firing: once it runs again the rule acts after its
// minute, not after the half hour a firing waits, and only then keeps a firing.
TEST(RuleEngine, ALineLeftAloneIsTakenUpOnceItCanBe) {
    RuleWorld world;
    world.line("player").cpu_share = 0.9f;
    world.line("player").members[0].suspended = true;
    world.add(rule_on(app("player"), RuleAct::Pause));
    // Player is suspended, so the pause rule leaves it alone: nothing is applied and no firing is
    // kept.
    world.sample_until(1000, 1060);
    EXPECT_TRUE(world.fake->applied.empty());
    EXPECT_TRUE(world.store.rules[0].fired.empty());

    // Running again, it is paused after a fresh minute within 1070 to 1140, long before the 1800 s
    // a firing would wait, and that firing is saved to the file too.
    world.line("player").members[0].suspended = false;
    world.sample_until(1070, 1140);
    EXPECT_FALSE(world.fake->applied.empty());
    EXPECT_EQ(world.store.rules[0].fired.size(), 1u);
    EXPECT_EQ(load_rules(world.store.path).rules.at(0).fired, world.store.rules[0].fired);
}

TEST(RuleEngine, ActingThroughTheActionPath) {
    struct Case {
        const char* name;
        RuleAct act;
        bool fresh;
        ActionKind kind;
        uint32_t value;
        std::vector<ProcessId> ids;
        bool held;
        std::string after;
    };
    // The editor's two identities; member 11 is moved to session 3 below.
    const std::vector<ProcessId> editor = {{10, 5010}, {11, 5011}};
    const Case cases[] = {
        {"lower priority", RuleAct::LowerPriority, true, ActionKind::LowerPriority, 0, editor, true,
         " It is put back when it calms down."},
        {"limit to half the cores", RuleAct::LimitCores, true, ActionKind::LimitCores, 4, editor, true,
         " It is put back when it calms down."},
        {"a pause of 5 minutes", RuleAct::Pause, true, ActionKind::Pause, 5, editor, false,
         " It resumes by itself in 5 minutes."},
        {"end, once confirmed", RuleAct::End, true, ActionKind::End, 0, editor, false, ""},
        {"an old rule reaches only Varnoke's session", RuleAct::LowerPriority, false, ActionKind::LowerPriority, 0,
         {{10, 5010}}, true, " It is put back when it calms down."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RuleWorld world;
        world.context.elevated = true;  // a fresh rule reaches every session
        // Session 3 is not the own process's session 1, so only a fresh rule reaches member 11.
        world.line("editor").members[1].session_id = 3;
        world.line("editor").cpu_share = 0.9f;
        const uint64_t id = world.add(rule_on(app("editor"), c.act));
        // fresh_ids marks a rule set up during this run; a rule missing from it is treated like
        // one read from an older file.
        if (c.fresh) world.store.fresh_ids.insert(id);
        const RuleEvaluation result = world.sample_until(1000, 1060);

        ASSERT_EQ(world.fake->applied.size(), 1u);
        EXPECT_EQ(world.fake->applied[0].kind, c.kind);
        // value carries the action's figure: 4 of the 8 cores for the limit, a 5-minute pause
        // whatever the rule's 1-minute hold, 0 for the rest.
        EXPECT_EQ(world.fake->applied[0].value, c.value);
        EXPECT_EQ(world.fake->applied[0].ids, c.ids);
        ASSERT_EQ(world.log.entries.size(), 1u);
        const LogEntry& entry = world.log.entries[0];
        EXPECT_EQ(entry.rule, id);
        EXPECT_TRUE(entry.note.ends_with(" From the rule \u201cWhen Named then uses more than half of the processor "
                                         "for 1 minute, " + act_phrase(c.act) + ".\u201d"));
        // An old rule that left another session's process alone says so.
        EXPECT_EQ(entry.note.find("so with administrator rights it acts only on programs in your own session.") !=
                      std::string::npos,
                  !c.fresh)
            << entry.note;
        // A lowered priority and a core limit are held to be put back later; a pause and an end
        // are not.
        EXPECT_EQ(world.engine.held.size(), c.held ? 1u : 0u);
        ASSERT_EQ(result.notices.size(), 1u);
        EXPECT_EQ(result.notices[0].title, entry.text);
        // The body says what the line did, then what follows for that action.
        EXPECT_EQ(result.notices[0].body, "Editor used more than half of the processor for 1 minute." + c.after);
        EXPECT_EQ(result.notices[0].key, "editor");
        EXPECT_TRUE(result.traces.empty());  // a processor rule
    }
}

// A limit whose processes turned out to be on no more cores already (held so since the check)
// is logged as changing nothing, is not held, and its notice promises no putting back.
TEST(RuleEngine, ALimitThatChangedNothingIsNotHeld) {
    RuleWorld world;
    world.line("editor").cpu_share = 0.9f;
    // The fake reports both identities as unchanged and gives UndoNone, as when the processes
    // already run on 4 cores or fewer.
    world.fake->unchanged = {{10, 5010}, {11, 5011}};
    world.fake->undo = UndoNone{};
    world.add(rule_on(app("editor"), RuleAct::LimitCores));
    const RuleEvaluation result = world.sample_until(1000, 1060);

    ASSERT_EQ(world.log.entries.size(), 1u);
    const LogEntry& entry = world.log.entries[0];
    EXPECT_EQ(entry.text, "Left the cores of Editor as they were.");
    EXPECT_TRUE(entry.note.starts_with("It already runs on 4 cores at most; nothing changed. From the rule"))
        << entry.note;
    // Nothing to put back, so nothing is held.
    EXPECT_TRUE(world.engine.held.empty());
    ASSERT_EQ(result.notices.size(), 1u);
    EXPECT_EQ(result.notices[0].title, entry.text);
    EXPECT_EQ(result.notices[0].body, "Editor used more than half of the processor for 1 minute.");
}

TEST(RuleEngine, ActsOnlyOnTheProcessesTheUsersRightsReach) {
    struct Case {
        const char* name;
        uint32_t beyond;  // the pid beyond reach
        std::vector<ProcessId> ids;
        std::optional<ProcessId> restart;
    };
    const Case cases[] = {
        {"a helper run as administrator is left out", 11, {{10, 5010}}, ProcessId{10, 5010}},
        {"a lead beyond reach is neither ended nor started again", 10, {{11, 5011}}, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RuleWorld world;
        // Elevated, with the rule marked fresh, so only the beyond marking limits the end.
        world.context.elevated = true;
        AppGroup& editor = world.line("editor");
        // The lead's facts are replaced by a copy with an image path and a command line; the
        // restart is the lead only while the lead is within reach.
        auto facts = std::make_shared<ProcessFacts>(*editor.members[0].facts);
        facts->image_path = "C:\\Programs\\editor.exe";
        facts->command_line = "editor.exe";
        editor.members[0].facts = facts;
        editor.cpu_share = 0.9f;
        world.fake->beyond[c.beyond] = {UserReach::Elevated};
        world.store.fresh_ids.insert(world.add(rule_on(app("editor"), RuleAct::End)));
        world.sample_until(1000, 1060);

        ASSERT_EQ(world.fake->applied.size(), 1u);
        EXPECT_EQ(world.fake->applied[0].ids, c.ids);
        EXPECT_EQ(world.fake->applied[0].restart, c.restart);
        ASSERT_EQ(world.log.entries.size(), 1u);
        // The note says that some processes were left alone before it gives the rule sentence.
        EXPECT_NE(world.log.entries[0].note.find(
                      "Some of its processes are beyond what your own rights reach, so the rule left them alone. From "
                      "the rule"),
                  std::string::npos)
            << world.log.entries[0].note;
    }
}

TEST(RuleEngine, PutsBackALoweredPriority) {
    struct Stretch {
        uint64_t from, to;
        float share;
    };
    struct Case {
        const char* name;
        std::function<void(RuleWorld&)> then;  // once the program is calm, at 1070
        std::vector<Stretch> after;        // samples every second
        Times put_back;
        std::string note;
    };
    // A calm share of 0.1 sampled every second from 1080.
    const std::vector<Stretch> calm = {{1080, 2000, 0.1f}};
    // 300 calm seconds counted from the calm sample at 1070 end at 1370; a rise at 1370 restarts
    // the count, so it is put back at 1371 + 300 = 1671. A rule removed, switched off or changed,
    // here or through the file, puts it back at the first sample, 1080. A vanished line or an undo
    // by hand ends the hold with no put-back entry.
    const Case cases[] = {
        {"after 300 calm seconds", [](RuleWorld&) {}, calm, {1370}, "It calmed down, so the rule put it back."},
        {"299 calm seconds, then a rise", [](RuleWorld&) {}, {{1080, 1369, 0.1f}, {1370, 1370, 0.9f}, {1371, 2000, 0.1f}},
         {1671}, "It calmed down, so the rule put it back."},
        {"its rule removed", [](RuleWorld& w) { remove_rule(w.store, 1); }, calm, {1080},
         "The rule that did this was deleted, so Varnoke put it back."},
        {"its rule switched off in another copy",
         [](RuleWorld& w) {
             // A second store read from the same file; set_rule_on saves its change there, and
             // this world's next evaluation takes it in.
             RuleStore other = load_rules(w.store.path);
             set_rule_on(other, 1, false);
         },
         calm, {1080}, "The rule that did this was switched off, so Varnoke put it back."},
        {"its rule changed in another copy",
         [](RuleWorld& w) {
             RuleStore other = load_rules(w.store.path);
             change_rule_field(other, 1, 3, 3, {});
         },
         calm, {1080}, "The rule that did this was changed, so Varnoke put it back."},
        {"its rule deleted in another copy",
         [](RuleWorld& w) {
             RuleStore other = load_rules(w.store.path);
             remove_rule(other, 1);
         },
         calm, {1080}, "The rule that did this was deleted, so Varnoke put it back."},
        {"a vanished line",
         [](RuleWorld& w) { std::erase_if(w.snapshot.apps, [](const AppGroup& l) { return l.key == "editor"; }); }, calm, {},
         ""},
        {"undone by hand",
         [](RuleWorld& w) {
             // An action context on the same log and ops undoes the rule's entry directly.
             ActionContext action{w.log};
             action.ops = w.context.ops;
             EXPECT_TRUE(undo_entry(action, w.log.entries[0].id, std::nullopt, false));
         },
         calm, {}, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RuleWorld world;
        world.add(rule_on(app("editor"), RuleAct::LowerPriority));
        // Fires at 1060, which holds the lowered priority.
        world.run(1000, 1060, 10, "editor", 0.9f);
        ASSERT_EQ(world.engine.held.size(), 1u);
        const uint64_t entry_id = world.engine.held[0].entry_id;
        // The first calm sample; calm time counts from here.
        world.run(1070, 1070, 1, "editor", 0.1f);
        c.then(world);
        // Entries are counted now so that only put-back entries are checked.
        const size_t before = world.log.entries.size();
        Times changed;
        for (const Stretch& s : c.after) {
            const Times some = world.run(s.from, s.to, 1, "editor", s.share);
            changed.insert(changed.end(), some.begin(), some.end());
        }
        EXPECT_EQ(changed, c.put_back);
        ASSERT_EQ(world.log.entries.size(), before + c.put_back.size());
        for (size_t i = before; i < world.log.entries.size(); ++i) {
            // Each put-back entry undoes the held entry and carries the case's note.
            EXPECT_EQ(world.log.entries[i].undoes, entry_id);
            EXPECT_EQ(world.log.entries[i].note, c.note);
        }
        EXPECT_TRUE(world.engine.held.empty());
    }
}

// Two copies on one folder: before it evaluates, a copy takes in what the other changed in the
// file, and its firing then saves only its firing. The other copy switched rule 4 off, deleted
// rule 5 and added a rule.
TEST(RuleEngine, AnotherCopysChangesHoldBeforeAndAfterAFiring) {
    RuleWorld first;
    // add_rule gives ids 1 to 5: a and b match no line, 3 and 4 both watch Editor, and 5 watches
    // Player.
    for (const char* key : {"a", "b", "editor", "editor", "player"}) add_rule(first.store, rule_on(app(key), RuleAct::Tell));
    first.line("editor").cpu_share = 0.9f;
    first.line("player").cpu_share = 0.9f;
    first.sample_until(1000, 1030);  // rules 3, 4 and 5 hold for half a minute

    // A second copy reading the same file; each of its changes below is saved there.
    RuleStore second = load_rules(first.store.path);
    EXPECT_TRUE(set_rule_on(second, 4, false));
    remove_rule(second, 5);
    // The new rule gets 6, not the removed 5.
    EXPECT_EQ(add_rule(second, rule_on(app("player"), RuleAct::Tell, 1, RuleResource::Memory)), 6u);
    // 900 of mem_total 1000 puts Player above half the memory for the new rule.
    first.line("player").private_bytes = 900;

    const RuleEvaluation result = first.sample_until(1040, 1060);
    ASSERT_EQ(result.notices.size(), 1u);  // rule 3; rule 6 starts holding now
    EXPECT_EQ(first.log.entries.size(), 1u);
    EXPECT_EQ(first.log.entries[0].rule, 3u);

    const RuleStore saved = load_rules(first.store.path);
    EXPECT_EQ(ids_of_rules(saved.rules), (std::vector<uint64_t>{1, 2, 3, 4, 6}));
    // Only this copy's firing is added to what the other wrote: rule 4 stays off with no firings,
    // and rule 6 is kept.
    EXPECT_EQ(saved.rules[2].fired, (std::vector<RuleFiring>{{1060, "Editor"}}));
    EXPECT_FALSE(saved.rules[3].on);
    EXPECT_TRUE(saved.rules[3].fired.empty());
    EXPECT_EQ(saved.rules[4].resource, RuleResource::Memory);
    EXPECT_EQ(first.store.rules, saved.rules);

    // The new rule holds from when this copy read it and fires a minute later.
    EXPECT_TRUE(first.sample_until(1070, 1090).notices.empty());
    EXPECT_EQ(first.at(1100).notices.size(), 1u);
    EXPECT_EQ(load_rules(first.store.path).rules[4].fired, (std::vector<RuleFiring>{{1100, "Player"}}));
}

TEST(RuleEngine, ForgettingAndTheExpertRows) {
    RuleWorld world;
    const uint64_t id = world.add(rule_on(app("editor"), RuleAct::LowerPriority));
    world.add(rule_on(pc, RuleAct::Tell, 5));
    world.snapshot.cpu_busy = 0.9f;
    // The editor rule fires at 1060; the PC Tell rule holds from 1000 toward its 5 minutes.
    world.run(1000, 1060, 10, "editor", 0.9f);
    // The sample after the firing starts a new hold.
    world.at(1070);

    const std::vector<RuleStateRow> rows = rule_rows(world.store, world.engine, &world.snapshot);
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].line, write_rule_line(world.store.rules[0]));
    // The firing at 1060 dropped the editor's hold; the sample at 1070 starts a new one.
    EXPECT_EQ(rows[0].targets, (std::vector<RuleStateTarget>{{"editor", "Editor", 1070, 1060, true, std::nullopt}}));
    // The PC target is named "The PC", held since 1000, never fired, with no held action.
    EXPECT_EQ(rows[1].targets, (std::vector<RuleStateTarget>{{"::pc", "The PC", 1000, std::nullopt, false, std::nullopt}}));

    // A changed rule holds again from zero; its last firing and its held action stay.
    forget_rule_state(world.engine, id);
    // With no snapshot, the target's name falls back to its key.
    const std::vector<RuleStateRow> after = rule_rows(world.store, world.engine, nullptr);
    EXPECT_EQ(after[0].targets, (std::vector<RuleStateTarget>{{"editor", "editor", std::nullopt, 1060, true, std::nullopt}}));
    // Forgetting one rule leaves the other rule's hold in place.
    EXPECT_EQ(after[1].targets[0].held_since, 1000u);

    // A removed rule leaves nothing for a rule given its id: its held action belongs to no rule.
    forget_removed_rule(world.engine, id);
    EXPECT_TRUE(rule_rows(world.store, world.engine, nullptr)[0].targets.empty());
    ASSERT_EQ(world.engine.held.size(), 1u);
    // The held action survives with rule id 0, so it is tied to no rule.
    EXPECT_EQ(world.engine.held[0].rule_id, 0u);
    EXPECT_EQ(rule_rows(world.store, world.engine, nullptr)[1].targets[0].held_since, 1000u);
}

// A run that ended without putting back its rules' holds left them in the log. The next run's
// first evaluation holds again those whose process still runs by the entry's identity, for the
// line that holds it now (one whose rule is gone is put back at once); nothing else is taken.
// Its exit puts back what it holds with the closing note, and so does an exit before any
// evaluation, for the holds whose processes still run.
TEST(RuleEngine, HoldsAnEarlierRunLeftAreHeldAgainAndPutBackAtExit) {
    // The start times follow process(), 5000 + pid; a stored identity matches a running process
    // only if both pid and start time agree.
    const ProcessId editor{10, 5010}, editor_second{11, 5011}, player{20, 5020};
    // Builds the log an earlier run left, ids 1 to 9 in order; only entry 9 is marked as this
    // run's through own_ids, and the index is rebuilt because entries were pushed directly.
    const auto earlier_log = [&](uint64_t rule) {
        ActionLog log;
        const auto logged = [&](ActionKind kind, uint64_t by_rule, ProcessId id, UndoData undo, uint64_t undoes = 0) {
            LogEntry entry;
            entry.id = log.entries.size() + 1;
            // A core limit logs the value 1, every other kind 0.
            entry.action = LogAction{kind, kind == ActionKind::LimitCores ? 1u : 0u};
            entry.name = "Editor";
            entry.pids = {id};
            entry.text = "x";
            entry.rule = by_rule;
            entry.undoes = undoes;
            entry.undo = std::move(undo);
            log.entries.push_back(entry);
        };
        const UndoPriority normal{{{editor, 32}}};
        logged(ActionKind::LowerPriority, rule, editor, normal);                                       // 1: held
        logged(ActionKind::LimitCores, rule, player, UndoCores{{{player, 0xFF}}});                     // 2: held
        logged(ActionKind::LowerPriority, 99, editor_second, UndoPriority{{{editor_second, 32}}});     // 3: rule gone
        // Same pid 20 as Player but start time 9999, so it is not the running process.
        logged(ActionKind::LowerPriority, rule, {20, 9999}, UndoPriority{{{{20, 9999}, 32}}});         // 4: pid reused
        logged(ActionKind::LowerPriority, rule, editor, normal);                                       // 5: undone by 6
        logged(ActionKind::RestorePriority, 0, editor, UndoNone{}, 5);                                 // 6
        logged(ActionKind::LowerPriority, 0, editor, normal);                                          // 7: the user's
        logged(ActionKind::Pause, rule, editor, UndoResume{});                                         // 8: a pause
        logged(ActionKind::LowerPriority, rule, editor, normal);                                       // 9: this run's
        log.own_ids.insert(9);
        log_rebuild_index(log);
        return log;
    };
    // The app key and entry id of each hold, in the engine's order.
    const auto held_entries = [](const RuleEngine& engine) {
        std::vector<std::pair<std::string, uint64_t>> held;
        for (const HeldRuleAction& h : engine.held) held.emplace_back(h.app_key, h.entry_id);
        return held;
    };
    // Ids of the entries that were undone with the given note.
    const auto undone = [](const ActionLog& log, std::string_view note) {
        std::vector<uint64_t> ids;
        for (const LogEntry& entry : log.entries)
            if (entry.undoes != 0 && entry.note == note) ids.push_back(entry.undoes);
        return ids;
    };

    RuleWorld world;
    const uint64_t rule = world.add(rule_on(app("editor"), RuleAct::LowerPriority));
    world.log = earlier_log(rule);
    // The first evaluation holds entries 1 and 2 again, 2 under the player line where its process
    // now runs. Entry 3's rule 99 does not exist, so it is put back with the deleted note. Entry 4
    // (identity not running), 5 (already undone), 7 (no rule), 8 (a pause) and 9 (this run's) are
    // not taken.
    world.at(100);
    EXPECT_EQ(held_entries(world.engine),
              (std::vector<std::pair<std::string, uint64_t>>{{"editor", 1}, {"player", 2}}));
    EXPECT_EQ(undone(world.log, "The rule that did this was deleted, so Varnoke put it back."),
              std::vector<uint64_t>{3});
    // Taken once: a later evaluation takes nothing again.
    world.at(110);
    // Still two holds after a later evaluation; nothing is taken twice.
    EXPECT_EQ(world.engine.held.size(), 2u);

    // Cleared so the value written while putting back entry 3 is not counted.
    world.fake->set_values.clear();
    put_back_held_at_exit(world.engine, world.log, &world.snapshot, world.context);
    EXPECT_EQ(undone(world.log, rule_hold_closing_note), (std::vector<uint64_t>{1, 2}));
    // The values written are those stored in each entry's undo data, in hold order.
    EXPECT_EQ(world.fake->set_values,
              (std::vector<std::pair<ProcessId, uint64_t>>{{editor, 32}, {player, 0xFF}}));
    EXPECT_TRUE(world.engine.held.empty());

    // Closed before its first evaluation: the holds whose processes still run are put back (the
    // fake's still_running goes by its list of ended processes).
    RuleWorld early;
    early.add(rule_on(app("editor"), RuleAct::LowerPriority));
    early.log = earlier_log(rule);
    // Player and the reused identity are gone, so entries 2 and 4 stay. With no evaluation yet,
    // entry 3 is put back as well, with the closing note, since its process still runs.
    early.fake->gone = {player, {20, 9999}};
    put_back_held_at_exit(early.engine, early.log, nullptr, early.context);
    EXPECT_EQ(undone(early.log, rule_hold_closing_note), (std::vector<uint64_t>{1, 3}));
    EXPECT_EQ(early.fake->set_values,
              (std::vector<std::pair<ProcessId, uint64_t>>{{editor, 32}, {editor_second, 32}}));
}
