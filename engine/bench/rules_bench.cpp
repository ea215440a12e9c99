/*
 * Times evaluate_rules over one fixed snapshot of 400 app lines and ten rules, averaged over 1000
 * rounds, with the clock moved one second per round. The engine and log carry over from round to
 * round. The held-rule count is summed each round and printed as a per-round average.
 */
#include "rules_bench.h"

#include <fmt/format.h>

#include "actions/rule_engine.h"
#include "sys/clock.h"

void rules_bench() {
    Snapshot snapshot;
    snapshot.cpu_count = 8;
    snapshot.mem_total = uint64_t{16} << 30;
    snapshot.mem_used = uint64_t{9} << 30;
    snapshot.cpu_busy = 0.6f;
    for (uint32_t i = 0; i < 400; ++i) {
        AppGroup line;
        line.key = fmt::format("c:\\program files\\vendor {}\\program {}.exe", i, i);
        line.name = fmt::format("Program {}", i);
        line.lead_pid = 1000 + i;
        // The share runs from 0 to 0.99, and each value appears on four of the 400 lines.
        line.cpu_share = static_cast<float>(i % 100) / 100;  // a few lines hold each processor rule
        // Memory is (i mod 50) times 64 MiB, from 0 up to 3136 MiB.
        line.private_bytes = (uint64_t{i} % 50) << 26;
        line.io_bytes_per_sec = static_cast<double>(i % 40) * 2'000'000;
        ProcessInfo member;
        member.pid = line.lead_pid;
        line.members.push_back(member);
        snapshot.apps.push_back(std::move(line));
    }

    RuleStore store;
    const auto add = [&](RuleWho who, RuleResource resource, uint64_t amount) {
        Rule rule;
        // Ids start at 1 and follow the order in which rules are added.
        rule.id = store.rules.size() + 1;
        rule.who = std::move(who);
        rule.resource = resource;
        rule.amount = amount;
        rule.minutes = 60;  // nothing fires while timed
        rule.on = true;
        store.rules.push_back(rule);
    };
    add(RuleWho{RuleWho::Any, {}, {}}, RuleResource::Processor, 1);
    add(RuleWho{RuleWho::Any, {}, {}}, RuleResource::Memory, 0);
    add(RuleWho{RuleWho::Any, {}, {}}, RuleResource::Disk, 0);
    add(RuleWho{RuleWho::Pc, {}, {}}, RuleResource::Processor, 0);
    add(RuleWho{RuleWho::Pc, {}, {}}, RuleResource::Memory, 1);
    for (uint32_t i = 0; i < 5; ++i)
        add(RuleWho{RuleWho::App, snapshot.apps[i * 80 + 79].key, snapshot.apps[i * 80 + 79].name},
            RuleResource::Processor, i % 3);

    RuleEngine engine;
    ActionLog log;
    RuleContext context;
    context.own_pid = 1;
    constexpr int rounds = 1000;
    size_t holding = 0;
    const double start = monotonic_seconds();
    for (int round = 0; round < rounds; ++round) {
        context.now = 1'700'000'000 + static_cast<uint64_t>(round);
        evaluate_rules(engine, store, log, snapshot, context);
        // Summed over all rounds; dividing by rounds gives the average count printed.
        holding += engine.held_since.size();
    }
    const double ms = (monotonic_seconds() - start) * 1000 / rounds;
    fmt::print("evaluate_rules (10 rules, 3 on any program, 400 lines, {} holding): {:.3f} ms per evaluation "
               "(goal: under 1 ms)\n",
               holding / rounds, ms);
}
