#pragma once
// The Startup page as plain values: the state the app keeps for it, the rows and texts it
// shows, the rules that refuse or question a switch, the one-read-at-a-time loader, and what
// happens when a switch comes back.

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "actions/log.h"
#include "base/ui_rows.h"
#include "cards/cards.h"
#include "processes/snapshot.h"
#include "startup/startup_items.h"
#include "startup/startup_switch.h"

// The one line the page shows under an entry after a switch or a refusal.
struct StartupNotice {
    std::string id;
    std::string text;
    bool failed = false;  // a failure or a refusal
    bool operator==(const StartupNotice&) const = default;
};

// What the app keeps for the Startup page.
struct StartupPageState {
    std::vector<StartupItem> items;        // the last list read, in listing order
    std::optional<double> read_at;         // monotonic seconds of that read; none forces a read
    bool listed = false;                   // a read has delivered its list (read_at is cleared by switches)
    bool loading = false;                  // a read runs
    bool reread = false;                   // another read was asked for meanwhile
    std::vector<std::string> switching;    // ids whose change runs
    std::optional<std::string> pending_confirm;  // the entry whose turning off waits for an answer
    std::optional<StartupNotice> notice;
    bool show_windows_own = false;
};

// The page's texts and rows, under the names its UI global uses.
struct StartupPageModel {
    bool reading = false;
    std::string windows_own_label;  // "Show Windows' own (3)"
    bool windows_own_offered = true;  // false where the system has no startup lists to show them from
    std::vector<StartupRow> entries;
    bool show_windows_own = false;
    std::string notice;      // the status line
    std::string count_text;  // the summary
    bool operator==(const StartupPageModel&) const = default;
};

// Memory in use per lower-cased program path of the snapshot's processes: the sum of the figures
// read, none where no process of the path had one (as the process list shows "Not known").
using RunningMemory = std::map<std::string, std::optional<uint64_t>>;
RunningMemory startup_running_memory(const Snapshot& snapshot);

// The note that stands against switching an entry (empty when none), first rule first:
// Windows' own, this program's own Run value, RunOnce, test mode, administrators only.
std::string startup_entry_note(const StartupItem& item, bool test_mode, bool admin);

// The kind caption: "At sign-in, for you", "Service, starts shortly after Windows", ...
std::string startup_kind_caption(const StartupItem& item);

// The page: headings with counts, entry rows with their question and notice rows, the toggle
// label, the summary and the status line. The toggle label and the summary stay empty until a
// read has delivered its list, so the header does not claim that nothing starts meanwhile. Where
// the system has none of the lists read (startup_lists_present), the summary says so.
StartupPageModel startup_page_model(const StartupPageState& state, const RunningMemory& running,
                                    const CardLibrary& cards, bool test_mode, bool admin, bool lists_present = true);

// The loader: true when a read should start now; false when one runs (another is then asked for).
bool startup_read_requested(StartupPageState& state);
// A read's result: true when it is kept (the list and its time are stored); false when another
// read was asked for meanwhile, the result is dropped and the caller starts that read.
bool startup_read_finished(StartupPageState& state, std::vector<StartupItem> items, double now);

// What the page does when an entry's switch is used.
enum class StartupToggle { Ignore, Refused, Ask, Switch, Refresh };
StartupToggle startup_entry_toggled(StartupPageState& state, const std::string& id, bool on, const CardLibrary& cards,
                                    bool test_mode, bool admin);
// The answer to the question: Switch (turn it off now), Refresh or Ignore.
StartupToggle startup_entry_confirmed(StartupPageState& state, const std::string& id, bool yes);

// Starting a switch: the target to change (its id is then in switching), or none when the
// entry cannot be switched or lies outside the test key (the notice then says so).
std::optional<StartupTarget> startup_switch_begin(StartupPageState& state, const StartupItem& item,
                                                  const StartupKeys& keys);
// A switch that came back: the id leaves switching, a success sets the listed entry's state,
// the log gets its entry, the notice is set and the list is marked for a new read.
void startup_switch_finished(StartupPageState& state, ActionLog& log, const StartupItem& item,
                             const StartupTarget& target, bool on, const StartupSwitchResult& result, bool admin,
                             uint64_t now);

