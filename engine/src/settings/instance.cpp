#include "settings/instance.h"

#include <fmt/format.h>

#include <array>
#include <chrono>
#include <thread>

#include "base/option_value.h"
#include "base/path_spelling.h"
#include "base/program_version.h"
#include "base/text.h"
#include "base/unicode.h"
#include "base/wide.h"
#include "settings/versions.h"
#include "sys/clock.h"
#include "sys/env.h"
#include "sys/files.h"
#include "sys/held_data_folder.h"

namespace {

uint64_t fnv1a_64(std::string_view bytes) {
    uint64_t hash = 0xcbf29ce484222325ULL;
    for (unsigned char byte : bytes) {
        hash ^= byte;
        hash *= 0x100000001b3ULL;
    }
    return hash;
}

// Calls `line(key, value)` for each line holding "=", split at its first "=", in file order.
template <class F>
void for_each_key_value(std::string_view text, F&& line) {
    while (!text.empty()) {
        const size_t end = text.find('\n');
        std::string_view one = text.substr(0, end);
        text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
        if (one.ends_with('\r')) one.remove_suffix(1);
        const size_t equals = one.find('=');
        if (equals == std::string_view::npos) continue;
        line(one.substr(0, equals), one.substr(equals + 1));
    }
}

std::optional<CopyStamp> parse_take_over(std::string_view value) {
    value = trim_white_space(value);
    const size_t space = value.find(' ');
    if (space == std::string_view::npos) return std::nullopt;
    CopyStamp stamp{parse_version_text(value.substr(0, space)), 0};
    const std::optional<uint64_t> modified = parse_whole_number<uint64_t>(trim_white_space(value.substr(space + 1)));
    if (stamp.version.empty() || !modified) return std::nullopt;
    stamp.modified = *modified;
    return stamp;
}

}  // namespace

InstanceNames instance_object_names(std::string_view folder) {
    return instance_names_of_spelling(full_path(folder), own_path_style());
}

InstanceNames instance_names_of_spelling(std::string_view folder, PathStyle style) {
    std::string path = lexical_path(valid_utf8(folder), style);
    const char separator = style == PathStyle::Windows ? '\\' : '/';
    while (path.ends_with(separator)) path.pop_back();
    if (style == PathStyle::Windows) path = unicode_lower(path);
    return *instance_names_of_hash(fmt::format("{:016x}", fnv1a_64(path)));
}

std::optional<InstanceNames> instance_names_of_hash(std::string_view hash) {
    if (hash.size() != 16 || hash.find_first_not_of("0123456789abcdef") != std::string_view::npos) return std::nullopt;
    InstanceNames names;
    names.hash = hash;
    names.mutex = fmt::format("Local\\{}-{}", "Varnoke", hash);
    names.event = fmt::format("Local\\{}-{}-open", "Varnoke", hash);
    return names;
}

bool is_newer_copy(const CopyStamp& self, const CopyStamp& other) {
    const auto order = compare_versions(self.version, other.version);
    return order > 0 || (order == 0 && self.modified > other.modified);
}

std::string instance_record_text(const InstanceRecord& record) {
    std::string text = fmt::format("pid={}\nversion={}\nmodified={}\nexe={}\n", record.pid, record.stamp.version,
                                   record.stamp.modified, record.exe);
    if (!record.names.empty()) text += fmt::format("names={}\n", record.names);
    return text;
}

std::optional<InstanceRecord> parse_instance_record(std::string_view text) {
    std::optional<uint32_t> pid;
    InstanceRecord record;
    for_each_key_value(text, [&](std::string_view key, std::string_view value) {
        key = trim_white_space(key);
        value = trim_white_space(value);
        if (key == "pid") pid = parse_whole_number<uint32_t>(value);
        else if (key == "exe") record.exe = parse_request_text(value).value_or("");
        else if (key == "version") record.stamp.version = parse_version_text(value);
        else if (key == "modified") record.stamp.modified = parse_whole_number<uint64_t>(value).value_or(0);
        else if (key == "names" && instance_names_of_hash(value)) record.names = value;
    });
    if (!pid || record.stamp.version.empty()) return std::nullopt;
    record.pid = *pid;
    return record;
}

std::string open_request_text(const OpenRequest& request) {
    std::string text;
    if (request.page) text += fmt::format("page={}\n", *request.page);
    if (request.locked) text += fmt::format("locked={}\n", *request.locked);
    if (request.take_over)
        text += fmt::format("take-over={} {}\n", request.take_over->version, request.take_over->modified);
    if (request.quit) text += "quit=yes\n";
    if (request.from) text += fmt::format("from={}\n", *request.from);
    return text;
}

OpenRequest parse_open_request(std::string_view text) {
    OpenRequest request;
    for_each_key_value(text, [&](std::string_view key, std::string_view value) {
        if (key == "page") request.page = parse_page_name(value);
        else if (key == "locked") request.locked = parse_request_text(value);
        else if (key == "take-over") request.take_over = parse_take_over(value);
        else if (key == "quit") request.quit = value == "yes";
        else if (key == "from") request.from = parse_whole_number<uint32_t>(value);
    });
    return request;
}

OpenRequest open_request_from_args(const std::vector<std::string>& args) {
    OpenRequest request;
    if (const std::string* page = option_value(args, "--page")) request.page = parse_page_name(*page);
    if (const std::string* locked = option_value(args, "--locked")) request.locked = parse_request_text(*locked);
    return request;
}

std::optional<std::string> parse_page_name(std::string_view text) {
    static constexpr std::array<std::string_view, 14> names = {
        "log",     "rules",   "about",   "system",  "locked",   "report",   "monitor",
        "history", "traffic", "windows", "startup", "hardware", "settings", "processes"};
    std::string name = unicode_lower(trim_white_space(text));
    for (std::string_view known : names)
        if (name == known) return name;
    return std::nullopt;
}

std::optional<std::string> parse_request_text(std::string_view text) {
    text = trim_white_space(text);
    if (text.empty() || text.find_first_of(std::string_view("\0\r\n", 3)) != std::string_view::npos) return std::nullopt;
    if (char_count(text) > 32'768) return std::nullopt;
    return std::string(text);
}

std::optional<PageId> page_id_from_name(std::string_view name) {
    static constexpr std::array<std::pair<std::string_view, PageId>, 14> pages = {{
        {"monitor", PageId::Monitor},
        {"processes", PageId::Monitor},
        {"history", PageId::History},
        {"traffic", PageId::DiskAndNetwork},
        {"rules", PageId::Rules},
        {"log", PageId::ActionLog},
        {"windows", PageId::Windows},
        {"startup", PageId::Startup},
        {"system", PageId::SystemInfo},
        {"hardware", PageId::SystemInfo},
        {"locked", PageId::LockedFiles},
        {"report", PageId::Report},
        {"settings", PageId::Settings},
        {"about", PageId::About},
    }};
    for (const auto& [known, page] : pages)
        if (name == known) return page;
    return std::nullopt;
}

// ---- The hand-over between launches ----

namespace {

constexpr auto retry_pause = std::chrono::milliseconds(100);
constexpr double take_over_resend_pause = 1.0;  // seconds

std::string last_path_component(std::string_view path) {
    const size_t slash = path.find_last_of("\\/");
    return unicode_lower(slash == std::string_view::npos ? path : path.substr(slash + 1));
}

// Whether the record describes a copy that still runs.
bool record_is_live(const InstanceRecord& record) {
    const ProcessLife life = process_life(record.pid);
    if (life.kind == ProcessLife::Hidden) return true;
    if (life.kind == ProcessLife::Gone) return false;
    return !life.image_path || record.exe.empty() ||
           last_path_component(*life.image_path) == last_path_component(record.exe);
}

void send_request(const InstanceLaunch& launch) {
    if (!launch.started_at_sign_in) write_open_request(launch.folder, launch.request);
}

void show_message(const InstanceLaunch& launch) {
    if (!launch.started_at_sign_in && launch.show_older_copy_message) launch.show_older_copy_message();
}

void show_running_elsewhere(const InstanceLaunch& launch) {
    if (!launch.started_at_sign_in && launch.show_running_elsewhere_message) launch.show_running_elsewhere_message();
}

// Hands the request to the copy listening on this spelling's objects, without a record to say
// which: the request file goes only into a folder that is there (a folder that moved is not made
// again). The error code when no copy took the signal.
std::optional<uint32_t> signal_by_spelling(const InstanceLaunch& launch) {
    const std::string text = open_request_text(launch.request);
    if (!text.empty() && path_kind(launch.folder) == PathKind::Folder)
        (void)write_file_atomically(join_path(launch.folder, open_request_file_name), text);
    return signal_instance_event(launch.folder, instance_object_names(launch.folder).event);
}

}  // namespace

std::optional<std::string> read_text_file_capped(const std::string& folder, std::string_view name) {
    const Result<std::string> bytes = read_file_at_most(join_path(folder, name), instance_file_cap);
    if (!bytes) return std::nullopt;
    return valid_utf8(*bytes);
}

Result<void> write_file_atomic(const std::string& folder, std::string_view name, std::string_view text) {
    create_folders(folder);
    return write_file_atomically(join_path(folder, name), text);
}

namespace {

// The live record in instance.txt, looked for until patience seconds have passed.
std::optional<InstanceRecord> live_record(const std::string& folder, double patience) {
    const double deadline = monotonic_seconds() + patience;
    for (;;) {
        const std::optional<std::string> text = read_text_file_capped(folder, instance_file_name);
        const std::optional<InstanceRecord> record = text ? parse_instance_record(*text) : std::nullopt;
        if (record && record_is_live(*record)) return record;
        if (monotonic_seconds() >= deadline) return std::nullopt;
        std::this_thread::sleep_for(retry_pause);
    }
}

// What the data folder's lock found.
enum class FolderLock { Ours, HeldElsewhere, NotTaken };
struct FolderLockFound {
    FolderLock kind = FolderLock::Ours;
    std::string why;  // with NotTaken: the lock's own reason
};

// Takes the lock for the claim; a lock that cannot be taken for any reason but another holder
// (a read-only folder, a folder in its place) leaves the objects alone to keep the one copy.
FolderLockFound lock_data_folder(const std::string& folder, InstanceClaim& claim) {
    const std::string path = join_path(folder, instance_lock_file_name);
    Result<FileLock> lock = try_lock_file(path);
    if (lock) {
        claim.keep_folder_lock(std::move(*lock));
        return {};
    }
    if (held_by_another(lock.error())) return {FolderLock::HeldElsewhere, {}};
    return {FolderLock::NotTaken, lock_refusal_reason(path, lock.error())};
}

}  // namespace

RunningInstance find_running_instance(const std::string& folder, double patience) {
    const InstanceNames names = instance_object_names(folder);
    if (!instance_mutex_held(folder, names.mutex)) return {};
    const std::optional<InstanceRecord> record = live_record(folder, patience);
    if (!record) return {RunningInstance::NoRecord, std::nullopt};
    return {RunningInstance::Running, record};
}

std::optional<uint32_t> write_open_request(const std::string& folder, const OpenRequest& request) {
    const std::string text = open_request_text(request);
    if (!text.empty()) write_file_atomic(folder, open_request_file_name, text);
    const std::optional<std::string> record_text = read_text_file_capped(folder, instance_file_name);
    const std::optional<InstanceRecord> record = record_text ? parse_instance_record(*record_text) : std::nullopt;
    const std::optional<InstanceNames> listening = record ? instance_names_of_hash(record->names) : std::nullopt;
    return signal_instance_event(folder, listening ? listening->event : instance_object_names(folder).event);
}

bool early_instance_check(const InstanceLaunch& launch) {
    const RunningInstance running = find_running_instance(launch.folder);
    switch (running.kind) {
    case RunningInstance::NotRunning:
        return true;
    case RunningInstance::Running:
        if (is_newer_copy(launch.stamp, running.record->stamp)) return true;
        send_request(launch);
        return false;
    case RunningInstance::NoRecord:
        // A copy whose instance.txt could not be written, or whose folder moved away from this
        // name, still listens on the objects of the name it started with; only one that takes no
        // signal (a build from before instance.txt) is told about.
        if (!launch.started_at_sign_in && signal_by_spelling(launch)) show_message(launch);
        return false;
    }
    return false;
}

std::unique_ptr<InstanceClaim> claim_single_instance(const InstanceLaunch& launch) {
    double waiting = launch.asked_admin ? 10.0 : 0.0;
    bool took_over = false;
    OpenRequest take_over;
    take_over.take_over = launch.stamp;
    take_over.from = launch.self.pid;
    const auto ask_to_quit = [&] {
        const std::optional<uint32_t> failed = write_open_request(launch.folder, take_over);
        if (failed && *failed != instance_error_file_not_found) return false;
        waiting = 10.0;
        took_over = true;
        return true;
    };
    const RunningInstance running = find_running_instance(launch.folder);
    if (running.kind == RunningInstance::Running && is_newer_copy(launch.stamp, running.record->stamp) &&
        !ask_to_quit()) {
        show_message(launch);
        return nullptr;
    }
    const InstanceNames names = instance_object_names(launch.folder);
    double deadline = monotonic_seconds() + waiting;
    double next_take_over = monotonic_seconds() + take_over_resend_pause;
    // Set once the folder's lock turned out held by a copy of another spelling, with its record.
    bool locked_elsewhere = false;
    std::optional<InstanceRecord> elsewhere;
    for (;;) {
        ClaimResult claim = try_claim_instance(launch.folder, names.mutex, names.event);
        const FolderLockFound lock = claim.attempt == ClaimAttempt::Claimed
                                         ? lock_data_folder(launch.folder, *claim.claim)
                                         : FolderLockFound{};
        // Without the folder's lock only the record tells of a copy there by another spelling:
        // this copy does not start beside it, and says why.
        std::optional<InstanceRecord> there;
        if (lock.kind == FolderLock::NotTaken) there = live_record(launch.folder, 0);
        if (there && there->pid != launch.self.pid) {
            claim.claim.reset();
            if (!launch.started_at_sign_in) {
                (void)write_open_request(launch.folder, launch.request);
                if (launch.show_unshared_folder_message)
                    launch.show_unshared_folder_message(unshared_folder_message(lock.why));
            }
            return nullptr;
        }
        if (claim.attempt == ClaimAttempt::Claimed && lock.kind != FolderLock::HeldElsewhere) {
            // A request left by an ended copy goes now, before the record invites new ones; a
            // request sent after the record stays until the watcher reads it.
            remove_file(join_path(launch.folder, open_request_file_name));
            InstanceRecord self = launch.self;
            self.names = names.hash;
            write_file_atomic(launch.folder, instance_file_name, instance_record_text(self));
            return std::move(claim.claim);
        }
        if (claim.attempt == ClaimAttempt::Claimed && !locked_elsewhere) {
            // Another copy holds this folder: it is waited for only when this build takes over.
            claim.claim.reset();
            locked_elsewhere = true;
            elsewhere = live_record(launch.folder, 2.0);
            if (!elsewhere) break;
            if (!took_over && is_newer_copy(launch.stamp, elsewhere->stamp)) {
                if (!ask_to_quit()) break;
                deadline = monotonic_seconds() + waiting;
                next_take_over = monotonic_seconds() + take_over_resend_pause;
            }
        }
        // An event that could not be made is not waited for; a mutex held elsewhere is.
        if (claim.attempt == ClaimAttempt::EventFailed || monotonic_seconds() >= deadline) break;
        // One request file serves every launch: another launch's request can replace this one
        // before the running copy reads it. The take-over is sent again until it is answered.
        if (took_over && monotonic_seconds() >= next_take_over) {
            write_open_request(launch.folder, take_over);
            next_take_over = monotonic_seconds() + take_over_resend_pause;
        }
        std::this_thread::sleep_for(retry_pause);
    }
    if (took_over) show_message(launch);
    else if (!locked_elsewhere) send_request(launch);
    // The folder's holder keeps no record to reach it by (its instance.txt could not be written).
    else if (!elsewhere) show_running_elsewhere(launch);
    else if (!launch.started_at_sign_in && write_open_request(launch.folder, launch.request))
        show_running_elsewhere(launch);
    return nullptr;
}

OpenRequest request_to_take(OpenRequest request, const CopyStamp& self) {
    if (request.take_over && !is_newer_copy(*request.take_over, self)) request.take_over.reset();
    return request;
}

OpenRequest take_open_request(const std::string& folder, const CopyStamp& self) {
    // A request that reads is moved aside and read there: one another launch writes meanwhile makes
    // a new file, which its own signal takes, instead of being removed unread with this one. A name
    // that does not read (a link among them) is left to remove_file, which removes plain files only.
    const std::string path = join_path(folder, open_request_file_name);
    const std::string taken = join_path(folder, open_request_taken_name);
    std::optional<std::string> text;
    if (read_text_file_capped(folder, open_request_file_name) && rename_over(path, taken)) {
        text = read_text_file_capped(folder, open_request_taken_name);
        remove_file(taken);
    } else {
        remove_file(path);
    }
    const OpenRequest request = text ? parse_open_request(*text) : OpenRequest{};
    return request_to_take(request, self);
}

void run_instance_watcher(InstanceClaim& claim, const std::string& folder, const CopyStamp& self,
                          const std::function<void(OpenRequest)>& post) {
    while (claim.wait_for_signal()) post(take_open_request(folder, self));
}

void remove_instance_file_if_own(const std::string& folder, uint32_t pid) {
    const std::optional<std::string> text = read_text_file_capped(folder, instance_file_name);
    const std::optional<InstanceRecord> record = text ? parse_instance_record(*text) : std::nullopt;
    if (record && record->pid == pid) remove_file(join_path(folder, instance_file_name));
}

std::string unshared_folder_message(std::string_view why) {
    return fmt::format("Varnoke is already running with this data folder, and a second copy cannot start beside it: "
                       "{}. Use the copy that runs, from its icon in the notification area.",
                       why);
}

CopyStamp running_copy_stamp() {
    CopyStamp stamp{std::string(program_version()), 0};
    const std::string path = own_program_path();
    if (!path.empty())
        if (const Result<FileStamp> facts = file_stamp(path)) stamp.modified = facts->modified;
    return stamp;
}
