// The hand-over between two processes of one data folder, with the real named objects (the
// Unix stand-ins natively, the Windows mutex and event under Wine).
#include <gtest/gtest.h>

#include <filesystem>
#include <thread>
#ifndef _WIN32
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>
#endif

#include "child_process.h"
#include "scratch_folder.h"
#include "settings/instance.h"
#include "sys/held_data_folder.h"
#include "sys/clock.h"
#include "sys/env.h"
#include "sys/files.h"
#include "utf8_paths.h"
#include "wait_until.h"

namespace {

std::optional<InstanceRecord> record_in(const std::string& folder) {
    return parse_instance_record(read_bytes(join_path(folder, "instance.txt")));
}
std::optional<InstanceRecord> record_in(const ScratchFolder& folder) { return record_in(folder.path()); }

// A running copy of build 1.0.0 with program-file time 100, once it has written instance.txt.
class RunningCopy {
public:
    explicit RunningCopy(const ScratchFolder& folder, const char* version = "1.0.0", const char* modified = "100")
        : RunningCopy(folder.path(), version, modified) {}
    explicit RunningCopy(const std::string& folder, const char* version = "1.0.0", const char* modified = "100")
        : process_(helper_program(INSTANCE_CHILD), {helper_program(INSTANCE_CHILD), folder, version, modified}) {
        EXPECT_NE(process_.pid(), 0u);
        EXPECT_TRUE(wait_until(
            [&] {
                const std::optional<InstanceRecord> record = record_in(folder);
                return record && record->stamp.version == version;
            }));
    }
    void wait() { process_.wait(); }

private:
    RunningChild process_;  // killed when the test ends early
};

InstanceLaunch launch_of(const std::string& folder, CopyStamp stamp, OpenRequest request = {}) {
    InstanceLaunch launch;
    launch.folder = folder;
    launch.stamp = stamp;
    launch.self = {own_process_id(), stamp, own_program_path()};
    launch.request = std::move(request);
    return launch;
}
InstanceLaunch launch_of(const ScratchFolder& folder, CopyStamp stamp, OpenRequest request = {}) {
    return launch_of(folder.path(), stamp, std::move(request));
}

}  // namespace

TEST(SingleInstance, SecondLaunchHandsItsRequestOver) {
    ScratchFolder folder;
    EXPECT_EQ(find_running_instance(folder.path()).kind, RunningInstance::NotRunning);
    RunningCopy copy(folder);
    const RunningInstance running = find_running_instance(folder.path());
    ASSERT_EQ(running.kind, RunningInstance::Running);
    EXPECT_EQ(running.record->stamp, (CopyStamp{"1.0.0", 100}));
    EXPECT_NE(running.record->pid, own_process_id());

    // The same build, started plain and then with a page: both launches end and hand over.
    EXPECT_FALSE(early_instance_check(launch_of(folder, {"1.0.0", 100})));
    EXPECT_TRUE(wait_until([&] { return read_bytes(folder.file("requests.txt")).size() > 0; }));
    EXPECT_FALSE(early_instance_check(
        launch_of(folder, {"1.0.0", 100}, open_request_from_args({"--page", "rules", "--locked", "C:\\a.txt"}))));
    EXPECT_TRUE(wait_until(
        [&] {
            return read_bytes(folder.file("requests.txt")) ==
                   "page= locked= take-over=0\npage=rules locked=C:\\a.txt take-over=0\n";
        }))
        << read_bytes(folder.file("requests.txt"));
    EXPECT_FALSE(exists(folder.file("open-request.txt")));

    // An older build neither takes over nor gets the objects; its request still arrives.
    EXPECT_EQ(claim_single_instance(launch_of(folder, {"0.9.0", 500})), nullptr);
    EXPECT_TRUE(wait_until([&] { return read_bytes(folder.file("requests.txt")).ends_with("take-over=0\n"); }));
    EXPECT_EQ(record_in(folder)->stamp.version, "1.0.0");
}

TEST(SingleInstance, NewerBuildTakesOver) {
    ScratchFolder folder;
    RunningCopy copy(folder);
    // The same version with a newer program file.
    const double started = monotonic_seconds();
    std::unique_ptr<InstanceClaim> claim = claim_single_instance(launch_of(folder, {"1.0.0", 101}));
    ASSERT_NE(claim, nullptr);
    EXPECT_LT(monotonic_seconds() - started, 10.0);
    copy.wait();
    const std::optional<InstanceRecord> record = record_in(folder);
    ASSERT_TRUE(record.has_value());
    EXPECT_EQ(record->pid, own_process_id());
    EXPECT_EQ(record->stamp, (CopyStamp{"1.0.0", 101}));
    EXPECT_EQ(read_bytes(folder.file("requests.txt")), "page= locked= take-over=1\nended\n");

    // And now this process is the copy a later launch finds.
    const RunningInstance running = find_running_instance(folder.path());
    ASSERT_EQ(running.kind, RunningInstance::Running);
    EXPECT_EQ(running.record->pid, own_process_id());
    remove_instance_file_if_own(folder.path(), own_process_id() + 1);
    EXPECT_TRUE(exists(folder.file("instance.txt")));
    remove_instance_file_if_own(folder.path(), own_process_id());
    EXPECT_FALSE(exists(folder.file("instance.txt")));
}

// Another launch's request can replace the take-over before the running copy reads it: the
// newer build asks again until the folder is free.
TEST(SingleInstance, ATakeOverThatWasLostIsSentAgain) {
    ScratchFolder folder;
    const InstanceNames names = instance_object_names(folder.path());
    ClaimResult held = try_claim_instance(folder.path(), names.mutex, names.event);
    ASSERT_EQ(held.attempt, ClaimAttempt::Claimed);
    const InstanceRecord older{own_process_id(), {"1.0.0", 100}, own_program_path()};
    ASSERT_TRUE(write_file_atomic(folder.path(), instance_file_name, instance_record_text(older)));

    std::unique_ptr<InstanceClaim> claim;
    std::thread newer([&] { claim = claim_single_instance(launch_of(folder, {"1.0.0", 101})); });
    const std::string request = folder.file("open-request.txt");
    EXPECT_TRUE(wait_until([&] { return exists(request); }));
    // Lost: replaced by a plain launch's empty request and taken by the running copy.
    EXPECT_TRUE(remove_file(request));
    EXPECT_TRUE(wait_until([&] { return exists(request); }));
    EXPECT_EQ(parse_open_request(read_bytes(request)).take_over, (CopyStamp{"1.0.0", 101}));
    held.claim.reset();
    newer.join();
    EXPECT_NE(claim, nullptr);
}

TEST(SingleInstance, RecordOfAnEndedCopyIsStale) {
    ScratchFolder folder;
    {
        // A copy that is killed: Windows (and the kernel) let its objects go, its file stays.
        RunningChild copy(helper_program(INSTANCE_CHILD), {helper_program(INSTANCE_CHILD), folder.path(), "1.0.0", "1"});
        ASSERT_TRUE(wait_until([&] { return record_in(folder).has_value(); }));
    }
    ASSERT_TRUE(record_in(folder).has_value());
    // At once, not after the patience it is given.
    const double started = monotonic_seconds();
    EXPECT_EQ(find_running_instance(folder.path(), 120).kind, RunningInstance::NotRunning);
    EXPECT_LT(monotonic_seconds() - started, 60.0);
    EXPECT_TRUE(early_instance_check(launch_of(folder, {"1.0.0", 1})));
    // A request to the ended copy that it never read.
    write_bytes(folder.file("open-request.txt"), "page=rules\n");
    // The claim goes through, the new record replaces the stale one and the old request goes.
    ASSERT_NE(claim_single_instance(launch_of(folder, {"1.0.0", 1})), nullptr);
    EXPECT_EQ(record_in(folder)->pid, own_process_id());
    EXPECT_FALSE(exists(folder.file("open-request.txt")));
}

TEST(SingleInstance, StaleRecordWithTheObjectsHeldIsNoRecord) {
    ScratchFolder folder;
    // A copy holds the objects but keeps no live record: its instance.txt could not be written,
    // or the record's pid now belongs to another program. It is signalled on this spelling's
    // event; only a copy that does not take the signal (a build from before the protocol) gets
    // the older-copy message.
    const InstanceNames names = instance_object_names(folder.path());
    ClaimResult held = try_claim_instance(folder.path(), names.mutex, names.event);
    ASSERT_EQ(held.attempt, ClaimAttempt::Claimed);
    write_bytes(folder.file("instance.txt"),
                instance_record_text({own_process_id(), {"1.0.0", 1}, "C:\\Other\\not-varnoke.exe"}));

    int messages = 0;
    InstanceLaunch launch = launch_of(folder, {"1.0.0", 1});
    launch.show_older_copy_message = [&] { ++messages; };
    const double started = monotonic_seconds();
    EXPECT_FALSE(early_instance_check(launch));
    EXPECT_GE(monotonic_seconds() - started, 2.0);
    EXPECT_EQ(messages, 0);
    if (messages == 0) {
        EXPECT_TRUE(held.claim->wait_for_signal());
    }

    launch.started_at_sign_in = true;
    EXPECT_FALSE(early_instance_check(launch));
    EXPECT_EQ(messages, 0);
    // And the claim itself does not wait for objects another copy holds.
    EXPECT_EQ(try_claim_instance(folder.path(), names.mutex, names.event).attempt, ClaimAttempt::Taken);
}

// A running copy whose instance.txt could not be written (a full disk), and one whose folder
// moved away from the name it started with, still come forward for a later launch of that name.
TEST(SingleInstance, ACopyWithoutARecordIsReachedThroughItsSpelling) {
    ScratchFolder scratch;
    const std::string folder = scratch.file("Varnoke");
    ASSERT_TRUE(create_folders(folder));
    RunningCopy copy(folder);
    ASSERT_TRUE(remove_file(join_path(folder, "instance.txt")));
    int messages = 0;
    InstanceLaunch launch = launch_of(folder, {"1.0.0", 100}, open_request_from_args({"--page", "rules"}));
    launch.show_older_copy_message = launch.show_running_elsewhere_message = [&] { ++messages; };
    EXPECT_FALSE(early_instance_check(launch));
    const std::string requests = join_path(folder, "requests.txt");
    EXPECT_TRUE(wait_until([&] { return read_bytes(requests) == "page=rules locked= take-over=0\n"; }))
        << read_bytes(requests);
    EXPECT_EQ(messages, 0);

#ifndef _WIN32
    // Moved (Linux lets a held folder be renamed): an empty folder has the old name now.
    std::error_code error;
    std::filesystem::rename(fs_path(folder), fs_path(scratch.file("moved")), error);
    ASSERT_FALSE(error);
    ASSERT_TRUE(create_folders(folder));
    launch.request = {};
    EXPECT_FALSE(early_instance_check(launch));
    EXPECT_TRUE(wait_until([&] { return read_bytes(requests) == "page= locked= take-over=0\n"; }))
        << read_bytes(requests);
    EXPECT_EQ(messages, 0);
#endif
}

TEST(SingleInstance, WatcherCoalescesSignalsAndStops) {
    ScratchFolder folder;
    const InstanceNames names = instance_object_names(folder.path());
    ClaimResult held = try_claim_instance(folder.path(), names.mutex, names.event);
    ASSERT_EQ(held.attempt, ClaimAttempt::Claimed);
    EXPECT_EQ(signal_instance_event(folder.path(), names.event), std::nullopt);
    EXPECT_EQ(signal_instance_event(folder.path(), names.event), std::nullopt);
    EXPECT_TRUE(held.claim->wait_for_signal());
    std::vector<OpenRequest> seen;
    std::thread watcher([&] {
        run_instance_watcher(*held.claim, folder.path(), {"1.0.0", 5}, [&](OpenRequest r) { seen.push_back(r); });
    });
    // A take-over from an older or the same build is dropped; the rest of the request stays.
    write_open_request(folder.path(), {"log", std::nullopt, CopyStamp{"1.0.0", 5}});
    ASSERT_TRUE(wait_until([&] { return !exists(folder.file("open-request.txt")); }));
    held.claim->stop_waiting();
    watcher.join();
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0], (OpenRequest{"log", std::nullopt, std::nullopt}));

    // With the objects closed, a signal finds no copy.
    held.claim.reset();
    EXPECT_EQ(signal_instance_event(folder.path(), names.event), instance_error_file_not_found);
}

#ifndef _WIN32
// The folder's own lock keeps one copy, not its spelling: a launch through a linked parent
// folder hands its request to the copy running there, and a newer build takes over from it.
TEST(SingleInstance, OneCopyPerFolderThroughALinkedParent) {
    ScratchFolder scratch;
    const std::string direct = join_path(scratch.file("x"), "Data");
    const std::string linked = join_path(scratch.file("y"), "Data");
    ASSERT_TRUE(create_folders(direct));
    std::filesystem::create_directory_symlink(fs_path(scratch.file("x")), fs_path(scratch.file("y")));
    ASSERT_NE(instance_object_names(linked).mutex, instance_object_names(direct).mutex);
    RunningCopy copy(direct);
    const std::string requests = join_path(direct, "requests.txt");

    int messages = 0;
    InstanceLaunch same = launch_of(linked, {"1.0.0", 100}, open_request_from_args({"--page", "rules"}));
    same.show_older_copy_message = same.show_running_elsewhere_message = [&] { ++messages; };
    EXPECT_EQ(claim_single_instance(same), nullptr);
    EXPECT_TRUE(wait_until([&] { return read_bytes(requests) == "page=rules locked= take-over=0\n"; }))
        << read_bytes(requests);
    EXPECT_EQ(messages, 0);

    std::unique_ptr<InstanceClaim> claim = claim_single_instance(launch_of(linked, {"1.0.0", 101}));
    ASSERT_NE(claim, nullptr);
    copy.wait();
    EXPECT_EQ(read_bytes(requests), "page=rules locked= take-over=0\npage= locked= take-over=1\nended\n");
    EXPECT_EQ(record_in(direct)->pid, own_process_id());
}

// A folder in the place of the data folder's lock: the first copy runs; a second, reaching the
// folder by another name, finds the first's record, hands its request over and does not start,
// saying why once.
TEST(SingleInstance, ALockThatIsNotAFileKeepsASecondCopyOut) {
    ScratchFolder scratch;
    const std::string direct = join_path(scratch.file("x"), "Data");
    const std::string linked = join_path(scratch.file("y"), "Data");
    ASSERT_TRUE(create_folders(join_path(direct, "instance.lock")));
    std::filesystem::create_directory_symlink(fs_path(scratch.file("x")), fs_path(scratch.file("y")));
    RunningCopy copy(direct);

    std::vector<std::string> said;
    int messages = 0;
    InstanceLaunch second = launch_of(linked, {"1.0.0", 100}, open_request_from_args({"--page", "rules"}));
    second.show_older_copy_message = second.show_running_elsewhere_message = [&] { ++messages; };
    second.show_unshared_folder_message = [&](const std::string& text) { said.push_back(text); };
    EXPECT_EQ(claim_single_instance(second), nullptr);
    ASSERT_EQ(said.size(), 1u);
    EXPECT_EQ(said[0], unshared_folder_message("its lock file " + join_path(linked, "instance.lock") +
                                               " is a folder, not a file"));
    EXPECT_EQ(messages, 0);
    const std::string requests = join_path(direct, "requests.txt");
    EXPECT_TRUE(wait_until([&] { return read_bytes(requests) == "page=rules locked= take-over=0\n"; }))
        << read_bytes(requests);
}

// Linux names keep their letter case: two folders that differ in it are two copies' folders.
TEST(SingleInstance, FoldersDifferingInCaseAreTwoCopies) {
    ScratchFolder scratch;
    ASSERT_TRUE(create_folders(scratch.file("A")));
    ASSERT_TRUE(create_folders(scratch.file("a")));
    std::unique_ptr<InstanceClaim> upper = claim_single_instance(launch_of(scratch.file("A"), {"1.0.0", 1}));
    ASSERT_NE(upper, nullptr);
    int messages = 0;
    InstanceLaunch lower = launch_of(scratch.file("a"), {"1.0.0", 1});
    lower.show_older_copy_message = [&] { ++messages; };
    EXPECT_TRUE(early_instance_check(lower));
    EXPECT_NE(claim_single_instance(lower), nullptr);
    EXPECT_EQ(messages, 0);
}

// The Linux stand-in's lock files do not pile up in the runtime folder: a copy removes its own
// at exit, and those (with their sockets) of copies that are gone when it claims. A lock file a
// copy holds stays.
TEST(SingleInstance, LockFilesOfCopiesThatAreGoneAreRemoved) {
    ScratchFolder runtime;
    std::filesystem::permissions(fs_path(runtime.path()), std::filesystem::perms::owner_all);
    ScratchFolder folder;
    const std::optional<std::string> before = env_var("XDG_RUNTIME_DIR");
    ::setenv("XDG_RUNTIME_DIR", runtime.path().c_str(), 1);
    write_bytes(runtime.file("Varnoke-123.lock"), "");
    write_bytes(runtime.file("Varnoke-123-open.sock"), "");
    write_bytes(runtime.file("Varnoke-456.lock"), "");
    write_bytes(runtime.file("Other-789.lock"), "");
    const int held = ::open(runtime.file("Varnoke-456.lock").c_str(), O_RDWR | O_CLOEXEC);
    ASSERT_GE(held, 0);
    ASSERT_EQ(::flock(held, LOCK_EX | LOCK_NB), 0);

    const InstanceNames names = instance_object_names(folder.path());
    ClaimResult claim = try_claim_instance(folder.path(), names.mutex, names.event);
    ASSERT_EQ(claim.attempt, ClaimAttempt::Claimed);
    EXPECT_FALSE(exists(runtime.file("Varnoke-123.lock")));
    EXPECT_FALSE(exists(runtime.file("Varnoke-123-open.sock")));
    EXPECT_TRUE(exists(runtime.file("Varnoke-456.lock")));
    EXPECT_TRUE(exists(runtime.file("Other-789.lock")));
    std::vector<std::string> own;
    for (const auto& entry : std::filesystem::directory_iterator(fs_path(runtime.path())))
        if (entry.path().filename().string().starts_with("Varnoke-") &&
            entry.path().filename().string() != "Varnoke-456.lock")
            own.push_back(entry.path().filename().string());
    EXPECT_EQ(own.size(), 2u);  // the claim's lock file and socket

    // Released, the copy leaves nothing, and the next claim of the folder goes through.
    claim.claim.reset();
    for (const std::string& name : own) EXPECT_FALSE(exists(runtime.file(name))) << name;
    EXPECT_EQ(try_claim_instance(folder.path(), names.mutex, names.event).attempt, ClaimAttempt::Claimed);
    ::close(held);
    if (before) ::setenv("XDG_RUNTIME_DIR", before->c_str(), 1);
    else ::unsetenv("XDG_RUNTIME_DIR");
}

// Without a runtime folder of the user's own (under sudo, say), the objects lie where only the
// user makes names: a lock file another user made at the name the temporary folder used to hold,
// and holds, keeps no copy out; nor does another user's folder at the name of the user's own, nor
// a runtime folder of theirs.
TEST(SingleInstance, AnotherUsersLockFileKeepsNoCopyOut) {
    const bool root = geteuid() == 0;
    ScratchFolder temp;
    std::filesystem::permissions(fs_path(temp.path()), std::filesystem::perms::all | std::filesystem::perms::sticky_bit);
    ScratchFolder theirs;
    std::filesystem::permissions(fs_path(theirs.path()), std::filesystem::perms::all);
    if (root) {
        ASSERT_EQ(::chown(theirs.path().c_str(), 65534, 65534), 0);
    }
    const EnvOverride tmp("TMPDIR", temp.path().c_str()), runtime("XDG_RUNTIME_DIR", theirs.path().c_str());
    // Deep enough that a socket in it is named only through a descriptor of its folder.
    const ScratchFolder scratch;
    const std::string folder = join_path(scratch.path(), std::string(80, 'd'));
    ASSERT_TRUE(create_folders(folder));
    const InstanceNames names = instance_object_names(folder);
    const std::string old_name = join_path(temp.path(), "Varnoke-" + names.hash + ".lock");
    write_bytes(old_name, "");
    if (root) {
        ASSERT_EQ(::chown(old_name.c_str(), 65534, 65534), 0);
    }
    const int held = ::open(old_name.c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(held, 0);
    ASSERT_EQ(::flock(held, LOCK_EX | LOCK_NB), 0);

    std::unique_ptr<InstanceClaim> claim = claim_single_instance(launch_of(folder, {"1.0.0", 1}));
    ASSERT_NE(claim, nullptr);
    const std::string own = join_path(temp.path(), "Varnoke-run-" + std::to_string(geteuid()));
    EXPECT_EQ(std::filesystem::status(fs_path(own)).permissions() & std::filesystem::perms::all,
              std::filesystem::perms::owner_all);
    EXPECT_TRUE(exists(join_path(own, "Varnoke-" + names.hash + ".lock")));
    EXPECT_EQ(find_running_instance(folder).kind, RunningInstance::Running);
    claim.reset();
    ::close(held);
    if (!root) return;

    // Another user took the name of the user's own folder: the data folder holds the objects.
    ASSERT_TRUE(std::filesystem::remove_all(fs_path(own)));
    ASSERT_EQ(::mkdir(own.c_str(), 0777), 0);
    ASSERT_EQ(::chown(own.c_str(), 65534, 65534), 0);
    const std::string planted = join_path(own, "Varnoke-" + names.hash + ".lock");
    write_bytes(planted, "");
    ASSERT_EQ(::chown(planted.c_str(), 65534, 65534), 0);
    const int planted_held = ::open(planted.c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(planted_held, 0);
    ASSERT_EQ(::flock(planted_held, LOCK_EX | LOCK_NB), 0);
    EXPECT_EQ(find_running_instance(folder).kind, RunningInstance::NotRunning);
    claim = claim_single_instance(launch_of(folder, {"1.0.0", 1}));
    ASSERT_NE(claim, nullptr);
    EXPECT_TRUE(exists(join_path(folder, "Varnoke-" + names.hash + ".lock")));
    // A later launch reaches it through the socket there.
    const std::optional<uint32_t> signalled = signal_instance_event(folder, names.event);
    EXPECT_EQ(signalled, std::nullopt);
    if (!signalled) {
        EXPECT_TRUE(claim->wait_for_signal());
    }
    EXPECT_EQ(find_running_instance(folder).kind, RunningInstance::Running);
    ::close(planted_held);
}
#endif
