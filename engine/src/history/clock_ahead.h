#pragma once
// How far the system clock is ahead of the time the history recorded, kept in the history folder
// (clock-ahead.txt) so that a restart with the clock still ahead ages the files by the recorded
// time as the run before did.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

struct ClockAhead {
    uint64_t seconds = 0;  // how far the clock is ahead
    uint64_t at = 0;       // the Unix time (by the clock) at which that last held
    bool operator==(const ClockAhead&) const = default;
};

// The file's text: "ahead={seconds}\nat={at}\n".
std::string clock_ahead_text(const ClockAhead& ahead);

// The text back; none unless both lines are there as written.
std::optional<ClockAhead> parse_clock_ahead(std::string_view text);

std::string clock_ahead_path(const std::string& history_folder);

// The folder's note; none when it is missing or unreadable.
std::optional<ClockAhead> load_clock_ahead(const std::string& history_folder);

// Writes the note (the folder made when missing), or removes it for a clock that is not ahead.
// A failure leaves the history to age by the clock after a restart: nothing else depends on it.
void save_clock_ahead(const std::string& history_folder, const ClockAhead& ahead);

// The seconds still ahead at now when the note said ahead: a clock set back since (now before
// the note's time, beyond a drift correction) gives back what it went back, as a running
// recorder does.
uint64_t clock_ahead_at(const ClockAhead& ahead, uint64_t now);
