#pragma once
// Byte counts and transfer rates as short texts for a non-expert.
// Units are binary (1 MB = 1,048,576 bytes); numbers are rounded half to even on their exact
// binary value, and each form gives way to the coarser one where it would round up into the
// next decade, so no text shows "1000 MB".

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>

// "0 MB", "0.1 MB" .. "99.9 MB", "100 MB" .. "999 MB", "0.98 GB" .. "9.99 GB",
// "10.0 GB" .. "99.9 GB", "100 GB" and up.
std::string format_bytes(uint64_t bytes);

// Two byte counts as format_bytes writes them or, where those would read the same, each in
// bytes ("4,194,323 bytes"), so that two counts that differ never read the same.
std::pair<std::string, std::string> format_bytes_apart(uint64_t first, uint64_t second);

// "{} down, {} up", each count as format_bytes writes it.
std::string format_size_pair(uint64_t down, uint64_t up);

// A rate in bytes per second as "0 MB/s", "0.1 MB/s" .. "99.9 MB/s", "100 MB/s" and up.
// A negative or not-a-number rate counts as 0.
std::string format_mb(double bytes_per_second);

// A rate as "0 KB/s" .. "999 KB/s", from about one megabyte per second as format_mb writes it.
std::string format_kb_mb(double bytes_per_second);
