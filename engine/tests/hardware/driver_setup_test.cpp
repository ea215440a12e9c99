// The driver setup worker: the order of its posts, the outcome it picks and that the download's
// folder is gone afterwards, with the download, the launch and the finder given by the test.
#include "hardware/driver_setup.h"

#include <gtest/gtest.h>

#include "cards/signature.h"
#include "scratch_folder.h"
#include "sys/error_text.h"
#include "sys/env.h"
#include "sys/files.h"
#include "sys/folder_list.h"
#include "sys/held_data_folder.h"
#include "signed_files.h"

namespace {

struct SetupRun {
    std::vector<std::string> posts;  // progress texts, then "outcome: {sentence}"
    bool folder_left = false;
    bool launched = false;
};

SetupRun run_setup(std::optional<DriverInstallOutcome> download_failure, InstallerRun launch, bool library_after,
              bool elevated = true, std::optional<std::string> start_refusal = std::nullopt) {
    ScratchFolder scratch;
    SetupRun run;
    DriverSetupSteps steps;
    // The administrators' folder is left as the user's would not be: with the installer alone.
    steps.folder = scratch.file("Varnoke-sensors");
    steps.folder_kind = elevated ? InstallerFolder::Administrators : InstallerFolder::User;
    steps.download = [&](const std::string& folder) -> InstallerDownload {
        if (download_failure) return *download_failure;
        (void)create_folders(folder);
        const std::string path = join_path(folder, "PawnIO_setup.exe");
        write_bytes(path, "MZ");
        Result<HeldFile> held = HeldFile::hold_for_reading(path);
        return DownloadedInstaller{path, std::move(*held)};
    };
    steps.check_before_start = [&](const std::string&) { return start_refusal; };
    steps.run_installer = [&](const std::string&) {
        run.launched = true;
        return launch;
    };
    steps.find_library = [&]() -> std::optional<std::string> {
        if (library_after) return "C:\\Program Files\\PawnIO";
        return std::nullopt;
    };
    steps.post_progress = [&](const std::string& text) {
        run.posts.push_back(text);
        return true;
    };
    steps.post_outcome = [&](const DriverInstallOutcome& outcome) {
        run.posts.push_back("outcome: " + driver_install_outcome_text(outcome, elevated).first);
        return true;
    };
    run_driver_setup(steps);
    run.folder_left = path_kind(steps.folder) != PathKind::Missing;
    return run;
}

using Kind = InstallerRun::Kind;

}  // namespace

TEST(DriverSetupWorker, OutcomesInOrderAndNoFolderLeft) {
    const std::string waiting = waiting_for_installer_text;
    const struct {
        const char* name;
        std::optional<DriverInstallOutcome> download_failure;
        InstallerRun launch;
        bool library_after;
        bool elevated;
        std::vector<std::string> posts;
        std::optional<std::string> start_refusal = std::nullopt;
    } cases[] = {
        {"installed", {}, {Kind::Ran, {}}, true, true, {waiting, "outcome: PawnIO is installed. Reading the sensors."}},
        {"installed, not elevated", {}, {Kind::Ran, {}}, true, false,
         {waiting, "outcome: PawnIO is installed. Windows lets Varnoke use it only with administrator rights."}},
        {"closed", {}, {Kind::Ran, {}}, false, true, {waiting, "outcome: The installer closed without installing PawnIO."}},
        {"declined", {}, {Kind::Declined, {}}, true, false,
         {waiting, "outcome: Windows' permission prompt was declined, so nothing was installed."}},
        {"not started", {}, {Kind::NotStarted, "Windows error -2147221003"}, true, true,
         {waiting, "outcome: The installer did not start (Windows error -2147221003). Nothing was installed."}},
        {"download failed", DriverInstallOutcome{DriverInstallOutcome::Kind::DownloadFailed, "it took too long"},
         {Kind::Ran, {}}, true, true, {"outcome: The download did not finish (it took too long). Nothing was installed."}},
        {"refused right before the start", {}, {Kind::Ran, {}}, true, true,
         {waiting, "outcome: The installer did not start (something else was put in its folder). Nothing was installed."},
         "something else was put in its folder"},
    };
    for (const auto& c : cases) {
        const SetupRun run = run_setup(c.download_failure, c.launch, c.library_after, c.elevated, c.start_refusal);
        EXPECT_EQ(run.posts, c.posts) << c.name;
        EXPECT_FALSE(run.folder_left) << c.name;
        EXPECT_EQ(run.launched, !c.download_failure && !c.start_refusal) << c.name;
    }
}

TEST(DriverSetupWorker, AGoneWindowStopsBeforeTheInstaller) {
    ScratchFolder scratch;
    bool launched = false, outcome_posted = false;
    DriverSetupSteps steps;
    steps.folder = scratch.file("Varnoke-sensors");
    steps.download = [](const std::string& folder) -> InstallerDownload {
        (void)create_folders(folder);
        write_bytes(join_path(folder, "PawnIO_setup.exe"), "MZ");
        return DownloadedInstaller{join_path(folder, "PawnIO_setup.exe"), {}};
    };
    steps.run_installer = [&](const std::string&) {
        launched = true;
        return InstallerRun{Kind::Ran, {}};
    };
    steps.find_library = [] { return std::optional<std::string>(); };
    steps.post_progress = [](const std::string&) { return false; };
    steps.post_outcome = [&](const DriverInstallOutcome&) { return outcome_posted = true; };
    run_driver_setup(steps);
    EXPECT_FALSE(launched);
    EXPECT_FALSE(outcome_posted);
    EXPECT_EQ(path_kind(steps.folder), PathKind::Missing);
}

// Right before the elevated start the installer's folder holds the installer alone (a DLL
// beside it would be loaded with administrator rights) and its signature checks again.
TEST(DriverSetupWorker, StartRefusals) {
    const FileSignature maker{"tervalk.com", "tervalk", true};
    const FileSignature other{"Someone Else", "Someone Else", true};
    const FolderEntry installer{"PawnIO_setup.exe", true, false, 0};
    using Listing = Result<std::vector<FolderEntry>>;
    struct Case {
        const char* name;
        Listing folder;
        std::optional<FileSignature> signature;
        std::optional<std::string> refusal;
    };
    const Case cases[] = {
        {"alone and signed", Listing{{installer}}, maker, std::nullopt},
        {"name in another case", Listing{{{"pawnio_SETUP.exe", true, false, 0}}}, maker, std::nullopt},
        {"a DLL beside it", Listing{{installer, {"version.dll", true, false, 0}}}, maker,
         "something else was put in its folder"},
        {"a folder beside it", Listing{{{"sub", true, true, 0}, installer}}, maker, "something else was put in its folder"},
        {"a name that is not Unicode", Listing{{installer, {"?", false, false, 0}}}, maker,
         "something else was put in its folder"},
        {"gone", Listing{std::vector<FolderEntry>{}}, maker, "it was gone from its folder"},
        {"signed by another", Listing{{installer}}, other, "its signature no longer checks"},
        {"signature unread", Listing{{installer}}, std::nullopt, "its signature no longer checks"},
        {"folder unread", Listing{Error{"", 5}}, maker, "its folder could not be read: " + system_error_text(5)},
    };
    for (const Case& c : cases)
        EXPECT_EQ(installer_start_refusal(c.folder, driver_installer_name, c.signature), c.refusal) << c.name;
}

// Elevated, the installer goes where only administrators can change it and starts from there;
// unelevated, into a folder of the user's own, whose copy the elevated step takes there.
TEST(DriverSetupFolder, ByElevation) {
    const std::string program_files = join_path("C:", "Program Files");
    const std::string temp = join_path("C:", "Temp");
    const struct {
        const char* name;
        bool elevated;
        std::optional<std::string> program_files;
        SetupFolder folder;
    } cases[] = {
        {"elevated", true, program_files, {join_path(program_files, "Varnoke-sensors"), InstallerFolder::Administrators}},
        {"elevated, no Program Files", true, std::nullopt, {"", InstallerFolder::Administrators}},
        {"elevated, an empty Program Files", true, "", {"", InstallerFolder::Administrators}},
        {"not elevated", false, program_files, {join_path(temp, "Varnoke-sensors-00000000deadbeef"), InstallerFolder::User}},
        {"not elevated, no Program Files", false, std::nullopt,
         {join_path(temp, "Varnoke-sensors-00000000deadbeef"), InstallerFolder::User}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(driver_setup_folder(c.elevated, c.program_files, temp, 0xdeadbeef), c.folder) << c.name;
    EXPECT_EQ(administrators_setup_folder(program_files), join_path(program_files, "Varnoke-sensors"));
}

TEST(DriverSetupWorker, NoFolderFitsNothingDownloaded) {
    bool downloaded = false;
    std::optional<DriverInstallOutcome> posted;
    DriverSetupSteps steps;
    steps.folder_kind = InstallerFolder::Administrators;
    steps.download = [&](const std::string&) -> InstallerDownload {
        downloaded = true;
        return DriverInstallOutcome{};
    };
    steps.post_outcome = [&](const DriverInstallOutcome& outcome) {
        posted = outcome;
        return true;
    };
    run_driver_setup(steps);
    EXPECT_FALSE(downloaded);
    ASSERT_TRUE(posted);
    EXPECT_EQ(driver_install_outcome_text(*posted, true).first,
              "The download did not finish (the folder could not be made: Windows gave no Program Files folder). "
              "Nothing was installed.");
}

// How the installer's run reads, started straight or through the elevated step (its exit code).
TEST(DriverSetupStep, RunsAsTheSetUpReadsThem) {
    using RunKind = ElevatedRun::Kind;
    EXPECT_EQ(installer_run({RunKind::Ran, 0, 1}), (InstallerRun{Kind::Ran, {}}));  // the installer's own code
    EXPECT_EQ(installer_run({RunKind::Declined, 1223, 0}), (InstallerRun{Kind::Declined, {}}));
    EXPECT_EQ(installer_run({RunKind::Failed, 0x800401F5, 0}), (InstallerRun{Kind::NotStarted, "Windows error -2147221003"}));
    const struct {
        uint32_t code;
        InstallerRun run;
    } cases[] = {
        {0, {Kind::Ran, {}}},
        {1223, {Kind::Declined, {}}},
        {3, {Kind::NotStarted, "it could not be copied where only administrators can change it"}},
        {4, {Kind::NotStarted, "its signature did not check where only administrators can change it"}},
        {5, {Kind::NotStarted, "Windows would not start it"}},
        {2, {Kind::NotStarted, "the set-up step ended with code 2"}},  // arguments the step did not take
        {0xC0000005, {Kind::NotStarted, "the set-up step ended with code 3221225477"}},  // it crashed
    };
    for (const auto& c : cases) EXPECT_EQ(setup_step_run(c.code), c.run) << c.code;
}

namespace {

struct StepRun {
    SetupStepEnd end = SetupStepEnd::Ran;
    std::optional<std::string> ran;  // the path it was run from
    std::string bytes_then;          // the file there as it ran
    std::vector<std::string> beside_then;
    bool writable_then = true;
    bool folder_left = false;
};

StepRun run_step(const std::string& installer, const std::optional<std::string>& folder,
                 ElevatedRun result = {ElevatedRun::Kind::Ran, 0, 0}) {
    StepRun step;
    step.end = run_setup_step(installer, folder, [&](const std::string& path) {
        step.ran = path;
        step.bytes_then = read_bytes(path);
        const Result<std::vector<FolderEntry>> listed = list_folder_names(parent_folder(path));
        if (listed)
            for (const FolderEntry& entry : *listed) step.beside_then.push_back(entry.name);
        step.writable_then = static_cast<bool>(HeldFile::create_for_writing(path));
        return result;
    });
    step.folder_left = folder && path_kind(*folder) != PathKind::Missing;
    return step;
}

}  // namespace

// The elevated step copies the installer out of the user's reach, checks it there, runs it
// from there and removes it; a DLL the user put beside the download stays behind.
TEST(DriverSetupStep, CopiesChecksRunsAndRemoves) {
    ScratchFolder scratch;
    const std::string download = scratch.file("download");
    const std::string folder = scratch.file("admins");
    ASSERT_TRUE(create_folders(download));
    const std::string installer = join_path(download, "PawnIO_setup.exe");
    write_bytes(join_path(download, "version.dll"), "MZ planted");

    StepRun step = run_step(installer, folder);  // nothing downloaded
    EXPECT_EQ(step.end, SetupStepEnd::NotCopied);
    EXPECT_FALSE(step.ran);
    EXPECT_FALSE(step.folder_left);

    write_bytes(installer, "MZ unsigned");
    step = run_step(installer, std::nullopt);  // no Program Files
    EXPECT_EQ(step.end, SetupStepEnd::NotCopied);
    EXPECT_FALSE(step.ran);

    step = run_step(installer, folder);
    EXPECT_EQ(step.end, SetupStepEnd::Refused);
    EXPECT_FALSE(step.ran);
    EXPECT_FALSE(step.folder_left);
    EXPECT_EQ(read_bytes(installer), "MZ unsigned");  // the download is the set-up's to remove

#ifdef _WIN32
    if (signed_file("tervalk.exe").empty()) GTEST_SKIP() << "VARNOKE_SIGNED_FILES is not set (ctest sets it)";
    const std::string bytes = read_bytes(signed_file("tervalk.exe"));
    write_bytes(installer, bytes);
    const struct {
        const char* name;
        ElevatedRun result;
        SetupStepEnd end;
    } cases[] = {
        {"ran", {ElevatedRun::Kind::Ran, 0, 1}, SetupStepEnd::Ran},
        {"declined", {ElevatedRun::Kind::Declined, 1223, 0}, SetupStepEnd::Declined},
        {"not started", {ElevatedRun::Kind::Failed, 2, 0}, SetupStepEnd::NotStarted},
    };
    for (const auto& c : cases) {
        step = run_step(installer, folder, c.result);
        EXPECT_EQ(step.end, c.end) << c.name;
        EXPECT_EQ(step.ran, join_path(folder, "PawnIO_setup.exe")) << c.name;
        EXPECT_EQ(step.bytes_then, bytes) << c.name;
        EXPECT_EQ(step.beside_then, std::vector<std::string>{"PawnIO_setup.exe"}) << c.name;
        EXPECT_FALSE(step.writable_then) << c.name;  // held while it runs
        EXPECT_FALSE(step.folder_left) << c.name;
    }
    // Started for real, as the step starts it (Wine runs a "runas" target at once); the ended
    // program may hold its folder for a moment (Wine does, as its process is torn down).
    EXPECT_EQ(run_setup_step(installer, folder,
                             [](const std::string& copy) { return run_elevated_and_wait(copy, {"--exit", "0"}, nullptr); }),
              SetupStepEnd::Ran);
    EXPECT_EQ(path_kind(folder), PathKind::Missing);
    // A copy left by a step that ended early is cleared first.
    ASSERT_TRUE(create_folders(folder));
    write_bytes(join_path(folder, "PawnIO_setup.exe"), "MZ old");
    EXPECT_EQ(run_step(installer, folder).end, SetupStepEnd::Ran);
    // Anything else there: the step neither uses the folder nor empties it.
    ASSERT_TRUE(create_folders(folder));
    write_bytes(join_path(folder, "version.dll"), "MZ planted");
    step = run_step(installer, folder);
    EXPECT_EQ(step.end, SetupStepEnd::NotCopied);
    EXPECT_FALSE(step.ran);
    EXPECT_EQ(read_bytes(join_path(folder, "version.dll")), "MZ planted");
#endif
}

TEST(DriverSetupLine, TheLineAsThePageModelTakesIt) {
    using Line = SensorSetupLine;
    using State = DriverInstallState::Kind;
    const DriverInstallOutcome installed{DriverInstallOutcome::Kind::Installed, {}};
    const DriverInstallOutcome signature{DriverInstallOutcome::Kind::BadSignature, {}};
    const struct {
        Line line;
        State kind;
        std::string text;
        bool failed;
    } cases[] = {
        {Line{}, State::NotStarted, "", false},
        {Line{Line::Kind::Progress, downloading_driver_text, false}, State::InProgress, downloading_driver_text, false},
        {setup_outcome_line(installed, true), State::Finished, "PawnIO is installed. Reading the sensors.", false},
        {setup_outcome_line(installed, false), State::Finished,
         "PawnIO is installed. Windows lets Varnoke use it only with administrator rights.", false},
        {setup_outcome_line(signature, false), State::Finished,
         "The download did not carry tervalk's signature, so Varnoke deleted it and installed nothing.", true},
        // A set-up that could not start reports a failure, so it can be tried again.
        {setup_not_started_line(), State::Finished, "Varnoke could not start the set-up.", true},
    };
    for (const auto& c : cases) {
        const DriverInstallState state = driver_install_state(c.line);
        EXPECT_EQ(state.kind, c.kind) << c.text;
        EXPECT_EQ(state.text, c.text);
        EXPECT_EQ(state.failed, c.failed) << c.text;
    }
}
