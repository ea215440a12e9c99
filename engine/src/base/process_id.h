#pragma once
// A process's identity across pid reuse: its pid and its creation time.

#include <compare>
#include <cstdint>
#include <string>

#include <fmt/format.h>

struct ProcessId {
    uint32_t pid = 0;
    uint64_t start_time = 0;  // creation time as a Windows file time (100-ns ticks since 1601, UTC)

    auto operator<=>(const ProcessId&) const = default;
};

// The text form: pid and start time in decimal joined by "@", as in "4242@133485408000000000".
inline std::string process_id_text(const ProcessId& id) { return fmt::format("{}@{}", id.pid, id.start_time); }
