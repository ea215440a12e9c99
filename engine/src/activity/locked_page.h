#pragma once
// The Locked files page as plain records: its state, the lookup's start and continuations, the
// worker's body, and the holder rows built from the answer and the latest snapshot.
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "activity/locked_files.h"
#include "base/path_spelling.h"
#include "base/ui_rows.h"
#include "processes/snapshot.h"

// What the page shows.
struct LockedPageValues {
    bool looking = false;  // a lookup runs
    bool dragging = false;  // a file is dragged over the window
    std::string path;
    std::string status_text;
    std::vector<LockedHolderRow> holders;
    bool operator==(const LockedPageValues&) const = default;
};

using StopFlag = std::shared_ptr<std::atomic<bool>>;

// The page's state, kept by the app.
struct LockedPageState {
    std::optional<LockedResult> result;  // the last answer
    std::optional<std::string> pending;  // a path handed over from outside, started by the next build
    StopFlag stop;                       // the running lookup's; none when none runs
    uint64_t done = 0;                   // the last progress report
    uint64_t total = 0;
    bool busy = false;
    bool check_on_return = false;        // a holder's button sent the user to act on it
    uint32_t own_pid = 0;
    LockedPageValues page;
};

// What the app supplies: starting the worker thread "locked" (false when it cannot be
// created) and the icon URL of an app line (empty when the icon cache has none).
struct LockedPageHooks {
    std::function<bool(const std::string& path, StopFlag stop, uint32_t own_pid)> start_worker;
    std::function<std::string(const AppGroup& line)> icon_for;
    OwnSystem system = own_system();  // whose words the texts use
};

// A typed, pasted, dropped or picked path: starts a lookup unless it is empty or one runs.
// A path from outside the page goes into `pending` instead and waits for the running lookup.
void start_locked_lookup(LockedPageState& state, std::string_view path, const Snapshot* latest,
                         const LockedPageHooks& hooks);
// Brings the page values up to date (and starts a pending path once no lookup runs).
void build_locked_holders(LockedPageState& state, const Snapshot* latest, const LockedPageHooks& hooks);
void set_locked_page_value(LockedPageState& state, bool dragging);
// The page shown again: after an act on a holder the answered path is checked again, since the
// answer may no longer hold; otherwise as build_locked_holders.
void enter_locked_page(LockedPageState& state, const Snapshot* latest, const LockedPageHooks& hooks);
// The path field emptied: a running lookup stops and is forgotten, and the page shows no answer.
void clear_locked_answer(LockedPageState& state, const Snapshot* latest, const LockedPageHooks& hooks);

// The continuations of the worker, on the UI thread.
void apply_locked_progress(LockedPageState& state, uint64_t done, uint64_t total, const Snapshot* latest,
                           const LockedPageHooks& hooks);
// Holders that only the per-file query found get the start time their process has in the
// latest snapshot, so that a pid reused later is never taken for them.
void apply_locked_result(LockedPageState& state, LockedResult result, const Snapshot* latest,
                         const LockedPageHooks& hooks);

// What a holder's button acts on: the holder's process as the latest snapshot holds it.
struct HolderTarget {
    std::string line_key;
    uint32_t pid = 0;
    bool line_has_many = false;  // its app line has more than one process
    bool operator==(const HolderTarget&) const = default;
};
// The holder with this pid among the last answer's holders, found in the snapshot with the start
// time the lookup recorded. None when no holder has the pid, or its process ended (even when the
// pid now belongs to another program), or it is this program itself.
std::optional<HolderTarget> holder_target(const LockedPageState& state, const Snapshot* latest, int32_t pid);

// How the worker reaches the UI thread.
struct LockedPoster {
    std::function<void(uint64_t done, uint64_t total)> progress;
    std::function<void(LockedResult result)> result;
};
// The progress callback: posts the report and answers whether to go on.
bool locked_lookup_progress(const StopFlag& stop, uint64_t done, uint64_t total, const LockedPoster& post);
// The body of the worker thread "locked".
void locked_lookup_worker(const std::string& path, const StopFlag& stop, uint32_t own_pid, const LockedPoster& post,
                          const LockedReader& reader = system_locked_reader());

// The path the empty field shows as an example: a document in the user's folder, spelt as the
// system spells paths.
std::string_view example_locked_path(PathStyle style);

// The detail line of a holder: "{kind}. {file name}", "{kind}." or the file name alone.
std::string holder_detail_text(std::string_view kind, std::string_view file_name);
