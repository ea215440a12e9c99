#pragma once
// Windows as one of the PC's parts: its name, version and build, when it was put on, how long it
// has been up and whether fast startup is on, with advice to restart after two weeks.

#include <cstdint>
#include <string>

#include "base/ui_rows.h"
#include "base/when_text.h"
#include "hardware/hardware_reader.h"

// "2 days and 3 hours", "1 hour and 1 minute", "Less than a minute".
std::string time_span_text(uint64_t ms);

// The product name, "Windows 10 …" read as "Windows 11 …" from build 22000; "Windows" when empty.
std::string windows_name_text(const WindowsFacts& facts);

// "23H2, build 22631.4169", "23H2", "Build 22631", or empty.
std::string windows_build_text(const WindowsFacts& facts);

// The Windows part, titled "Windows"; now is the current file time, the clock converts moments
// to local time and knows today.
PartSection windows_part(const WindowsFacts& facts, uint64_t now_file_time, const LocalClock& clock);
