// The driver setup worker: the order of its posts, the outcome it picks and that the download's
// folder is gone afterwards, with the download, the launch and the finder given by the test.
#include "hardware/driver_setup.h"

#include <gtest/gtest.h>

#include "cards/signature.h"
#include "scratch_folder.h"
#include "sys/error_text.h"
#include "sys/env.h"
#include "sys/files.h"

namespace {

struct SetupRun {
    std::vector<std::string> posts;  // progress texts, then "outcome: {sentence}"
    bool folder_left = false;
    bool launched = false;
};

SetupRun run_setup(std::optional<DriverInstallOutcome> download_failure, ElevatedRun launch, bool library_after,
              bool elevated = true, std::optional<std::string> start_refusal = std::nullopt) {
    ScratchFolder scratch;
    SetupRun run;
    DriverSetupSteps steps;
    steps.folder = scratch.file("Varnoke-sensors");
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

using Kind = ElevatedRun::Kind;

}  // namespace

TEST(DriverSetupWorker, OutcomesInOrderAndNoFolderLeft) {
    const std::string waiting = waiting_for_installer_text;
    const struct {
        const char* name;
        std::optional<DriverInstallOutcome> download_failure;
        ElevatedRun launch;
        bool library_after;
        bool elevated;
        std::vector<std::string> posts;
        std::optional<std::string> start_refusal = std::nullopt;
    } cases[] = {
        {"installed", {}, {Kind::Ran, 0}, true, true, {waiting, "outcome: PawnIO is installed. Reading the sensors."}},
        {"installed, not elevated", {}, {Kind::Ran, 0}, true, false,
         {waiting, "outcome: PawnIO is installed. Windows lets Varnoke use it only with administrator rights."}},
        {"closed", {}, {Kind::Ran, 0}, false, true, {waiting, "outcome: The installer closed without installing PawnIO."}},
        {"declined", {}, {Kind::Declined, 1223}, true, true,
         {waiting, "outcome: Windows' permission prompt was declined, so nothing was installed."}},
        {"not started", {}, {Kind::Failed, 0x800401F5}, true, true,
         {waiting, "outcome: The installer did not start (Windows error -2147221003). Nothing was installed."}},
        {"download failed", DriverInstallOutcome{DriverInstallOutcome::Kind::DownloadFailed, "it took too long"},
         {Kind::Ran, 0}, true, true, {"outcome: The download did not finish (it took too long). Nothing was installed."}},
        {"refused right before the start", {}, {Kind::Ran, 0}, true, true,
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
        return ElevatedRun{Kind::Ran, 0};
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
