/*
 * Flattens the rule states into a two-level table. Each rule gets one row, muted (tone 3) when the
 * rule is off. It is followed by an indented row for each program it watches, with holding time,
 * last firing and put-back state.
 */
#include "expert/rules_pane.h"

#include <fmt/format.h>

#include "base/day_and_time.h"

namespace {

// Gives 0 when start is not before now, so a time ahead of the clock shows 0 s instead of wrapping
// the unsigned subtraction.
uint64_t seconds_since(uint64_t start, uint64_t now) { return now > start ? now - start : 0; }

}  // namespace

ExpertTable build_rules_pane(const std::vector<RuleStateRow>& rules, uint64_t now, const LocalClock& clock) {
    ExpertTable table;
    table.title = "Rules, inside";
    set_columns(table, {"Rule and program", "Holding for", "Last fired", "Put back", "As written in rules.txt"},
                {30, 14, 9, 10, 30});
    table.empty_text = "No rules yet.";
    for (const RuleStateRow& rule : rules) {
        table.rows.push_back({{rule.sentence, "", "", "", rule.line}, "", rule.on ? 0 : 3});
        for (const RuleStateTarget& target : rule.targets) {
            std::string holding;
            if (target.held_since)
                holding = fmt::format("{} s, since {}", seconds_since(*target.held_since, now),
                                      format_day_and_time(*target.held_since, clock));
            std::string put_back;
            // Put back stays empty unless the target has a hold; with a hold it shows either the
            // calm time or the wait for calm.
            if (target.has_hold)
                put_back = target.calm_since ? fmt::format("Calm for {} s", seconds_since(*target.calm_since, now))
                                             : "Waiting for calm";
            table.rows.push_back({{fmt::format("    {}", target.name), std::move(holding),
                                   target.last_fired ? format_day_and_time(*target.last_fired, clock) : "",
                                   std::move(put_back), ""},
                                  "",
                                  3});
        }
    }
    return table;
}
