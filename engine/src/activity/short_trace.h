#pragma once
// The words for what a short trace saw while a rule watched: the activity sentence, the log
// entry's text and its note.
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "activity/trace_counts.h"
#include "processes/snapshot.h"
#include "sys/drive_map.h"

inline constexpr uint32_t short_trace_seconds = 10;

struct ShortTraceWords {
    std::string activity;  // one or two sentences
    std::string text;      // the log entry's text
    std::string note;      // the activity and the rule
    bool operator==(const ShortTraceWords&) const = default;
};

// Network mode words the apps of the snapshot (none without one) that sent or received most;
// files mode the files of the app's processes.
ShortTraceWords short_trace_words(const TraceCounts& counts, const Snapshot* snapshot,
                                  const std::vector<DriveDevice>& device_map, bool network, std::string_view app_name,
                                  std::span<const uint32_t> pids, std::string_view rule_name);
