/*
 * Keeps the Locked files page's state on the UI thread and rebuilds the page values from it.
 * start_locked_lookup resets progress, makes a fresh stop flag and asks the app to start the
 * worker. The worker runs find_locked_files and posts progress and the result, which
 * apply_locked_progress and apply_locked_result fold back into the state. Each of these ends in
 * build_locked_holders, which also starts a pending path once nothing is busy. Rows and button
 * targets tie each holder to a snapshot process by pid and start time.
 */
#include "activity/locked_page.h"

#include <fmt/format.h>

#include "base/text.h"
#include "base/wording.h"

namespace {

struct FoundProcess {
    const AppGroup* line = nullptr;
    const ProcessInfo* process = nullptr;
};

// The holder's process in the snapshot: same pid and same start time, first line first.
FoundProcess find_holder(const Snapshot& snapshot, const HolderRecord& holder) {
    // An undated holder is never matched, so it gets no icon, process name or buttons.
    if (holder.start_time == 0) return {};
    for (const AppGroup& line : snapshot.apps) {
        for (const ProcessInfo& p : line.members) {
            if (p.pid == holder.pid && p.start_time == holder.start_time) return {&line, &p};
        }
    }
    return {};
}

// The holder's program file: the process's own, else its line's.
std::string holder_file_name(const FoundProcess& found) {
    if (found.process->facts && !found.process->facts->name.empty()) return found.process->facts->name;
    return found.line->facts ? found.line->facts->name : std::string();
}

LockedHolderRow holder_row(const LockedPageState& state, const LockedResult& result, const HolderRecord& holder,
                           const Snapshot& snapshot, const LockedPageHooks& hooks) {
    const FoundProcess found = find_holder(snapshot, holder);
    LockedHolderRow row;
    row.pid = static_cast<int32_t>(holder.pid);
    if (found.process) {
        // A single-process line, or a process named like its line, shows the line's name;
        // otherwise the text reads like "helper, part of Editor".
        const bool own_name = found.line->members.size() < 2 || found.process->name == found.line->name;
        row.name = own_name ? found.line->name : fmt::format("{}, part of {}", found.process->name, found.line->name);
    } else {
        row.name = holder.app_name.empty() ? std::string(unnamed_holder_text(hooks.system)) : holder.app_name;
    }
    // A name that is the program's file name already (no window title or description to show
    // instead) is not said twice.
    const std::string file_name = found.process ? holder_file_name(found) : std::string();
    row.role = holder_detail_text(holder_kind_text(holder.app_type), file_name == row.name ? "" : file_name);
    if (result.is_folder) row.holds = held_paths_text(holder.paths, result.path);
    if (found.line && hooks.icon_for) row.icon = hooks.icon_for(*found.line);
    row.has_icon = !row.icon.empty();
    row.initial = name_initial(row.name);
    // Buttons appear only for a holder found in the snapshot that is not this program. "Close it"
    // is offered only when the process has window titles, and "End it" gets true only when "Close
    // it" is absent.
    if (found.process && holder.pid != state.own_pid) {
        const bool has_window = !found.process->window_titles.empty();
        if (has_window) row.actions.push_back({"Close it", 9, true});
        row.actions.push_back({"End it", 1, !has_window});
        row.actions.push_back({"Show", 40, false});
    }
    return row;
}

}  // namespace

std::string holder_detail_text(std::string_view kind, std::string_view file_name) {
    if (kind.empty()) return std::string(file_name);
    if (file_name.empty()) return fmt::format("{}.", kind);
    return fmt::format("{}. {}", kind, file_name);
}

void start_locked_lookup(LockedPageState& state, std::string_view path_text, const Snapshot* latest,
                         const LockedPageHooks& hooks) {
    const std::string path = normalize_locked_path(path_text);
    if (path.empty() || state.busy) return;
    state.page.path = path;
    state.busy = true;
    state.done = 0;
    state.total = 0;
    // Each lookup gets its own flag, and start_worker receives a shared copy, so clearing this one
    // never reaches a later lookup.
    state.stop = std::make_shared<std::atomic<bool>>(false);
    // The build runs before the worker starts, so the page shows the new path and "Checking." at
    // once. If start_worker is missing or returns false, busy is cleared and the earlier result
    // stays.
    build_locked_holders(state, latest, hooks);
    if (!hooks.start_worker || !hooks.start_worker(path, state.stop, state.own_pid)) state.busy = false;
}

void build_locked_holders(LockedPageState& state, const Snapshot* latest, const LockedPageHooks& hooks) {
    // pending is reset before starting, so the build inside start_locked_lookup does not start it
    // again. While busy, pending waits.
    if (state.pending && !state.busy) {
        const std::string path = std::move(*state.pending);
        state.pending.reset();
        start_locked_lookup(state, path, latest, hooks);
        return;
    }
    LockedPageValues& page = state.page;
    page.looking = state.busy;
    std::string summary;
    std::vector<LockedHolderRow> rows;
    if (state.result && latest) {
        summary = locked_summary_text(*state.result, hooks.system);
        for (const HolderRecord& h : state.result->holders) rows.push_back(holder_row(state, *state.result, h, *latest, hooks));
    }
    // Counts appear only once the total exceeds one batch: 600 files show "Checking. 250 of 600
    // files so far.", while 200 files show "Checking.".
    if (state.busy) {
        page.status_text = state.total > locked_batch_size
                               ? fmt::format("Checking. {} of {} files so far.", state.done, state.total)
                               : "Checking.";
    } else {
        page.status_text = summary;
    }
    page.holders = std::move(rows);
}

void set_locked_page_value(LockedPageState& state, bool dragging) { state.page.dragging = dragging; }

void enter_locked_page(LockedPageState& state, const Snapshot* latest, const LockedPageHooks& hooks) {
    // A recheck needs an earlier answer and no running or waiting lookup. The flag is cleared
    // either way, so it acts at most once.
    const bool again = state.check_on_return && state.result && !state.busy && !state.pending;
    state.check_on_return = false;
    if (again) {
        const std::string path = state.result->path;
        start_locked_lookup(state, path, latest, hooks);
    } else {
        build_locked_holders(state, latest, hooks);
    }
}

void clear_locked_answer(LockedPageState& state, const Snapshot* latest, const LockedPageHooks& hooks) {
    // The worker sees the flag at its next progress call, before its next batch.
    if (state.stop) state.stop->store(true);
    state.stop.reset();
    state.busy = false;
    state.result.reset();
    state.page.path.clear();
    build_locked_holders(state, latest, hooks);
}

void apply_locked_progress(LockedPageState& state, uint64_t done, uint64_t total, const Snapshot* latest,
                           const LockedPageHooks& hooks) {
    // Progress that arrives after the lookup ended or was cleared changes nothing.
    if (!state.busy) return;
    state.done = done;
    state.total = total;
    build_locked_holders(state, latest, hooks);
}

void apply_locked_result(LockedPageState& state, LockedResult result, const Snapshot* latest,
                         const LockedPageHooks& hooks) {
    // Only undated holders are dated, from the first snapshot process with the same pid. Without a
    // snapshot, nothing is dated.
    for (HolderRecord& h : result.holders) {
        if (h.start_time != 0 || !latest) continue;
        for (const AppGroup& line : latest->apps) {
            for (const ProcessInfo& p : line.members) {
                if (p.pid == h.pid && h.start_time == 0) h.start_time = p.start_time;
            }
        }
    }
    state.busy = false;
    state.stop.reset();
    state.result = std::move(result);
    build_locked_holders(state, latest, hooks);
}

std::optional<HolderTarget> holder_target(const LockedPageState& state, const Snapshot* latest, int32_t pid) {
    // Within a holder with the pid, a process ended since the lookup fails find_holder, and the
    // next holder with that pid is tried.
    if (!state.result || !latest || pid < 1 || static_cast<uint32_t>(pid) == state.own_pid) return std::nullopt;
    for (const HolderRecord& holder : state.result->holders) {
        if (holder.pid != static_cast<uint32_t>(pid)) continue;
        const FoundProcess found = find_holder(*latest, holder);
        if (found.process) return HolderTarget{found.line->key, holder.pid, found.line->members.size() > 1};
    }
    return std::nullopt;
}

// The report is posted before the flag is read, so the UI gets the count for the batch that stops
// too.
bool locked_lookup_progress(const StopFlag& stop, uint64_t done, uint64_t total, const LockedPoster& post) {
    post.progress(done, total);
    return !stop->load();
}

// Runs on the worker thread and blocks until find_locked_files returns. The result is posted even
// after a stop, with stopped set.
void locked_lookup_worker(const std::string& path, const StopFlag& stop, uint32_t own_pid, const LockedPoster& post,
                          const LockedReader& reader) {
    LockedResult result = find_locked_files(
        path, own_pid, [&](uint64_t done, uint64_t total) { return locked_lookup_progress(stop, done, total, post); },
        reader);
    post.result(std::move(result));
}

std::string_view example_locked_path(PathStyle style) {
    return style == PathStyle::Windows ? "C:\\Users\\You\\Documents\\Report.docx" : "/home/you/Documents/Report.docx";
}
