#pragma once
// One running copy per data folder: the names of its two kernel objects, the file it describes
// itself in (instance.txt), the request file a later launch hands over (open-request.txt), and
// the rule by which a newer build takes over. Plain text in, plain records out; the objects
// themselves live in sys/instance.h.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/path_spelling.h"
#include "base/result.h"
#include "base/ui_rows.h"
#include "sys/elevation.h"
#include "sys/instance.h"

inline constexpr std::string_view instance_file_name = "instance.txt";
inline constexpr std::string_view open_request_file_name = "open-request.txt";
// Where the running copy moves a request to read it.
inline constexpr std::string_view open_request_taken_name = "open-request.taken";
// The lock file inside the held data folder that the running copy holds for its whole run: the
// folder's one copy, whatever spelling, link, mount or sign-in reached it.
inline constexpr std::string_view instance_lock_file_name = "instance.lock";
// Both files are read only up to this size; a larger file counts as unreadable.
inline constexpr size_t instance_file_cap = 200'000;

// The mutex and event names of a data folder: one folder, one copy, however it is spelled.
struct InstanceNames {
    std::string mutex;  // "Local\Varnoke-" and 16 hexadecimal digits
    std::string event;  // the mutex name and "-open"
    std::string hash;   // the 16 digits
};
// The names of the folder's full_path (sys/env.h), so that a relative path, short names and
// what instance_names_of_spelling sets aside name one copy too.
InstanceNames instance_object_names(std::string_view folder);
// The names of a path's text, the same for every spelling that differs only in doubled or
// trailing separators, "." or ".." (lexical_path in style); in Windows' style also in letter case
// and "/" against "\". Linux names keep their case: "~/A" and "~/a" are two folders.
InstanceNames instance_names_of_spelling(std::string_view folder, PathStyle style = PathStyle::Windows);
// The names whose 16 hexadecimal digits are hash; none for any other text.
std::optional<InstanceNames> instance_names_of_hash(std::string_view hash);

// What a running copy says about its build.
struct CopyStamp {
    std::string version;
    uint64_t modified = 0;  // the program file's last-write time (file time), 0 when unknown
    bool operator==(const CopyStamp&) const = default;
};

// Whether `self` is a newer build than `other`: a higher version, or the same version with a
// later program file.
bool is_newer_copy(const CopyStamp& self, const CopyStamp& other);

// instance.txt.
struct InstanceRecord {
    uint32_t pid = 0;
    CopyStamp stamp;
    std::string exe;  // the program's full path; empty when unknown
    std::string names = {};  // the hash of the objects it listens on (InstanceNames); empty when unknown
    bool operator==(const InstanceRecord&) const = default;
};
std::string instance_record_text(const InstanceRecord& record);
// None unless the text names a pid and a valid version.
std::optional<InstanceRecord> parse_instance_record(std::string_view text);

// open-request.txt: what a later launch asks the running copy for.
struct OpenRequest {
    std::optional<std::string> page;       // a page name as parse_page_name gives it
    std::optional<std::string> locked;     // a path for the Locked files page
    std::optional<CopyStamp> take_over;    // a newer build asks this copy to quit
    bool quit = false;                     // the uninstaller or the setup asks this copy to quit
    std::optional<uint32_t> from = std::nullopt;  // the process that asks to quit or take over
    bool operator==(const OpenRequest&) const = default;
};
// The lines of the present items, in the order page, locked, take-over, quit, from; empty when
// none is.
std::string open_request_text(const OpenRequest& request);
OpenRequest parse_open_request(std::string_view text);

// The request of a later launch's arguments: --page and --locked, never a take-over.
OpenRequest open_request_from_args(const std::vector<std::string>& args);

// A page name, trimmed and lower-cased, when it is one of the names a request may carry.
std::optional<std::string> parse_page_name(std::string_view text);
// A text trimmed, when it is 1 to 32,768 characters without NUL, CR or LF.
std::optional<std::string> parse_request_text(std::string_view text);
// The page a (lower-case) name opens.
std::optional<PageId> page_id_from_name(std::string_view name);

// ---- The hand-over between launches ----

// A file of the data folder, when it exists, is readable and holds at most 200,000 bytes;
// invalid UTF-8 is replaced.
std::optional<std::string> read_text_file_capped(const std::string& folder, std::string_view name);

// Writes a file of the data folder whole (through a ".tmp" sibling and a rename), making the
// folder first when it is missing.
Result<void> write_file_atomic(const std::string& folder, std::string_view name, std::string_view text);

// What a launch finds of a running copy of its data folder.
struct RunningInstance {
    enum Kind { NotRunning, Running, NoRecord } kind = NotRunning;
    std::optional<InstanceRecord> record;  // with Running
};
// NotRunning when no copy holds the mutex; Running with the record of a live copy; NoRecord
// when the mutex is held but no live record turned up within `patience` seconds.
RunningInstance find_running_instance(const std::string& folder, double patience = 2.0);

// Writes the request (when it says anything) and signals the running copy, on the event its
// instance.txt names (else this spelling's). The Windows error code when the event could not be
// opened or set.
std::optional<uint32_t> write_open_request(const std::string& folder, const OpenRequest& request);

// A launch on the window road, as the single-instance checks see it.
struct InstanceLaunch {
    std::string folder;
    CopyStamp stamp;                 // this build
    InstanceRecord self;             // what instance.txt will say once this copy runs
    bool started_at_sign_in = false;  // no messages, no requests
    bool asked_admin = false;         // up to 10 s of waiting for the objects
    OpenRequest request;              // what this launch was asked for
    std::function<void()> show_older_copy_message;
    // A copy holds the data folder's lock but its request could not be handed over (it listens
    // in another sign-in, say).
    std::function<void()> show_running_elsewhere_message;
    // The folder's lock could not be taken (a folder in its place) while its record names
    // another running copy: the text of unshared_folder_message.
    std::function<void(const std::string& text)> show_unshared_folder_message;
};

// The early check: false when the launch ends here because a same-or-newer copy runs (the
// request has been handed over), or a copy that keeps no record holds this spelling's objects
// (the request is handed over through them; the message is shown when no copy takes it).
bool early_instance_check(const InstanceLaunch& launch);

// The second check and the claim: a newer build asks a running older copy to quit and waits for
// it up to 10 s, asking again each second. The claim is the objects and the data folder's lock
// (instance.lock, through the held data folder when one is held): a copy that reached the
// folder by another spelling holds the lock, and is then handed the request as a copy of this
// spelling is. A lock that cannot be taken (a folder in its place) while instance.txt names
// another live copy ends the launch too: its request handed over, and why said. With the claim,
// instance.txt has been written; none means the launch ends here (its request handed over, or
// the message shown).
std::unique_ptr<InstanceClaim> claim_single_instance(const InstanceLaunch& launch);

// What a running copy takes of a request: a take-over only from a newer build than `self`.
OpenRequest request_to_take(OpenRequest request, const CopyStamp& self);

// The running copy's side: reads and deletes open-request.txt and takes what request_to_take
// keeps of it. A missing or unreadable file gives an empty request.
OpenRequest take_open_request(const std::string& folder, const CopyStamp& self);

// The "instance" thread's body: for each signal, takes the request and hands it to `post`.
// Returns once the claim's wait ends (stop_waiting, or a failed wait).
void run_instance_watcher(InstanceClaim& claim, const std::string& folder, const CopyStamp& self,
                          const std::function<void(OpenRequest)>& post);

// Deletes instance.txt when it still names `pid`; anything else leaves it alone.
void remove_instance_file_if_own(const std::string& folder, uint32_t pid);

// The user-facing text of the older-copy message.
inline constexpr std::string_view older_copy_message =
    "An older Varnoke is already running. Quit it from its icon in the notification area (right-click, Quit), "
    "then open Varnoke again.";
// The text when a copy holds the data folder but could not be reached.
inline constexpr std::string_view running_elsewhere_message =
    "Varnoke is already running with this data folder, under another sign-in on this PC or through another name for "
    "the folder. Quit it from its icon in the notification area (right-click, Quit), then open Varnoke again.";

// The text when the data folder's lock cannot be taken (why: lock_refusal_reason) and a copy runs
// on the folder.
std::string unshared_folder_message(std::string_view why);

// This build's stamp: its version and its program file's last-write time.
CopyStamp running_copy_stamp();
