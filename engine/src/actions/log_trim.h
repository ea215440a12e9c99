#pragma once
// Keeping the action log small: to 500 entries in memory, and under 393,216 bytes before the
// file is written whole, never losing what is still in effect.

#include <cstddef>
#include <cstdint>

#include "actions/log_memory.h"

// The most of actions.log that is read. Appends stop at 524,288 bytes and a rewrite trims the
// entries to 393,216 (log_size_trim), so the program's own file stays well under this; parsing
// takes many times a file's size in memory.
inline constexpr uint64_t largest_log_to_read = 4 << 20;

// Keeps the log to 500 entries: removes the oldest entries except the 64 newest in effect, every
// timed pause still pending and the newest entry (those are never removed, even when more than
// 500 remain). Entries not yet saved go only once no saved entry can, oldest first.
void log_count_trim(ActionLog& log);

// Before a rewrite: removes the oldest entries not in effect while their lines (each with its LF)
// add up to more than 393,216 bytes, or while the whole file, its unreadable lines kept, would
// be more than largest_log_to_read, so that it can still be read; never the newest entry (a
// file still too large then is not written).
// The unreadable lines count for no entry of the 500. Returns how many entries went only for
// largest_log_to_read: those the 393,216 bytes alone would have kept.
size_t log_size_trim(ActionLog& log);
