#pragma once
// The live loop under the window: each sample applied on the UI thread, page switches, the
// requests of later launches, the sampling-rate rule, and the orderly shutdown.

#include <memory>
#include <optional>
#include <string>

#include "processes/sampler.h"
#include "settings/instance.h"
#include "sys/threads.h"
#include "window/shared/ui_thread.h"
#include "window/shell/view.h"

class MainWindow;

// The per-sample refresh (on the UI thread): the message becomes the View's latest state and
// the pages' rows. A slow tick or a hidden window keeps the state and skips the page work.
void apply_sample(View& view, SampleMessage&& message);

// A later launch's request: a take-over quits; otherwise the window comes forward and the
// locked path (which wins) or the page is shown.
void apply_open_request(View& view, const OpenRequest& request);

// Ends the event loop, as the View's quit. The request is queued: one made before the loop
// runs (a take-over that reached a copy still starting) ends the loop once it starts, where a
// direct quit does nothing. It ends the loop without closing the window first, so a quit is
// never taken for a close that hides the window in the notification area.
void quit_event_loop();

// The 500 ms sampling-rate rule: fast unless the window is minimised or hidden; true when the
// sampler went from slow to fast (and should be woken).
bool update_sampling_rate(SamplerControl& control, bool minimised, bool hidden);

// What the main function holds while the window runs.
struct AppLife {
    std::string data_folder;
    uint32_t own_pid = 0;
    UiThread ui;
    std::shared_ptr<SamplerControl> sampler_control = std::make_shared<SamplerControl>();
    std::shared_ptr<SamplerShared> sampler_shared = std::make_shared<SamplerShared>();
    NamedThread sampler_thread;
    std::unique_ptr<InstanceClaim> claim;
    NamedThread watcher_thread;
};

// Starts the "sampler" thread over `sources`, posting each message as a sample.
Result<void> start_sampler(AppLife& life, SamplerSources sources);
// Starts the "instance" thread watching for later launches' requests.
Result<void> start_instance_watcher(AppLife& life, const CopyStamp& self);

// The last of the View at exit: its page workers and test panels stop, the icon leaves the
// notification area, then a staged update is put in place and the update workers stop.
void close_for_exit(View& view);

// The shutdown once the event loop has returned, in order: timed pauses and the rules' holds put
// back and logged, entries kept in memory written, the rules saved; posting closed; the sampler stopped,
// woken and joined once it ends (at most sampler_exit_wait_seconds: a tick's system calls can
// take seconds); the results still queued run (samples dropped); seen.txt saved; instance.txt
// removed when it names this process; the watcher stopped and the single-instance objects
// closed. A sampler still in its tick then still uses `life`: the caller ends the process
// (end_own_process_now) or, in tests, joins sampler_thread.
inline constexpr double sampler_exit_wait_seconds = 0.5;
// How long the exit waits for another writer's lock on actions.log to write the entries kept in
// memory: shorter than an action's wait, since the system may be shutting down.
inline constexpr LogLockWait exit_log_lock_wait{5'000, 10'000};
void shut_down(AppLife& life);
