#pragma once
// The card under the selected line of the process list: what the program is and what ending
// it does, its facts, notes on its state, the actions offered and, once one is picked, its
// question or the reason it cannot be done. Plain C++; the window's glue writes it.

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "actions/log.h"
#include "base/ui_rows.h"
#include "base/when_text.h"
#include "cards/cards.h"
#include "cards/signature.h"
#include "sys/connections.h"
#include "sys/env.h"
#include "window/processes/process_list.h"

// A program file's signature check, by lower-cased path: being read by a "file-check" worker,
// its worker could not start, or read.
struct FileFactsEntry {
    enum class State : uint8_t { Checking, FailedToStart, Done };
    State state = State::Checking;
    SignatureCheck check;
};
using FileFactsCache = std::map<std::string, FileFactsEntry>;
inline constexpr size_t file_facts_cache_limit = 512;

struct DetailInputs {
    const Snapshot* snapshot = nullptr;  // the latest sample
    const CardLibrary* cards = nullptr;
    const ActionLog* log = nullptr;
    uint32_t own_pid = 0;
    bool elevated = false;
    const SeenKeySet* new_today = nullptr;
    const GrowingApps* growing = nullptr;
    const LocalClock* clock = nullptr;
    uint64_t now = 0;  // file time
    // The program files' checks; a miss enters the path as checking and starts a check of it
    // (the path as the sample gives it), which returns false when it cannot start.
    FileFactsCache* file_facts = nullptr;
    std::function<bool(const std::string& path)> start_file_check;
    const ConnectionTable* connections = nullptr;  // for the Network fact; none leaves it out
    OwnSystem system = own_system();                // whose pauses and signatures the texts speak of
};

struct DetailModel {
    DetailPanel panel;
    std::vector<DetailFactRow> facts;
    std::vector<RowAction> actions;  // the card's actions and commands
    std::vector<RowAction> buttons;  // the answers to its question
    std::string summary;             // the size signature the detail line carries
};

// The card of the selected row; none without a selection, or when its line or process is not
// in the sample (the card then stays as it was). Sets the state's blocker.
std::optional<DetailModel> process_detail_model(ProcessListState& state, const DetailInputs& in);

// A fact value that is a file path: "\\" first, or a letter, ":" and a slash.
bool looks_like_path(std::string_view value);

// "{facts}:{their length}:{the texts' length}:{actions}:{buttons}".
std::string detail_signature(const DetailModel& model);
