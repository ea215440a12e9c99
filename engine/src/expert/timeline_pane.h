#pragma once
// The expert view's timeline pane on the History page: what happened during the span on
// screen (Events), and what keeps the PC awake (Awake).

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/when_text.h"
#include "expert/controller.h"
#include "expert/expert_table.h"
#include "sys/env.h"

// The row of one event when it passes the filter (over its kind's word and its text): when,
// what, detail; keyed by its time in Unix seconds so that a click moves the scrubber there.
std::optional<ExpertTableRow> event_row(const TimelineEvent& event, std::string_view filter_text,
                                        const LocalClock& clock);

// `events` and `awake` are absent while not read; `events_failure` says why Windows' logs could
// not all be read, when they could not.
ExpertTable build_timeline_pane(std::string_view sub_tab, const std::vector<TimelineEvent>* events,
                                std::string_view filter_text, const LocalClock& clock, const AwakeLines* awake,
                                const Error* events_failure = nullptr, OwnSystem system = own_system());
