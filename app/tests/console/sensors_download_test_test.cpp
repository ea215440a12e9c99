// The --sensors-download-test console mode: its usage line, and a failed download's lines.
#include "console/sensors_download_test.h"

#include <gtest/gtest.h>

#include "scratch_folder.h"
#include "sys/env.h"
#include "sys/files.h"

namespace {

// Holds what one run of the mode gives back: its exit code and all its printed text, joined in the
// order it came.
struct DownloadRun {
    int code = 0;
    std::string text;
};

// Passes a printer that appends each piece to p.text, so a test can compare the whole printout as
// one string.
DownloadRun run_mode(const std::vector<std::string>& args, const InstallerSource& source) {
    DownloadRun p;
    p.code = sensors_download_test_mode(args, source, [&p](std::string_view text) { p.text += text; });
    return p;
}

}  // namespace

TEST(SensorsDownloadTest, WithoutAFolderPrintsTheUsage) {
    const DownloadRun p = run_mode({"--sensors-download-test"}, {});
    EXPECT_EQ(p.code, 2);
    EXPECT_EQ(p.text, "Give a folder: --sensors-download-test <folder>\n");
}

TEST(SensorsDownloadTest, AFailedDownloadIsReportedAndTheFolderDeleted) {
    ScratchFolder folder;
    const std::string test_folder = join_path(folder.path(), "Varnoke-sensors-test");
    // Names a host under the reserved .invalid domain, which never resolves, so the download fails
    // without reaching the network; the port and release path stay as they are, so the printed
    // address can be checked.
    const InstallerSource offline{"nonexistent.invalid", 443, driver_release_path};
    const DownloadRun p = run_mode({"--sensors-download-test", folder.path()}, offline);
    EXPECT_EQ(p.code, 1);
    EXPECT_EQ(p.text, "Downloading https://nonexistent.invalid" + std::string(driver_release_path) + " into " +
                          test_folder + "\n"
                          "The download did not finish (github.com could not be reached). Nothing was installed.\n"
                          "Deleted " + test_folder + ".\n");
    // After the failed download, the mode has removed the folder it made inside the scratch
    // folder.
    EXPECT_EQ(path_kind(test_folder), PathKind::Missing);
}
