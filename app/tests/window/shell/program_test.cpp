// The Linux program started offscreen with its own data folder: one copy per folder, later
// launches hand over and end, and a newer build takes over.
#include <QDateTime>
#include <QFile>
#include <QProcess>
#include <gtest/gtest.h>

#include "../../../engine/tests/scratch_folder.h"
#include "wait_until.h"
#include "settings/instance.h"
#include "sys/files.h"
#include "sys/instance.h"

namespace {

std::optional<InstanceRecord> record_in(const ScratchFolder& folder) {
    return parse_instance_record(read_bytes(folder.file("data/instance.txt")));
}

// Starts the program on the folder's data folder with more arguments.
void start(QProcess& process, const QString& program, const ScratchFolder& folder, QStringList more = {}) {
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process.start(program, QStringList{"--data-dir", QString::fromStdString(folder.file("data"))} + more);
    ASSERT_TRUE(process.waitForStarted(120'000));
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
    ClaimResult held = try_claim_instance(names.mutex, names.event);
    ASSERT_EQ(held.attempt, ClaimAttempt::Claimed);
    QProcess launch;
    start(launch, VARNOKE_PROGRAM, folder, {"--asked-admin", "--startup"});
    ASSERT_TRUE(launch.waitForFinished(120'000));
    EXPECT_EQ(launch.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(launch.exitCode(), 0);
    EXPECT_EQ(path_kind(data), PathKind::Missing);
}

#ifndef _WIN32
// With no display Linux's toolkit would abort inside itself: the program says it needs one,
// names console modes that work without, and ends with its own code, its data folder untouched.
TEST(Program, WithoutADisplayItSaysSo) {
    ScratchFolder folder;
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"}) environment.remove(name);
    process.setProcessEnvironment(environment);
    process.start(VARNOKE_PROGRAM, QStringList{"--data-dir", QString::fromStdString(folder.file("data"))});
    ASSERT_TRUE(process.waitForFinished(120'000));
    EXPECT_EQ(process.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(process.exitCode(), 3);
    EXPECT_EQ(process.readAllStandardOutput().toStdString(),
              "Varnoke shows its window on a display, and none was found (DISPLAY and WAYLAND_DISPLAY are not set). "
              "Its console modes work without one: --report-file, --nerd-check, --locked-check, --act and the others.\n");
    EXPECT_EQ(process.readAllStandardError().toStdString(), "");
    EXPECT_EQ(path_kind(folder.file("data")), PathKind::Missing);
}
#endif
