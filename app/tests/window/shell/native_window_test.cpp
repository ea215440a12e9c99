// The probe and the program on Windows' own platform (Windows tree, on a display): every page is
// drawn, the notification-area icon is added, and the program's window opens, samples and
// closes when Windows asks it to.
#include <QDir>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QSet>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "page_pictures.h"
#include "qt_test_support.h"
#include "sys/winlist.h"
#include "wait_until.h"

namespace {

// The environment of a program on the windows platform with every Qt message on standard error.
QProcessEnvironment native_environment() {
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("windows"));
    environment.insert(QStringLiteral("QT_FORCE_STDERR_LOGGING"), QStringLiteral("1"));
    for (const char* name : {"VARNOKE_PROBE_PAGES", "VARNOKE_PROBE_DIR", "VARNOKE_PROBE_SAMPLES",
                             "VARNOKE_PROBE_HARDWARE_SAMPLES", "VARNOKE_RENDERER"})
        environment.remove(QString::fromLatin1(name));
    return environment;
}

// The visible top-level window titled "Varnoke" that the process made; 0 when there is none.
WindowHandle program_window(uint32_t pid) {
    for (const WindowReading& window : read_top_level_windows(WindowScope::Visible))
        if (window.pid == pid && window.title == "Varnoke") return window.hwnd;
    return 0;
}

bool history_recorded(const QString& data_folder) {
    const QFileInfoList files = QDir(data_folder + "/history").entryInfoList(QDir::Files);
    return std::any_of(files.begin(), files.end(), [](const QFileInfo& file) { return file.size() > 0; });
}

}  // namespace

TEST(NativeWindow, ProbeDrawsEveryPageAndAddsTheNotificationAreaIcon) {
    const QStringList pages = {"processes", "now", "history", "disk-and-network", "rules", "action-log", "windows",
                               "startup", "system-info", "locked-files", "report", "settings", "about"};
    const QString folder = QStringLiteral(VARNOKE_PROBE_PICTURES "/windows-platform");
    QDir(folder).removeRecursively();
    ASSERT_TRUE(QDir().mkpath(folder));
    QTemporaryDir data;
    ASSERT_TRUE(data.isValid());
    QProcess probe;
    QProcessEnvironment environment = native_environment();
    environment.insert(QStringLiteral("VARNOKE_PROBE_DIR"), folder);
    environment.insert(QStringLiteral("VARNOKE_PROBE_PAGES"), QStringLiteral("all"));
    environment.insert(QStringLiteral("VARNOKE_PROBE_SAMPLES"), QStringLiteral("2"));
    probe.setProcessEnvironment(environment);
    probe.start(QStringLiteral(VARNOKE_PROBE), {"--data-dir", data.path()});
    ASSERT_TRUE(probe.waitForFinished(180'000));
    const QString errors = QString::fromUtf8(probe.readAllStandardError());
    ASSERT_EQ(probe.exitCode(), 0) << errors.toStdString();

    EXPECT_EQ(read_file_bytes(folder + "/tray.txt"), "added\n");
    for (const char* name : {"contract.json", "objects.txt", "accessible.txt", "window.png"})
        EXPECT_FALSE(read_file_bytes(folder + "/" + name).isEmpty()) << name;
    expect_page_pictures_drawn(folder, pages);
}

// What the program wrote on standard error, without the two lines Qt's windows platform writes
// under Wine, which has neither per-monitor DPI awareness version 2 nor non-client DPI scaling.
QStringList program_errors(QProcess& program) {
    QStringList lines = QString::fromUtf8(program.readAllStandardError()).split('\n', Qt::SkipEmptyParts);
    lines.removeIf([](const QString& line) {
        return line.contains("SetProcessDpiAwarenessContext(DPI_AWARENESS_CONTEXT_PER_MONITOR_AWARE_V2) failed") ||
               line.contains("EnableNonClientDpiScaling() failed");
    });
    return lines;
}

// Asked to close, the window ends the program without the notification-area icon, and hides into
// the icon with it (the setting to keep running is on by default). The history, flushed every
// minute, shows that samples were taken.
TEST(NativeWindow, ProgramOpensSamplesAndAnswersAClose) {
    for (const bool tray : {false, true}) {
        SCOPED_TRACE(tray ? "with the icon" : "without the icon");
        QTemporaryDir data;
        ASSERT_TRUE(data.isValid());
        QProcess program;
        program.setProcessEnvironment(native_environment());
        QStringList args{"--data-dir", data.path()};
        if (!tray) args << "--no-tray";
        program.start(QStringLiteral(VARNOKE_PROGRAM), args);
        ASSERT_TRUE(program.waitForStarted(120'000)) << program.errorString().toStdString();
        const auto pid = static_cast<uint32_t>(program.processId());
        WindowHandle window = 0;
        ASSERT_TRUE(wait_until([&] { return (window = program_window(pid)) != 0; }, std::chrono::seconds(120)));
        if (!tray) {
            ASSERT_TRUE(wait_until([&] { return history_recorded(data.path()); }, std::chrono::seconds(180)));
        }

        EXPECT_EQ(ask_window_to_close(window, pid).kind, WindowActionResult::Done);
        if (tray) {
            EXPECT_TRUE(wait_until([&] { return program_window(pid) == 0; }, std::chrono::seconds(120)));
            EXPECT_EQ(program.state(), QProcess::Running);
            program.kill();
            program.waitForFinished(120'000);
        } else {
            ASSERT_TRUE(program.waitForFinished(120'000));
            EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
            EXPECT_EQ(program.exitCode(), 0);
        }
        EXPECT_EQ(program_errors(program), QStringList());
    }
}

// The released program (stripped, signed, linked with only the plugins it loads) opens its window
// on Windows' own platform and ends when asked to close, as the tested one does.
TEST(NativeWindow, ReleasedProgramOpensAndAnswersAClose) {
    const QString files = qEnvironmentVariable("VARNOKE_RELEASE_FILES");
    if (files.isEmpty()) GTEST_SKIP() << "VARNOKE_RELEASE_FILES is not set (ctest sets it)";
    QTemporaryDir data;
    ASSERT_TRUE(data.isValid());
    QProcess program;
    program.setProcessEnvironment(native_environment());
    program.start(QStringLiteral("Z:") + files + QStringLiteral("/varnoke.exe"), {"--data-dir", data.path(), "--no-tray"});
    ASSERT_TRUE(program.waitForStarted(120'000)) << program.errorString().toStdString();
    const auto pid = static_cast<uint32_t>(program.processId());
    WindowHandle window = 0;
    ASSERT_TRUE(wait_until([&] { return (window = program_window(pid)) != 0; }, std::chrono::seconds(120)));
    EXPECT_EQ(ask_window_to_close(window, pid).kind, WindowActionResult::Done);
    ASSERT_TRUE(program.waitForFinished(120'000));
    EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(program.exitCode(), 0);
    EXPECT_EQ(program_errors(program), QStringList());
}
