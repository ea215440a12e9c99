#pragma once
// The card under the selected line of the process list: what the program is and what ending
// it does, its facts, notes on its state, the actions offered and, once one is picked, its
// question or the reason it cannot be done. Plain C++; the window's glue writes it.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "actions/log.h"
#include "base/ui_rows.h"
#include "base/when_text.h"
#include "cards/cards.h"
#include "window/process_list.h"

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
