#pragma once
// The drive test: a 1 GB unbuffered test file on the chosen volume, written once, then the four
// tests of drive_test_kinds read and then written, each for a few seconds.

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "benchmarks/drive_results.h"
#include "benchmarks/progress_throttle.h"
#include "sys/env.h"

enum class DriveStage : uint8_t { TestFile = 0, Test = 1 };

// Reported at most every 250 ms. The fraction counts 17 parts: 1 for the test file, 2 per test.
struct DriveProgress {
    DriveStage stage = DriveStage::TestFile;
    uint8_t pass = 0;  // 0 read, 1 write
    uint8_t test = 0;  // index into drive_test_kinds
    double rate = 0;   // bytes per second now
    float fraction = 0;
};

enum class DriveTestEnd : uint8_t { Done, Stopped, Failed };

struct DriveOutcome {
    DriveTestEnd end = DriveTestEnd::Done;
    DriveSpeeds reads;   // when done
    DriveSpeeds writes;  // when done
    std::string failure; // when failed: "the test file could not be written", ...
};

// The folder for the test file of a volume: the temporary folder when it lies on that volume,
// else the volume's root.
std::string drive_test_folder(const std::string& volume, const std::string& temp_folder);

// The name of the test file; nothing else is ever written.
constexpr const char* drive_test_file_name = "Varnoke drive test.tmp";

// What the test writes with; tests pass a small folder, file and row time.
struct DriveTestSize {
    std::string folder;  // empty: drive_test_folder of the volume
    uint64_t file_bytes = 1'073'741'824;
    double row_seconds = 3.0;
    std::optional<uint64_t> free_bytes;  // a reading put in place of the volume's own
    // Called before each row with nothing in flight and the row's clock not yet running: the
    // bench runs its yardstick's same row there, so that both meet the disk in the same state.
    std::function<void(uint8_t pass, uint8_t test)> before_row;
};

// Runs the whole test on the calling thread; stop is read between requests. `system` is who
// refuses the test file, as its failure names it.
DriveOutcome run_drive_test(const std::string& volume, const std::atomic<bool>& stop,
                            const std::function<void(const DriveProgress&)>& progress, const DriveTestSize& size = {},
                            OwnSystem system = own_system());

// The notice the panel shows for a drive test's end that kept nothing.
std::string drive_test_notice(const DriveOutcome& outcome);

// The volume to test: the chosen one while it is offered, the first choice when none was chosen;
// none without choices or for a chosen drive no longer offered (the notice is then
// drive_none_notice).
std::optional<DriveChoice> drive_test_target(const std::optional<std::string>& chosen, const std::vector<DriveChoice>& choices);
constexpr const char* drive_none_notice = "Varnoke found no drive to test.";
