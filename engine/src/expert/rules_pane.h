#pragma once
// The expert view's rules pane: how each rule stands now, and for each program it watches how
// long its condition has held, when it last fired and whether an action waits to be put back.

#include <cstdint>
#include <vector>

#include "actions/rule_engine.h"
#include "base/when_text.h"
#include "expert/expert_table.h"

// `now` is Unix seconds, on the clock of the rows' times.
ExpertTable build_rules_pane(const std::vector<RuleStateRow>& rules, uint64_t now, const LocalClock& clock);
