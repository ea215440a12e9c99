#pragma once
// The expert view's log pane: the action log entry by entry, newest first.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "actions/log.h"
#include "base/times.h"
#include "expert/expert_table.h"
#include "sys/env.h"

using LocalTimeOf = std::function<std::optional<LocalTime>(uint64_t file_time)>;

// One entry's row: id, time, action word, file and processes, Windows' error, rule, undo.
ExpertTableRow log_entry_row(const LogEntry& entry, const std::function<std::string(uint32_t)>& message,
                             const LocalTimeOf& local_time);

// `system`: whose error codes the column holds (Linux's stand-ins give Windows' numbers).
ExpertTable build_log_pane(const std::vector<LogEntry>& entries, std::string_view filter_text,
                           const std::function<std::string(uint32_t)>& message, const LocalTimeOf& local_time,
                           OwnSystem system = own_system());
