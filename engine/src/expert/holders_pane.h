#pragma once
// The expert view's holders pane (the last locked-file check, raw) and report sections pane.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "expert/expert_table.h"
#include "expert/log_pane.h"

// ---- The locked-file check's result, until the locked-file reader lands with its own ----

struct PaneHolderRecord {
    uint32_t pid = 0;
    std::string program;
    uint32_t kind = 0;  // Windows' application type
    std::string service;
    uint64_t start_time = 0;  // file time; 0 when unknown
    uint64_t files = 0;       // how many of the asked files it holds
};

struct HolderCheck {
    std::vector<PaneHolderRecord> holders;
    uint64_t asked = 0;       // files asked about
    bool more_files = false;  // the folder had more files than were asked about
};

// "A window", "A service", ... for Windows' application type.
std::string holder_kind_text(uint32_t kind);

ExpertTable build_holders_pane(const std::optional<HolderCheck>& check, const LocalTimeOf& local_time);

// The sections a saved report gains while the expert view is open, one "Added" fact each.
ExpertTable build_report_sections_pane(const std::vector<std::string>& sections);
