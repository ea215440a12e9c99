/*
 * Tests the short trace a rule can start and finish. start_rule_short_trace looks up the rule and
 * its app line in the latest snapshot, checks the gates in ShortTraceWhen and the single slot,
 * then calls the TraceStarter. finish_rule_short_trace stops the session, writes one ActionLog
 * entry and empties the slot. Starter is a fake TraceStarter that records the name and options it
 * gets and counts stops.
 */
#include "activity/rule_trace.h"

#include <gtest/gtest.h>

namespace {

// Members carry only a pid.
AppGroup traced_line(std::string key, std::string name, std::vector<uint32_t> pids) {
    AppGroup g;
    g.key = std::move(key);
    g.name = std::move(name);
    for (uint32_t pid : pids) {
        ProcessInfo m;
        m.pid = pid;
        g.members.push_back(m);
    }
    return g;
}

Rule rule(uint64_t id, RuleResource resource, RuleWho who) {
    Rule r;
    r.id = id;
    r.resource = resource;
    r.who = std::move(who);
    r.on = true;
    return r;
}

// Starts sessions that count their stops; `refuse` makes Windows say no.
struct Starter {
    int started = 0;
    int stops = 0;
    bool refuse = false;
    std::string name;
    TraceOptions options;
    SharedTraceState shared;

    // The returned starter and each session's stop call capture this, so the Starter must outlive
    // both.
    TraceStarter function() {
        return [this](const std::string& n, const TraceOptions& o) -> TraceStart {
            // A refused start returns an error before any counter or record changes.
            if (refuse) return TraceError{TraceErrorKind::Failed, 5};
            ++started;
            name = n;
            options = o;
            // The shared state is kept so a test can add traffic to the running session.
            shared = new_shared_trace_state(o.pids);
            TraceCalls calls;
            calls.stop = [this](const std::string&) {
                ++stops;
                return 0u;
            };
            return TraceSession(n, shared, calls);
        };
    }
};

struct Fixture {
    Snapshot latest;
    std::vector<Rule> rules;
    // The first value is this program's pid, which also ends the session name. The second is the
    // elevation gate, and the third says whether the page's own trace runs.
    ShortTraceWhen when{100, true, false};
    Fixture() {
        // Editor's line shares pid 100 with this program's own line.
        latest.apps = {traced_line("editor", "Editor", {7, 100}), traced_line("own", "Varnoke", {100})};
        rules = {rule(1, RuleResource::Disk, {RuleWho::App, "editor", "Editor"}),
                 rule(2, RuleResource::Network, {RuleWho::Pc, "", ""}),
                 rule(3, RuleResource::Memory, {RuleWho::App, "editor", "Editor"}),
                 rule(4, RuleResource::Disk, {RuleWho::App, "own", "Varnoke"})};
    }
};

TEST(RuleShortTrace, StartsOnlyWhenAllowed) {
    struct Case {
        const char* what;
        RuleTraceRequest request;
        ShortTraceWhen when;
        bool already_running;
        bool started;
    };
    // Only disk and network rules start, and only when elevated, with no page trace, an empty
    // slot, a known rule and a line with some pid besides this program's.
    const Case cases[] = {
        {"disk rule on an app", {1, "editor"}, {100, true, false}, false, true},
        {"network rule", {2, "::pc"}, {100, true, false}, false, true},
        {"not elevated", {1, "editor"}, {100, false, false}, false, false},
        {"the page's trace runs", {1, "editor"}, {100, true, true}, false, false},
        {"a short trace runs", {1, "editor"}, {100, true, false}, true, false},
        {"memory rule", {3, "editor"}, {100, true, false}, false, false},
        {"line gone", {1, "gone"}, {100, true, false}, false, false},
        {"only the program itself", {4, "own"}, {100, true, false}, false, false},
        {"rule gone", {9, "editor"}, {100, true, false}, false, false},
    };
    for (const Case& c : cases) {
        Fixture f;
        Starter starter;
        std::optional<ShortTrace> slot;
        if (c.already_running) slot = ShortTrace{};
        EXPECT_EQ(start_rule_short_trace(slot, c.request, f.rules, f.latest, c.when, starter.function()), c.started)
            << c.what;
        EXPECT_EQ(starter.started, c.started ? 1 : 0) << c.what;
    }
}

TEST(RuleShortTrace, WatchesTheLineButNotItselfOrEveryProcessForTheNetwork) {
    Fixture f;
    Starter starter;
    std::optional<ShortTrace> slot;
    ASSERT_TRUE(start_rule_short_trace(slot, {1, "editor"}, f.rules, f.latest, f.when, starter.function()));
    EXPECT_EQ(starter.name, "Varnoke short trace 100");
    EXPECT_TRUE(starter.options.files);
    EXPECT_FALSE(starter.options.network);
    // Pid 100 is dropped from Editor's pids because it is this program's own.
    EXPECT_EQ(starter.options.pids, std::optional<std::vector<uint32_t>>(std::vector<uint32_t>{7}));
    EXPECT_EQ(slot->app_name, "Editor");
    EXPECT_EQ(slot->pids, std::vector<uint32_t>({7}));

    std::optional<ShortTrace> net;
    ASSERT_TRUE(start_rule_short_trace(net, {2, "::pc"}, f.rules, f.latest, f.when, starter.function()));
    EXPECT_TRUE(starter.options.network);
    // A network rule on the PC watches without a pid filter.
    EXPECT_FALSE(starter.options.pids);
    EXPECT_TRUE(net->network);
    EXPECT_EQ(net->app_name, "The PC");
}

TEST(RuleShortTrace, FinishLogsOnceAndStopsItsSessionOnce) {
    Fixture f;
    Starter starter;
    std::optional<ShortTrace> slot;
    ASSERT_TRUE(start_rule_short_trace(slot, {2, "::pc"}, f.rules, f.latest, f.when, starter.function()));
    {
        std::lock_guard hold(starter.shared->lock);
        // Traffic goes in under the shared lock: 2048 bytes on pid 7.
        count_network_io(starter.shared->state, 7, 2048, SocketAddress{}, true);
    }
    ActionLog log;
    ASSERT_TRUE(finish_rule_short_trace(slot, log, &f.latest, {}, 1'700'000'000));
    EXPECT_FALSE(slot);
    EXPECT_EQ(starter.stops, 1);
    ASSERT_EQ(log.entries.size(), 1u);
    const LogEntry& entry = log.entries[0];
    EXPECT_EQ(entry.name, "The PC");
    EXPECT_EQ(entry.text, "Watched the network for 10 seconds.");
    // Pid 7 is in Editor's line, and its 2048 bytes show as 2 KB.
    EXPECT_TRUE(entry.note.starts_with("Most of it was Editor: 2 KB in 10 seconds. From the rule \u201c")) << entry.note;
    EXPECT_EQ(entry.rule, 2u);
    EXPECT_EQ(entry.when, unix_seconds_to_file_time(1'700'000'000));

    // A second timer after it was handled does nothing.
    EXPECT_FALSE(finish_rule_short_trace(slot, log, &f.latest, {}, 1'700'000'010));
    EXPECT_EQ(log.entries.size(), 1u);
    EXPECT_EQ(starter.stops, 1);
}

TEST(RuleShortTrace, RefusedStartKeepsNothing) {
    Fixture f;
    Starter starter;
    starter.refuse = true;
    std::optional<ShortTrace> slot;
    EXPECT_FALSE(start_rule_short_trace(slot, {1, "editor"}, f.rules, f.latest, f.when, starter.function()));
    // A refused start leaves the slot empty.
    EXPECT_FALSE(slot);
}

}  // namespace
