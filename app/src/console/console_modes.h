#pragma once
// The console modes: a launch with one of their words runs that mode in the console of the
// process that started it and ends with the mode's exit code.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

enum class ConsoleMode : uint8_t {
    Dump,
    AlertTest,
    TraceTest,
    Hardware,
    Sensors,
    SensorsDownloadTest,
    Speedtest,
    Memtest,
    StartupTurn,
    StartupList,
    LockedCheck,
    WindowsList,
    ReportFile,
    NerdCheck,
    ActOrLog,
};

struct ConsoleLaunch {
    ConsoleMode mode;
    std::string_view word;  // the mode's word as found in the arguments
};

// The first mode of the dispatch order whose word stands anywhere in the arguments
// ("--memtest --dump" runs the dump); none for a window launch.
std::optional<ConsoleLaunch> find_console_mode(const std::vector<std::string>& args);

// Attaches to the parent's console, runs the mode and gives its exit code: 0 done, 1 the
// service failed, 2 missing or malformed arguments (also a mode that this build lacks).
int run_console_mode(const ConsoleLaunch& launch, const std::vector<std::string>& args);

// Attaches to the parent's console, prints refused_road_sentence and gives exit code 2.
int refuse_console_road(const std::vector<std::string>& refused);
