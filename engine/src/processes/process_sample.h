#pragma once
// One process as a pass of the sampler hands it to grouping and naming: its facts, which do not
// change while it runs, its label, its priority class and this pass's figures.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

enum class PriorityClass : uint8_t { Idle = 0, BelowNormal = 1, Normal = 2, AboveNormal = 3, High = 4, Realtime = 5 };

// What does not change while a process runs. Built once, then shared read-only across
// threads (the cache, the samples, the app lines).
struct ProcessFacts {
    std::string name;  // image name, or "Process <pid>" when the list gives none
    std::optional<std::string> image_path;
    std::optional<std::string> description;
    std::optional<std::string> company;
    std::optional<std::string> command_line;  // at most 8192 bytes
    bool critical = false;                    // ending it stops the PC
};

// The name and detail that the process list shows for one process.
struct ProcessLabel {
    std::string name;
    std::string detail;  // one sentence; may be empty
    bool operator==(const ProcessLabel&) const = default;
};

struct WaitChain;

// One process as one pass hands it to grouping and naming. It borrows its texts from `facts`,
// which it holds, and its label from the cache entry, and lives only during the pass.
struct ProcessSample {
    bool gpu_known = false;
    float gpu_share = 0;
    std::string_view name;
    std::vector<std::string> services;       // display names of the services it runs
    std::vector<std::string> window_titles;  // titles of its program windows
    std::vector<std::pair<uint16_t, float>> gpu_engines;  // engine index, share
    uint64_t start_time = 0;
    std::optional<std::string_view> image_path;
    std::optional<std::string_view> description;
    std::optional<std::string_view> company;
    std::optional<std::string_view> command_line;
    const ProcessLabel* label = nullptr;  // the cache entry's; null when the sample has none
    std::shared_ptr<const ProcessFacts> facts;
    uint64_t private_bytes = 0;
    bool memory_known = true;  // false where the system gave no figure for private_bytes
    double io_bytes_per_sec = 0;
    double write_bytes_per_sec = 0;
    std::shared_ptr<const WaitChain> wait_chain;  // present while the process has a hung window
    uint32_t pid = 0;
    uint32_t parent_pid = 0;
    float cpu_share = 0;
    uint32_t threads = 0;
    uint32_t handles = 0;
    uint32_t session_id = 0;
    bool critical = false;
    bool suspended = false;
    bool suspended_known = true;
    PriorityClass priority_class = PriorityClass::Normal;
};
