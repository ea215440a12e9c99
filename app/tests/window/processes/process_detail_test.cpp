/*
 * Tests the detail card that process_detail_model builds from a ProcessListState and DetailInputs,
 * along with the detail_signature and looks_like_path helpers. A fixture sets up a three-line
 * snapshot: an app with three processes, the window's own program, and a gathering line of
 * services. It points the inputs at that snapshot, so each test edits the snapshot, state or
 * inputs and then calls build. The card's texts, facts, actions, confirmation questions for a
 * pending action, notes taken from the action log, signature check through a file-facts cache and
 * network fact are all checked against exact strings.
 */
#include "window/processes/process_detail.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <tuple>

#include "activity/connections.h"
#include "sample_lines.h"
#include "sys/env.h"

namespace {

// in.snapshot and in.log point at this object's own members, so a copy of the fixture would keep
// reading the original's snapshot and log.
struct DetailFixture {
    Snapshot snapshot;
    ProcessListState state;
    ActionLog log;
    DetailInputs in;
    DetailFixture() {
        std::vector<ProcessInfo> mail = {sample_process("Mail", 10), sample_process("Renderer", 11),
                                         sample_process("Helper", 12)};
        // Renderer (pid 11) becomes a child of Mail (pid 10), so the mail line holds a parent and
        // the process it started.
        mail[1].parent_pid = 10;
        snapshot = sample_snapshot({sample_line("mail", "Mail", AppKind::Apps, mail),
                                    sample_line("self", "Varnoke", AppKind::Apps, {sample_process("Varnoke", 30)}),
                                    sample_line("::services", "Services", AppKind::Windows,
                                                {sample_process("Service host", 40), sample_process("Service host", 41)})});
        // Eight cores leave something to limit; the Questions test lowers this to 1 for the
        // refusal case.
        snapshot.cpu_count = 8;
        in.snapshot = &snapshot;
        in.log = &log;
        // Matches the pid of the only process in the "self" line, which the model treats as the
        // window's own program.
        in.own_pid = 30;
    }
    // Dereferences the optional without checking, so it is only called for targets that exist; the
    // missing-target test calls process_detail_model directly instead.
    DetailModel build(RowTarget target) {
        state.selected = target;
        return *process_detail_model(state, in);
    }
    // Cases pass the action kind as a plain number cast to ActionKind; second marks the second ask
    // of a two-step confirmation.
    void pick(RowTarget target, uint8_t kind, bool second = false) {
        state.pending = PendingAction{target.key, target.pid, static_cast<ActionKind>(kind), second, 0};
    }
};

// Keeps the labels in order, so action and button lists compare as plain strings.
std::vector<std::string> labels(const std::vector<RowAction>& actions) {
    std::vector<std::string> out;
    for (const RowAction& action : actions) out.push_back(action.label);
    return out;
}

}  // namespace

// Neither the own program nor the gathering line offers actions; each gets a notice in their
// place.
TEST(ProcessDetail, OwnProgramAndGatheringLine) {
    DetailFixture f;
    const DetailModel own = f.build({"self", 0});
    EXPECT_EQ(own.panel.what, "The task manager you are looking at. It shows what runs on this PC and what each program is.");
    EXPECT_EQ(own.panel.more, "It keeps its history on this PC only and sends nothing anywhere.");
    EXPECT_EQ(own.panel.verdict_word, "Safe to end");
    EXPECT_EQ(own.panel.if_ended, "Varnoke closes, and its history has a gap until it runs again.");
    EXPECT_EQ(own.panel.notice, "This is Varnoke. Close its window to end it.");
    EXPECT_TRUE(own.actions.empty());

    const DetailModel services = f.build({"::services", 0});
    EXPECT_EQ(services.panel.notice,
              "This line gathers many parts of Windows. Open it to act on one part at a time.");
    EXPECT_TRUE(services.actions.empty());
}

TEST(ProcessDetail, ActionsAndCommands) {
    DetailFixture f;
    const DetailModel line = f.build({"mail", 0});
    EXPECT_TRUE(line.panel.notice.empty());
    // Guards the size() - 2 index below, which would wrap around as an unsigned value with fewer
    // than two entries.
    ASSERT_GE(line.actions.size(), 3u);
    EXPECT_EQ(line.actions.front(), (RowAction{"End", 1, false}));
    EXPECT_EQ(line.actions[line.actions.size() - 2], (RowAction{"Make a rule", 40, false}));
    EXPECT_EQ(line.actions.back(), (RowAction{"Disk and network", 42, false}));
    // A process has no "Make a rule".
    const std::vector<std::string> process = labels(f.build({"mail", 11}).actions);
    EXPECT_EQ(std::count(process.begin(), process.end(), "Make a rule"), 0);
    EXPECT_EQ(process.back(), "Disk and network");
}

TEST(ProcessDetail, PriorityFact) {
    struct Case {
        PriorityClass first;
        PriorityClass second;
        std::optional<std::string> fact;
    };
    // The fact appears only when every process in the line shares a class other than Normal; the
    // last case leaves one process at Normal, so the row is absent.
    const Case cases[] = {
        {PriorityClass::Normal, PriorityClass::Normal, std::nullopt},
        {PriorityClass::High, PriorityClass::High, "High"},
        {PriorityClass::Idle, PriorityClass::Idle, "Low"},
        {PriorityClass::High, PriorityClass::Normal, std::nullopt},  // the line's processes differ
    };
    for (const Case& c : cases) {
        DetailFixture f;
        // Sets every member to the first class, then overrides only the third member with the
        // second class.
        for (ProcessInfo& process : f.snapshot.apps[0].members) process.priority_class = c.first;
        f.snapshot.apps[0].members[2].priority_class = c.second;
        // Stays nullopt when no Priority row exists, so a nullopt expectation means the row must
        // be missing, not empty.
        std::optional<std::string> found;
        for (const DetailFactRow& fact : f.build({"mail", 0}).facts)
            if (fact.label == "Priority") found = fact.value;
        EXPECT_EQ(found, c.fact);
    }
}

TEST(ProcessDetail, Questions) {
    // The window speaks of the system it runs on.
    const bool on_linux = own_system() == OwnSystem::Linux;
    struct Case {
        const char* label;
        RowTarget target;
        uint8_t kind;
        bool second;
        bool critical;
        uint32_t cores;
        std::string question;  // empty: only checked to be non-empty
        std::vector<std::string> buttons;
        bool asks_twice;
    };
    const Case cases[] = {
        {"pause a critical process", {"mail", 11}, 2, false, true, 8,
         on_linux ? "Varnoke does not pause programs the system needs. Paused, they can stop the whole PC responding."
                  : "Varnoke does not pause programs Windows needs. Paused, they can stop the whole PC responding.",
         {"OK"}, false},
        {"limit cores on one core", {"mail", 11}, 4, false, false, 1,
         "This PC has one core, so there is nothing to limit.", {"OK"}, false},
        {"resume what is not paused", {"mail", 11}, 3, false, false, 8, "It is not paused.", {"OK"}, false},
        {"end what it started, on a line", {"mail", 0}, 1, false, false, 8,
         "Ending an app already ends everything it started.", {"OK"}, false},
        {"pause: three lengths", {"mail", 11}, 2, false, false, 8, "",
         {"Until I resume it", "For 5 minutes", "For an hour", "Cancel"}, false},
        {"end one process", {"mail", 12}, 0, false, false, 8, "", {"End it", "Cancel"}, false},
        {"end a line", {"mail", 0}, 0, false, false, 8, "", {"End them", "Cancel"}, false},
        {"end a critical process asks twice", {"mail", 11}, 0, false, true, 8, "", {"End it", "Cancel"}, true},
        {"second ask", {"mail", 11}, 0, true, true, 8,
         on_linux ? "Linux cannot run without it: ending it stops the PC with an error. Work not saved anywhere is "
                    "lost."
                  : "Windows marks it as critical: the PC stops with an error and restarts. Work not saved anywhere "
                    "is lost.",
         {"End it anyway", "Cancel"}, true},
        {"second ask to lower", {"mail", 11}, 6, true, true, 8,
         on_linux ? "The system needs this one to keep up. Slowing it can make the whole PC slow. Go ahead anyway?"
                  : "Windows needs this one to keep up. Slowing it can make the whole PC slow. Go ahead anyway?",
         {"Go ahead anyway", "Cancel"}, true},
    };
    for (const Case& c : cases) {
        DetailFixture f;
        // A case with 1 core gets the "nothing to limit" refusal instead of a choice.
        f.snapshot.cpu_count = c.cores;
        // Criticality is set only on member 1 (pid 11), so only cases targeting that process see
        // critical wording or a second ask.
        if (c.critical) {
            auto facts = std::make_shared<ProcessFacts>();
            facts->name = "renderer.exe";
            facts->critical = true;
            f.snapshot.apps[0].members[1].facts = facts;
        }
        f.pick(c.target, c.kind, c.second);
        const DetailModel model = f.build(c.target);
        // Refusals count as confirming too; they offer a single OK button.
        EXPECT_TRUE(model.panel.confirming) << c.label;
        if (c.question.empty()) EXPECT_FALSE(model.panel.question.empty()) << c.label;
        else EXPECT_EQ(model.panel.question, c.question) << c.label;
        EXPECT_EQ(labels(model.buttons), c.buttons) << c.label;
        EXPECT_EQ(model.panel.asks_twice, c.asks_twice) << c.label;
    }
}

TEST(ProcessDetail, NotesOutcomeAndSignature) {
    DetailFixture f;
    SeenKeySet new_today = {"mail"};
    // 100u << 20 and 300u << 20 are 100 MB and 300 MB in bytes, and 30 is the span in minutes,
    // which gives the expected "from 100 MB to 300 MB over the last 30 minutes".
    GrowingApps growing = {{"mail", MemoryGrowth{100u << 20, 300u << 20, 30}}};
    f.in.new_today = &new_today;
    f.in.growing = &growing;
    // Paused with no log entry behind it, so the note says the pause came from elsewhere; the
    // second sentence depends on in.system.
    f.snapshot.apps[0].members[0].suspended = true;
    // The outcome is keyed to the "mail" line with pid 0, so a process of that line (pid 11) shows
    // none.
    f.state.last_outcome = LastOutcome{"mail", 0, "Ended 3 processes.", false};
    f.in.system = OwnSystem::Windows;
    const DetailModel model = f.build({"mail", 0});
    EXPECT_EQ(model.panel.notes,
              "New since this morning: it started today, and Varnoke has not seen it before. Its memory keeps growing: "
              "from 100 MB to 300 MB over the last 30 minutes, never dropping back. A program that only ever takes "
              "memory may have a leak; restarting it gives the memory back.");
    EXPECT_EQ(model.panel.state_notes,
              "Paused, not by Varnoke. Windows pauses some apps while they are in the background.");
    EXPECT_EQ(model.panel.outcome, "Ended 3 processes.");
    EXPECT_EQ(model.panel.outcome_kind, 1);
    // The summary must be the signature of the finished model, so the two stay in step.
    EXPECT_EQ(model.summary, detail_signature(model));
    // Another row's outcome is not shown.
    EXPECT_TRUE(f.build({"mail", 11}).panel.outcome.empty());
    // Linux pauses no app in the background: a stop came from something else.
    f.in.system = OwnSystem::Linux;
    EXPECT_EQ(f.build({"mail", 0}).panel.state_notes,
              "Paused, not by Varnoke. Something else stopped it: a stop signal, a debugger, or Ctrl+Z in a terminal.");
}

// What Varnoke did to a line, said in the middle of a sentence: the moment in lower case.
TEST(ProcessDetail, StateNotesSayWhenInLowerCase) {
    // Each case expects the time of day and a lower-case day word or date in the middle of the
    // sentence.
    struct Case {
        const char* label;
        LocalTime at;
        std::string notes;
    };
    const Case cases[] = {
        {"today", {2026, 12, 15, 22, 22},
         "Paused by Varnoke today at 22:22. It stays paused until you resume it. Varnoke lowered its priority today "
         "at 22:22. Varnoke limited it to 2 cores today at 22:22."},
        {"yesterday", {2026, 12, 14, 8, 5},
         "Paused by Varnoke yesterday at 08:05. It stays paused until you resume it. Varnoke lowered its priority "
         "yesterday at 08:05. Varnoke limited it to 2 cores yesterday at 08:05."},
        {"earlier this year", {2026, 3, 5, 14, 7},
         "Paused by Varnoke 5 March at 14:07. It stays paused until you resume it. Varnoke lowered its priority 5 "
         "March at 14:07. Varnoke limited it to 2 cores 5 March at 14:07."},
    };
    for (const Case& c : cases) {
        DetailFixture f;
        // The converter ignores its timestamp and returns the case's time, while today's date is
        // fixed so the cases fall today, yesterday and earlier in the year.
        const LocalClock clock{[&](uint64_t) { return std::optional<LocalTime>(c.at); }, {2026, 12, 15}};
        f.in.clock = &clock;
        f.snapshot.apps[0].members[0].suspended = true;
        // Names pid 10, Mail's first process, which every log entry below refers to.
        const ProcessId mail{10, 1010};
        uint64_t id = 0;
        // One entry per kind, each with undo data; the 2 given to LimitCores is read back as
        // "limited it to 2 cores".
        for (const auto& [kind, number, undo] :
             {std::tuple{ActionKind::Pause, 0u, UndoData{UndoResume{}}},
              std::tuple{ActionKind::LowerPriority, 0u, UndoData{UndoPriority{{{mail, 32}}}}},
              std::tuple{ActionKind::LimitCores, 2u, UndoData{UndoCores{{{mail, 255}}}}}}) {
            LogEntry entry;
            // Ids count up from 1 so the three entries stay distinct.
            entry.id = ++id;
            // Any timestamp works here, since the clock above ignores it.
            entry.when = 1;
            entry.action = LogAction{kind, number};
            entry.pids = {mail};
            entry.text = "done";
            entry.undo = undo;
            f.log.entries.push_back(entry);
        }
        EXPECT_EQ(f.build({"mail", 0}).panel.state_notes, c.notes) << c.label;
    }
}

TEST(ProcessDetail, SignatureAndPaths) {
    DetailModel model;
    model.facts = {{"File", "C:\\a.exe", true}, {"Publisher", "Quill", false}};
    model.panel.what = "abc";
    model.panel.question = "de";
    model.actions = {{"End", 1, false}};
    // The expected string lines up with two facts whose values are 8 and 5 characters (13), panel
    // texts of 3 and 2 characters (5), one action and no buttons.
    EXPECT_EQ(detail_signature(model), "2:13:5:1:0");
    struct Case {
        const char* value;
        bool path;
    };
    // A leading double backslash or a letter drive followed by either slash counts as a path; a
    // bare "C:", a digit drive, a plain word and an empty string do not.
    const Case cases[] = {{"\\\\server\\share", true}, {"C:\\x", true}, {"d:/x", true}, {"C:", false},
                          {"1:\\x", false},          {"Quill", false}, {"", false}};
    for (const Case& c : cases) EXPECT_EQ(looks_like_path(c.value), c.path) << c.value;
}

// No selection, an unknown key and a pid that is not in the line (99) all give an empty optional.
TEST(ProcessDetail, NoSelectionOrMissingTarget) {
    DetailFixture f;
    EXPECT_FALSE(process_detail_model(f.state, f.in));
    f.state.selected = RowTarget{"gone", 0};
    EXPECT_FALSE(process_detail_model(f.state, f.in));
    f.state.selected = RowTarget{"mail", 99};
    EXPECT_FALSE(process_detail_model(f.state, f.in));
}

namespace {

// Returns the value of the first row with that label, or nullopt when none has it.
std::optional<std::string> fact(const DetailModel& model, const std::string& label) {
    for (const DetailFactRow& row : model.facts)
        if (row.label == label) return row.value;
    return std::nullopt;
}

}  // namespace

TEST(ProcessDetail, ProgramFileCheckedOncePerPath) {
    DetailFixture f;
    auto facts = std::make_shared<ProcessFacts>();
    facts->name = "Mail.exe";
    facts->image_path = "C:\\Apps\\Mail.exe";
    f.snapshot.apps[0].facts = facts;
    // The line and its lead process share one facts object, so both ask about the same image path.
    f.snapshot.apps[0].members[0].facts = facts;
    FileFactsCache cache;
    std::vector<std::string> started;
    bool can_start = true;
    f.in.file_facts = &cache;
    // Records each path asked for and reports whether a worker could start, so the test can make
    // starting fail.
    f.in.start_file_check = [&](const std::string& path) {
        started.push_back(path);
        return can_start;
    };

    // The line and its lead share one file: one check, both read "Checking." until it is back.
    EXPECT_EQ(fact(f.build({"mail", 0}), "Signature"), "Checking.");
    EXPECT_EQ(fact(f.build({"mail", 10}), "Signature"), "Checking.");
    EXPECT_EQ(started, std::vector<std::string>{"C:\\Apps\\Mail.exe"});
    // The cache key is the lower-cased path, so paths differing only in case share one entry.
    ASSERT_EQ(cache.count("c:\\apps\\mail.exe"), 1u);

    // A Done entry answers from the cache without starting a new check.
    cache["c:\\apps\\mail.exe"] = {FileFactsEntry::State::Done, {SignatureVerdict::Signed, "Quemby Ltd.", {}}};
    EXPECT_EQ(fact(f.build({"mail", 0}), "Signature"), "Signed by Quemby Ltd.");

    // A worker that cannot start marks the path: no second try until the cache is emptied.
    cache.clear();
    can_start = false;
    f.in.system = OwnSystem::Windows;
    EXPECT_EQ(fact(f.build({"mail", 0}), "Signature"), "Could not be checked.");
    f.in.system = OwnSystem::Linux;
    EXPECT_EQ(fact(f.build({"mail", 0}), "Signature"), "Linux programs carry no such signature.");
    // Two builds with a failed start add only one attempt: the marked path is not retried.
    EXPECT_EQ(started.size(), 2u);

    // A miss with a full cache empties it first. A process without a path asks nothing.
    cache.clear();
    // Fills the cache to file_facts_cache_limit with filler keys; the next miss empties it,
    // leaving only the new entry.
    for (size_t i = 0; i < file_facts_cache_limit; ++i) cache[std::to_string(i)] = {};
    can_start = true;
    EXPECT_EQ(fact(f.build({"mail", 0}), "Signature"), "Checking.");
    EXPECT_EQ(cache.size(), 1u);
    // Process 11 has no facts and so no path: there is no Signature row and no check is started,
    // so the count stays at 3.
    EXPECT_EQ(fact(f.build({"mail", 11}), "Signature"), std::nullopt);
    EXPECT_EQ(started.size(), 3u);
}

TEST(ProcessDetail, NetworkFact) {
    DetailFixture f;
    const auto v4 = [](uint8_t last, uint16_t port) {
        return SocketAddress{IpAddress::v4(93, 184, 216, last), port};
    };
    ConnectionTable table;
    // The connections belong to pids 10, 11 and 99; pid 99 is in no line, so the line counts two
    // connections and process 10 counts one.
    table.push_back({v4(1, 50000), v4(34, 443), 10, protocol_tcp, ConnState::Open});
    table.push_back({v4(1, 50001), v4(35, 443), 11, protocol_tcp, ConnState::Open});
    table.push_back({v4(1, 50002), v4(35, 443), 99, protocol_tcp, ConnState::Open});
    f.in.connections = &table;

    const std::optional<std::string> line = fact(f.build({"mail", 0}), "Network");
    const std::optional<std::string> process = fact(f.build({"mail", 10}), "Network");
    ASSERT_TRUE(line && process);
    EXPECT_EQ(*line, connection_summary_text(summarize_connections(table, std::vector<uint32_t>{10, 11, 12})));
    EXPECT_EQ(*process, connection_summary_text(summarize_connections(table, std::vector<uint32_t>{10})));
    EXPECT_NE(*line, *process);
    // The Network fact comes last; a gathering line and a card without a table have none.
    EXPECT_EQ(f.build({"mail", 0}).facts.back().label, "Network");
    EXPECT_EQ(fact(f.build({"::services", 0}), "Network"), std::nullopt);
    // Without a connection table there is no Network fact at all.
    f.in.connections = nullptr;
    EXPECT_EQ(fact(f.build({"mail", 0}), "Network"), std::nullopt);
}
