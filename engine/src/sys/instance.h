#pragma once
// The two named objects that keep one running copy per data folder, and the process checks
// around them. Windows: a named mutex and an auto-reset named event in the session's local
// namespace. Elsewhere: an exclusive flock on a lock file and a Unix-domain socket beside it,
// both named by the folder's hash, in a folder where only this user makes names: $XDG_RUNTIME_DIR
// when it is such a folder of the user's own, else "Varnoke-run-<user id>" made private in the
// temporary folder, else (another user took that name) the data folder itself.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "sys/files.h"

// Windows error codes the hand-over tells apart.
inline constexpr uint32_t instance_error_file_not_found = 2;
inline constexpr uint32_t instance_error_access_denied = 5;

// The objects of a claimed single instance: while this lives, no other copy can claim the
// same names. Closing releases the data folder's lock (keep_folder_lock) first, then the event,
// then the mutex.
class InstanceClaim {
public:
    struct Native;
    explicit InstanceClaim(std::unique_ptr<Native> native);
    InstanceClaim(InstanceClaim&&) noexcept;
    InstanceClaim& operator=(InstanceClaim&&) noexcept;
    ~InstanceClaim();

    // Waits until another launch signals the event (true) or stop_waiting is called or the wait
    // fails (false). Signals that arrive before a wait coalesce into one.
    bool wait_for_signal();
    // Ends a wait_for_signal on another thread, now or at its next call. Safe from any thread.
    void stop_waiting();

    // Holds the data folder's lock file as long as the objects.
    void keep_folder_lock(FileLock lock) { folder_lock_ = std::move(lock); }

private:
    std::unique_ptr<Native> native_;
    FileLock folder_lock_;  // after native_: released before the objects close
};

// What an attempt to claim found: both objects made; the mutex held elsewhere or not made;
// the event not made (the mutex is then given back).
enum class ClaimAttempt { Claimed, Taken, EventFailed };

// One attempt to create both objects; never waits.
struct ClaimResult {
    ClaimAttempt attempt = ClaimAttempt::Taken;
    std::unique_ptr<InstanceClaim> claim;  // set when Claimed
    uint32_t error = 0;
};
// data_folder is the folder the names are of (Linux keeps the objects there when nowhere else
// is the user's own).
ClaimResult try_claim_instance(std::string_view data_folder, std::string_view mutex_name, std::string_view event_name);

// Whether a copy holds the mutex now (including one whose rights keep it from being opened).
// Any error other than a refusal counts as not held; on Linux, so does a lock file of another user.
bool instance_mutex_held(std::string_view data_folder, std::string_view mutex_name);

// Signals the running copy's event; lets that copy bring its window to the front. Gives the
// Windows error code when the event could not be opened or set (file-not-found: no copy listens).
std::optional<uint32_t> signal_instance_event(std::string_view data_folder, std::string_view event_name);

// A process, seen from outside.
struct ProcessLife {
    enum Kind { Gone, Running, Hidden } kind = Gone;  // Hidden: it exists but refuses inspection
    std::optional<std::string> image_path;            // when Running and readable
};
ProcessLife process_life(uint32_t pid);

// This program's own path; empty when it cannot be found.
std::string own_program_path();

// This process's id.
uint32_t own_process_id();

// A message for the user when there is no window: a message box on Windows, standard error
// elsewhere. Waits for the user where a box is shown.
void show_information_message(std::string_view text);
// The same for a failure: the box carries the error icon.
void show_error_message(std::string_view text);
