// The Linux program started offscreen with its own data folder: one copy per folder, later
// launches hand over and end, and a newer build takes over.
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <gtest/gtest.h>

#include <bit>

#ifndef _WIN32
#include <signal.h>
#include <unistd.h>
#endif

#include "../../../engine/tests/scratch_folder.h"
#include "actions/log_lines.h"
#include "actions/rule_engine.h"
#include "child_process.h"
#include "wait_until.h"
#include "hardware/driver_library.h"
#include "hardware/part_sections.h"
#include "settings/instance.h"
#include "sys/files.h"
#include "sys/held_data_folder.h"
#include "sys/instance.h"
#ifndef _WIN32
#include "sys/clock.h"
#include "sys/procfs.h"
#include "sys/process_control.h"
#endif

namespace {

std::optional<InstanceRecord> record_in(const ScratchFolder& folder) {
    return parse_instance_record(read_bytes(folder.file("data/instance.txt")));
}

// Starts the program on the folder's data folder with more arguments.
void start(QProcess& process, const QString& program, const ScratchFolder& folder, QStringList more = {}) {
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process.start(program, QStringList{"--data-dir", QString::fromStdString(folder.file("data"))} + more);
    ASSERT_TRUE(process.waitForStarted(120'000)) << process.errorString().toStdString();
}

}  // namespace

TEST(Program, OneCopyPerDataFolderAndANewerBuildTakesOver) {
    ScratchFolder folder;
    QProcess first;
    start(first, VARNOKE_PROGRAM, folder);
    const auto first_pid = static_cast<uint32_t>(first.processId());
    ASSERT_TRUE(wait_until([&] { return record_in(folder) && record_in(folder)->pid == first_pid; },
                           std::chrono::seconds(120)));

    for (const QStringList& more : {QStringList{}, QStringList{"--page", "rules"}}) {
        QProcess later;
        start(later, VARNOKE_PROGRAM, folder, more);
        ASSERT_TRUE(later.waitForFinished(120'000));
        EXPECT_EQ(later.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(later.exitCode(), 0);
    }
    EXPECT_EQ(first.state(), QProcess::Running);
    EXPECT_EQ(record_in(folder)->pid, first_pid);

    // A copy of the program is a newer build: the same version, a later program file.
    const QString newer = QString::fromStdString(folder.file("varnoke-newer"));
    ASSERT_TRUE(QFile::copy(VARNOKE_PROGRAM, newer));
    // Windows keeps a copied file's last-write time: make the copy's later.
    QFile copy(newer);
    ASSERT_TRUE(copy.open(QIODevice::ReadWrite));
    ASSERT_TRUE(copy.setFileTime(QDateTime::currentDateTime().addSecs(60), QFileDevice::FileModificationTime));
    copy.close();
    QProcess second;
    start(second, newer, folder);
    ASSERT_TRUE(first.waitForFinished(120'000));
    EXPECT_EQ(first.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(first.exitCode(), 0);
    EXPECT_TRUE(wait_until(
        [&] { return record_in(folder) && record_in(folder)->pid == static_cast<uint32_t>(second.processId()); },
        std::chrono::seconds(120)));
    EXPECT_EQ(second.state(), QProcess::Running);

    // A take-over sent as soon as the record is there, while the copy is most likely still
    // loading its window, ends it too.
    OpenRequest take_over;
    take_over.take_over = CopyStamp{"999.0.0", 0};
    EXPECT_EQ(write_open_request(folder.file("data"), take_over), std::nullopt);
    EXPECT_TRUE(second.waitForFinished(120'000));
    EXPECT_EQ(second.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(second.exitCode(), 0);
    if (second.state() != QProcess::NotRunning) {
        second.kill();
        second.waitForFinished(120'000);
    }
}

// A launch that ends before it claims the data folder leaves no folder behind: the folder is made
// by the first file written into it. Here the folder's single copy is held by something that
// keeps no record, and the launch that already asked for administrator rights gives up.
TEST(Program, ALaunchThatEndsBeforeItsClaimMakesNoDataFolder) {
    ScratchFolder folder;
    const std::string data = folder.file("data");
    const InstanceNames names = instance_object_names(data);
    ClaimResult held = try_claim_instance(data, names.mutex, names.event);
    ASSERT_EQ(held.attempt, ClaimAttempt::Claimed);
    QProcess launch;
    start(launch, VARNOKE_PROGRAM, folder, {"--asked-admin", "--startup"});
    ASSERT_TRUE(launch.waitForFinished(120'000));
    EXPECT_EQ(launch.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(launch.exitCode(), 0);
    EXPECT_EQ(path_kind(data), PathKind::Missing);
}

// The console modes about sensors in a build without the sensor driver's modules: each says the
// window's one sentence and promises no driver.
TEST(Program, TheSensorModesSayWhatThisCopyReads) {
    if (driver_modules_built_in()) GTEST_SKIP() << "this build carries the sensor driver's modules";
    for (const char* mode : {"--hardware", "--sensors"}) {
        QProcess process;
        process.start(VARNOKE_PROGRAM, QStringList{mode});
        ASSERT_TRUE(process.waitForFinished(120'000)) << mode;
        EXPECT_EQ(process.exitCode(), 0) << mode;
        const std::string out = process.readAllStandardOutput().toStdString();
        EXPECT_EQ(out.find("sensor driver is set up"), std::string::npos) << out;
        EXPECT_EQ(out.find("without the sensor driver"), std::string::npos) << out;
        if (std::string_view(mode) == "--sensors" || out.find("\nProcessor: ") != std::string::npos) {
            EXPECT_NE(out.find(std::string(no_sensor_modules_text) + "\n"), std::string::npos) << mode << "\n" << out;
        }
    }
}

#ifndef _WIN32
// A window given --data-dir without a folder keeps its files in the usual folder, never in the
// folder it was started from.
TEST(Program, ADataDirWithoutAFolderIsNotTheCurrentFolder) {
    for (const QStringList& args : {QStringList{"--data-dir", ""}, QStringList{"--data-dir"}}) {
        SCOPED_TRACE(args.size());
        ScratchFolder folder;
        const std::string current = folder.file("current");
        ASSERT_TRUE(create_folders(current).ok());
        QProcess process;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("LOCALAPPDATA"), QString::fromStdString(folder.file("local")));
        process.setProcessEnvironment(environment);
        process.setWorkingDirectory(QString::fromStdString(current));
        process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        process.start(VARNOKE_PROGRAM, args);
        ASSERT_TRUE(process.waitForStarted(120'000));
        const std::string usual = join_path(folder.file("local"), "Varnoke");
        const auto record = [&] { return parse_instance_record(read_bytes(join_path(usual, "instance.txt"))); };
        EXPECT_TRUE(wait_until([&] { return record().has_value(); }, std::chrono::seconds(120)));
        EXPECT_EQ(path_kind(join_path(current, "instance.txt")), PathKind::Missing);
        process.kill();
        process.waitForFinished(120'000);
    }
}

namespace {

// Starts the window on the folder's data, waits until it is up, sends it the stop signal and
// checks that it closes by itself, exit 0.
void start_and_stop_window(const ScratchFolder& folder, int stop) {
    QProcess window;
    start(window, VARNOKE_PROGRAM, folder);
    const auto pid = static_cast<uint32_t>(window.processId());
    ASSERT_TRUE(wait_until([&] { return record_in(folder) && record_in(folder)->pid == pid; },
                           std::chrono::seconds(120)));
    ASSERT_EQ(::kill(static_cast<pid_t>(pid), stop), 0);
    ASSERT_TRUE(window.waitForFinished(120'000));
    EXPECT_EQ(window.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(window.exitCode(), 0);
}

}  // namespace

// A stop of the system (SIGTERM or SIGHUP, as a logout, a shutdown or kill sends, or SIGINT from
// Ctrl+C in the terminal) closes the window as Quit does: the timed pause it holds is resumed and
// logged, instance.txt goes, and the program ends by itself. A signal at its default would end it with the pause held for good.
TEST(Program, AStopSignalClosesAsQuitDoes) {
    const auto state = [](uint32_t pid) {
        const std::optional<ProcStat> stat = parse_proc_stat(read_bytes("/proc/" + std::to_string(pid) + "/stat"));
        return stat ? stat->state : '?';
    };
    for (const int stop : {SIGTERM, SIGHUP, SIGINT}) {
        SCOPED_TRACE(stop);
        ScratchFolder folder;
        const std::string data = folder.file("data");
        ASSERT_TRUE(create_folders(data).ok());
        RunningChild child(spinner_path(), {spinner_path(), "60"});
        ASSERT_NE(child.pid(), 0u);
        const ProcessId identity = started_identity(child.pid());
        ASSERT_EQ(::kill(static_cast<pid_t>(child.pid()), SIGSTOP), 0);
        ASSERT_TRUE(wait_until([&] { return state(child.pid()) == 'T'; }));
        // A pause for an hour, as the window writes one.
        LogEntry pause;
        pause.id = 1;
        pause.when = file_time_now();
        pause.action = LogAction{ActionKind::Pause, 60};
        pause.name = "Spinner";
        pause.pids = {identity};
        pause.total = 1;
        pause.text = "Paused Spinner for 60 minutes.";
        pause.until = pause.when + 3600 * 10'000'000ULL;
        pause.undo = UndoResume{};
        const std::string log = join_path(data, "actions.log");
        write_bytes(log, write_log_line(pause) + "\n");

        ASSERT_NO_FATAL_FAILURE(start_and_stop_window(folder, stop));
        EXPECT_EQ(path_kind(folder.file("data/instance.txt")), PathKind::Missing);
        EXPECT_TRUE(wait_until([&] { return state(child.pid()) != 'T'; })) << state(child.pid());
        const std::vector<LogEntry> entries = read_log_text(read_bytes(log)).entries;
        ASSERT_EQ(entries.size(), 2u) << read_bytes(log);
        EXPECT_EQ(entries.back().undoes, 1u);
    }
}

// What a rule holds is put back when the window is stopped as Quit does: a lowered priority and a
// core limit a rule left in the log (its run ended without putting them back) are put back and
// logged with the closing note, on the very process the entries name.
TEST(Program, AStopSignalPutsBackWhatTheRulesHold) {
    ScratchFolder folder;
    const std::string data = folder.file("data");
    ASSERT_TRUE(create_folders(data).ok());
    RunningChild child(spinner_path(), {spinner_path(), "60"});
    ASSERT_NE(child.pid(), 0u);
    const ProcessId identity = started_identity(child.pid());
    const auto opened = [&] {
        return open_process_checked(identity.pid, identity.start_time,
                                    process_set_information | process_query_information);
    };
    // A rule on the spinner that never fires here.
    RuleStore store = load_rules(join_path(data, "rules.txt"));
    Rule rule;
    rule.who = RuleWho{RuleWho::App, "spinner", "Spinner"};
    rule.act = RuleAct::LowerPriority;
    rule.amount = 2;
    rule.minutes = 60;
    rule.on = true;
    const uint64_t rule_id = add_rule(store, rule);
    ASSERT_NE(rule_id, 0u);

    const auto entry = [&](uint64_t id, LogAction action, UndoData undo) {
        LogEntry e;
        e.id = id;
        e.when = file_time_now();
        e.action = action;
        e.name = "Spinner";
        e.pids = {identity};
        e.total = 1;
        e.text = "Acted on Spinner.";
        e.rule = rule_id;
        e.undo = std::move(undo);
        return write_log_line(e) + "\n";
    };
    std::string log_text;
    std::vector<uint64_t> held;
    // The priority, where this user may put it back (as root; Linux keeps an ordinary user's).
    const std::optional<NiceReadings> nice = read_nice_readings(opened().handle);
    const bool priority = children_start_at_normal_priority() && nice &&
                          lowered_nice_goes_back(*nice, nice_for_priority_class(below_normal_priority_class));
    if (priority) {
        ASSERT_EQ(set_priority_class(opened().handle, below_normal_priority_class), std::nullopt);
        log_text += entry(1, {ActionKind::LowerPriority, 0}, UndoPriority{{{identity, normal_priority_class}}});
        held.push_back(1);
    }
    const std::optional<AffinityMasks> masks = read_affinity(opened().handle);
    ASSERT_TRUE(masks);
    const uint64_t allowed = masks->process & masks->system;
    if (std::popcount(allowed) >= 2) {
        ASSERT_EQ(set_affinity(opened().handle, allowed & -allowed), std::nullopt);
        log_text += entry(2, {ActionKind::LimitCores, 1}, UndoCores{{{identity, masks->process}}});
        held.push_back(2);
    }
    if (held.empty()) GTEST_SKIP() << "one core, and a priority this user may not put back";
    const std::string log = join_path(data, "actions.log");
    write_bytes(log, log_text);

    ASSERT_NO_FATAL_FAILURE(start_and_stop_window(folder, SIGTERM));

    if (priority) {
        EXPECT_EQ(read_priority_class(opened().handle), normal_priority_class);
    }
    EXPECT_EQ(read_affinity(opened().handle)->process, masks->process);
    const std::vector<LogEntry> entries = read_log_text(read_bytes(log)).entries;
    ASSERT_EQ(entries.size(), held.size() * 2) << read_bytes(log);
    for (size_t i = 0; i < held.size(); ++i) {
        const LogEntry& put_back = entries[held.size() + i];
        EXPECT_EQ(put_back.undoes, held[i]);
        EXPECT_EQ(put_back.note, rule_hold_closing_note);
        EXPECT_EQ(put_back.pids, std::vector<ProcessId>{identity});
    }
}

// Without a display, or with one nobody answers at, Linux's toolkit would abort inside itself: the
// program says it needs one, names console modes that work without, and ends with its own code,
// its data folder untouched (no instance.txt).
TEST(Program, WithoutADisplayItSaysSo) {
    const struct {
        const char* display;  // null: not set
        std::string found;
    } cases[] = {
        {nullptr, "DISPLAY and WAYLAND_DISPLAY are not set"},
        {"unix:65001", "nothing answers at DISPLAY unix:65001"},
    };
    for (const auto& c : cases) {
        ScratchFolder folder;
        QProcess process;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"}) environment.remove(name);
        if (c.display) environment.insert(QStringLiteral("DISPLAY"), QString::fromUtf8(c.display));
        process.setProcessEnvironment(environment);
        process.start(VARNOKE_PROGRAM, QStringList{"--data-dir", QString::fromStdString(folder.file("data"))});
        ASSERT_TRUE(process.waitForFinished(120'000));
        EXPECT_EQ(process.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(process.exitCode(), 3) << c.found;
        EXPECT_EQ(process.readAllStandardOutput().toStdString(),
                  "Varnoke shows its window on a display, and none was found (" + c.found +
                      "). Its console modes work without one: --report-file, --nerd-check, --locked-check, --act and "
                      "the others.\n");
        EXPECT_EQ(process.readAllStandardError().toStdString(), "");
        EXPECT_EQ(path_kind(folder.file("data")), PathKind::Missing);
    }
}

// A folder in the place of the data folder's lock: a second launch, reaching the folder through
// a linked parent while the first copy runs, says why once and exits with the refusal's code.
TEST(Program, ASecondCopyKeptOutSaysWhyAndExitsWithThree) {
    ScratchFolder folder;
    ASSERT_TRUE(QDir().mkpath(QString::fromStdString(folder.file("data/instance.lock"))));
    QProcess first;
    start(first, VARNOKE_PROGRAM, folder);
    const auto first_pid = static_cast<uint32_t>(first.processId());
    ASSERT_TRUE(wait_until([&] { return record_in(folder) && record_in(folder)->pid == first_pid; },
                           std::chrono::seconds(120)));
    ASSERT_TRUE(QFile::link(QString::fromStdString(folder.path()), QString::fromStdString(folder.file("linked"))));

    QProcess second;
    second.start(VARNOKE_PROGRAM, QStringList{"--data-dir", QString::fromStdString(folder.file("linked/data"))});
    ASSERT_TRUE(second.waitForStarted(120'000)) << second.errorString().toStdString();
    ASSERT_TRUE(second.waitForFinished(120'000));
    EXPECT_EQ(second.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(second.exitCode(), 3);
    const std::string lock = folder.file("linked/data/instance.lock");
    EXPECT_EQ(second.readAllStandardError().toStdString(),
              unshared_folder_message("its lock file " + lock + " is a folder, not a file") + "\n");
    EXPECT_EQ(first.state(), QProcess::Running);
    first.kill();
    first.waitForFinished(120'000);
}

// With no session bus the window on an X display starts none: the bus library's launcher (a
// stand-in here that notes each start) is never run, so nothing is left running after the
// program ends.
TEST(Program, WithoutASessionBusTheWindowStartsNone) {
    ScratchFolder folder;
    const std::string launcher = folder.file("dbus-launch");
    write_bytes(launcher, "#!/bin/sh\necho \"$@\" >> \"$0.started\"\nexit 1\n");
    const auto owner = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner;
    ASSERT_TRUE(QFile::setPermissions(QString::fromStdString(launcher), owner));
    const QString runtime = QString::fromStdString(folder.file("runtime"));
    ASSERT_TRUE(QDir().mkpath(runtime));
    ASSERT_TRUE(QFile::setPermissions(runtime, owner));
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.remove(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"));
    environment.remove(QStringLiteral("QT_QPA_PLATFORM"));
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime);
    environment.insert(QStringLiteral("PATH"), QString::fromStdString(folder.path()) + ":" + environment.value("PATH"));
    QProcess process;
    process.setProcessEnvironment(environment);
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process.start(QStringLiteral("xvfb-run"), QStringList{"-a", VARNOKE_PROGRAM, "--data-dir",
                                                          QString::fromStdString(folder.file("data"))});
    ASSERT_TRUE(process.waitForStarted(120'000)) << process.errorString().toStdString();
    ASSERT_TRUE(wait_until([&] { return record_in(folder).has_value(); }, std::chrono::seconds(120)));
    // A take-over is read once the window and its icon are made: then the program ends. The
    // request goes where the program looks for it, under its runtime folder.
    const QByteArray own_runtime = qgetenv("XDG_RUNTIME_DIR");
    qputenv("XDG_RUNTIME_DIR", runtime.toUtf8());
    OpenRequest take_over;
    take_over.take_over = CopyStamp{"999.0.0", 0};
    EXPECT_EQ(write_open_request(folder.file("data"), take_over), std::nullopt);
    if (own_runtime.isNull()) qunsetenv("XDG_RUNTIME_DIR");
    else qputenv("XDG_RUNTIME_DIR", own_runtime);
    const bool ended = process.waitForFinished(120'000);
    if (!ended) kill(static_cast<pid_t>(record_in(folder)->pid), SIGKILL);  // xvfb-run's child
    ASSERT_TRUE(ended);
    EXPECT_EQ(process.exitCode(), 0);
    EXPECT_EQ(path_kind(launcher + ".started"), PathKind::Missing) << read_bytes(launcher + ".started");
}

namespace {

// Runs the program with HOME set to home and no LOCALAPPDATA or XDG_DATA_HOME, as a Linux user
// without them; gives what it printed, checking its exit code.
std::string run_with_home(const std::string& home, const QStringList& args, int code) {
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.remove(QStringLiteral("LOCALAPPDATA"));
    environment.remove(QStringLiteral("XDG_DATA_HOME"));
    environment.insert(QStringLiteral("HOME"), QString::fromStdString(home));
    QProcess process;
    process.setProcessEnvironment(environment);
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process.start(VARNOKE_PROGRAM, args);
    EXPECT_TRUE(process.waitForFinished(120'000));
    EXPECT_EQ(process.exitCode(), code) << args.join(' ').toStdString();
    return process.readAllStandardOutput().toStdString();
}

}  // namespace

// Without --data-dir or LOCALAPPDATA the console modes keep their files in the user's own data
// folder under the home folder, never in the temporary folder that every user shares.
TEST(Program, TheConsoleModesKeepTheLogInTheHomeFolder) {
    ScratchFolder home;
    RunningChild child(VARNOKE_SPINNER, {VARNOKE_SPINNER, "60"});
    ASSERT_NE(child.pid(), 0u);
    started_identity(child.pid());
    const auto run = [&home](const QStringList& args) { return run_with_home(home.path(), args, 0); };
    const std::string log = home.path() + "/.local/share/Varnoke/actions.log";
    const std::string paused = run({"--act", "pause", "--pid", QString::number(child.pid())});
    EXPECT_NE(paused.find("\nLogged as #1 in " + log + "\n"), std::string::npos) << paused;
    // The usual folder's log needs no --data-dir to reach again.
    EXPECT_NE(paused.find("\nUndo: Resume (varnoke --act undo --entry 1)\n"), std::string::npos) << paused;
    const std::string listed = run({"--log"});
    EXPECT_TRUE(listed.starts_with("Varnoke action log: " + log + "\n#1   ")) << listed;
}

// Root given another user's HOME (as sudo -E gives) makes and reads nothing there: that user
// could change what root keeps. The action is done, and said unlogged with its undo by hand.
TEST(Program, AHomeAnotherUserOwnsKeepsNothing) {
    if (::geteuid() != 0) GTEST_SKIP() << "only root can give a folder to another user";
    ScratchFolder home;
    ASSERT_EQ(::chown(home.path().c_str(), 65534, 65534), 0);
    RunningChild child(VARNOKE_SPINNER, {VARNOKE_SPINNER, "60"});
    ASSERT_NE(child.pid(), 0u);
    started_identity(child.pid());
    const auto run = [&home](const QStringList& args, int code) { return run_with_home(home.path(), args, code); };
    const std::string refusal = "Varnoke keeps nothing in its data folder " + home.path() +
                                "/.local/share/Varnoke: another user of this PC owns it or a folder on its way";
    const std::string paused = run({"--act", "pause", "--pid", QString::number(child.pid())}, 6);
    EXPECT_TRUE(paused.starts_with(refusal)) << paused;
    EXPECT_NE(paused.find("\nTo undo it by hand: varnoke --act resume --pid "), std::string::npos) << paused;
    const std::string listed = run({"--log"}, 1);
    EXPECT_NE(listed.find("\n" + refusal), std::string::npos) << listed;
    EXPECT_TRUE(QDir(QString::fromStdString(home.path())).isEmpty());
    (void)::kill(static_cast<pid_t>(child.pid()), SIGCONT);
}

// On Linux no Windows desktop is there to list: the mode says so instead of printing nothing.
TEST(Program, TheWindowsListSaysWhyItIsEmpty) {
    QProcess process;
    process.start(VARNOKE_PROGRAM, QStringList{"--windows-list"});
    ASSERT_TRUE(process.waitForFinished(120'000));
    EXPECT_EQ(process.exitCode(), 0);
    EXPECT_EQ(process.readAllStandardOutput().toStdString(),
              "No windows to list: Varnoke reads the windows of a Windows desktop, and this system has none.\n");
}
#endif
