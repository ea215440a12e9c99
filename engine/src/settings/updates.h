#pragma once
// The update state machine: when to look, what a look's or a download's result does to the
// state, and what the user's choices do. Plain logic over the update fields; the clock, the
// start of a step on the "updates" thread and putting a package in place are passed in.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "base/program_version.h"
#include "settings/settings.h"
#include "settings/update_manager.h"
#include "settings/versions.h"

enum class UpdateStep : uint8_t { Look, Download, PutInPlace };

enum class UpdateStateKind : uint8_t {
    Failed,                // step, version (empty for a look), time, error
    Unavailable,           // not an installed copy: never looks
    Idle,                  // nothing to report yet
    Looking,
    UpToDate,              // time
    Skipped,               // version, notes, time
    Offered,               // version, notes
    Deferred,              // version, notes
    DownloadingQuietly,    // version, notes
    Staged,                // version, notes
    DownloadingToRestart,  // version, notes
};

// What the updates section shows. Fields a kind does not carry stay empty, so == compares
// exactly what the kind carries.
struct UpdateState {
    UpdateStateKind kind = UpdateStateKind::Idle;
    UpdateStep step = UpdateStep::Look;
    std::string version;
    std::string notes;
    std::string time;  // local "HH:MM"
    UpdateError error;
    bool operator==(const UpdateState&) const = default;
};

// The update fields of the app state.
struct UpdateFields {
    bool auto_look_armed = false;
    uint64_t next_look_at = 0;  // Unix seconds
    bool step_running = false;
    uint64_t step_started = 0;
    uint64_t step_deadline = 0;  // seconds: 300 for a look, 3,600 for a download
    UpdateState state;
    UpdateConfig config;
    std::string installed_version = std::string(program_version());
    std::optional<UpdateRelease> found_release;
    uint64_t generation = 0;  // counts started steps; only the current one's result is applied
    bool put_in_place = false;
};

struct LookRequest {
    UpdateConfig config;
    uint64_t generation = 0;
    bool manual = false;
};
struct DownloadRequest {
    UpdateConfig config;
    UpdateRelease release;
    uint64_t generation = 0;
};
struct LookResult {
    std::string installed_version;          // empty with an error
    std::optional<UpdateError> error;
    std::optional<UpdateRelease> release;   // newer than the installed version, or none
    uint64_t generation = 0;
    bool manual = false;
};
struct DownloadResult {
    std::optional<UpdateError> error;
    uint64_t generation = 0;
};

// What the state machine reaches outside itself.
struct UpdateEnv {
    std::function<uint64_t()> now;                       // Unix seconds
    std::function<std::string()> time_text;              // the local time of day, "HH:MM"
    std::function<bool(LookRequest)> start_look;         // false when the thread did not start
    std::function<bool(DownloadRequest)> start_download;
    // Starts the updater for a downloaded release (apply_update with the program's restart
    // arguments): none when it started, else why not.
    std::function<std::optional<UpdateError>(const UpdateConfig&, const UpdateRelease&, bool restart)> apply;
    std::function<void()> quit;        // ends the program after the updater started
    std::function<void()> show_offer;  // a manual look found a version: scroll to the offer
};

// The fields at start: Unavailable for a copy that is not installed; the first automatic look
// two minutes after start with the maker's feed, three seconds after with a given one.
UpdateFields initial_update_fields(UpdateConfig config, bool installed, const Settings& settings, uint64_t now);

void start_update_check(UpdateFields& f, const UpdateEnv& env, bool manual);
void start_update_download(UpdateFields& f, const UpdateEnv& env);
void install_update_and_restart(UpdateFields& f, const UpdateEnv& env);

// Once per sample: gives up a step past its deadline, and starts an automatic look when due.
void update_schedule_step(UpdateFields& f, const Settings& settings, const UpdateEnv& env, uint64_t now);

void on_look_result(UpdateFields& f, const Settings& settings, const UpdateEnv& env, const LookResult& result);
void on_download_result(UpdateFields& f, const Settings& settings, const UpdateEnv& env,
                        const DownloadResult& result);

// The prompt's buttons; each acts only in the states it belongs to.
void update_install_chosen(UpdateFields& f, const UpdateEnv& env);  // "Install and restart" or "Restart now"
void update_later_chosen(UpdateFields& f);
void update_skip_chosen(UpdateFields& f, Settings& settings, const UpdateEnv& env);

// The updates choice: 0 Auto, 2 Never, anything else Tell. False when it is the current mode
// (nothing changes, nothing is saved).
bool updates_mode_chosen(UpdateFields& f, Settings& settings, const UpdateEnv& env, int64_t choice);

// Start-up in Auto mode, without a test root, for an installed copy (root): a package downloaded
// earlier is checked again and handed to apply (the updater, restarting the program). A package
// that fails its check, that the updater could not put in place last time, or that is no newer
// than the installed version is removed with its record; a missing updater start keeps it.
struct StagedStart {
    bool updater_started = false;        // the launch ends
    std::optional<UpdateState> failure;  // what the updates section shows instead of Idle
};
using ApplyStaged = std::function<std::optional<UpdateError>(const UpdateRelease&)>;
StagedStart staged_update_at_start(const UpdateConfig& config, const Settings& settings,
                                   const std::optional<std::string>& root, std::string_view installed,
                                   const PackageSignatureCheck& signed_ok, const ApplyStaged& apply,
                                   const std::string& time);

// At shutdown in Auto mode: puts a staged version in place without a restart.
void apply_staged_update_at_exit(UpdateFields& f, const Settings& settings, const UpdateEnv& env);

// Who writes, renames and deletes in the package store for this copy. The installation lies in
// a folder that every program of the user can change, so an elevated copy never works in it:
// its downloads go through the updater, started with the user's own rights, and a package
// staged earlier waits for a launch with the user's rights. A test root is the copy's own.
enum class PackageStoreWriter : uint8_t { Self, Updater };
PackageStoreWriter package_store_writer(bool elevated, const UpdateConfig& config);

// The bodies of the "updates" thread: one look, one download (into the package store of the
// test root, or of the installation the program runs from), and a download handed to the
// installation's updater, waited for as long as a download step may take.
LookResult update_look_step(const LookRequest& request, const UpdateNetwork& network);
DownloadResult update_download_step(const DownloadRequest& request, const UpdateNetwork& network,
                                    const PackageSignatureCheck& signed_ok);
DownloadResult update_download_by_updater(const DownloadRequest& request);
