#pragma once
// The "--memtest" console mode: runs the memory speed test, prints its figures and advice, and
// keeps its result in memorytests.txt.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "benchmarks/memory_test.h"

// The progress callback of the mode: the phase's name and "." on a line of its own whenever the
// phase changes.
class MemtestProgressPrinter {
public:
    explicit MemtestProgressPrinter(std::function<void(std::string_view)> print) : print_(std::move(print)) {}
    void operator()(const MemoryProgress& progress);

private:
    std::function<void(std::string_view)> print_;
    std::optional<uint8_t> phase_;
};

// What the mode measures with and reads; tests put in their own.
struct MemtestSources {
    std::function<MemoryOutcome(const std::function<void(const MemoryProgress&)>&)> run;
    uint32_t logical_processors = 0;
    std::function<uint64_t()> now_unix;
    // The memory sticks; none while the inventory is not known.
    std::optional<std::vector<MemoryStick>> sticks;
};

MemtestSources system_memtest_sources();

// Runs the mode, printing as it goes; 0 once the test ran (kept or not), 1 when it could not run.
int memtest(const std::vector<std::string>& args, const MemtestSources& sources,
            const std::function<void(std::string_view)>& print);

int run_memtest(const std::vector<std::string>& args);
