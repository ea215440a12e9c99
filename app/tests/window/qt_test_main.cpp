// Test entry for the UI tests: one QApplication on the offscreen platform, and every Qt
// warning (QML errors and binding loops included) recorded so a test can fail on it.

#include <QApplication>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "qt_test_support.h"

namespace {
QStringList g_warnings;

void record_message(QtMsgType type, const QMessageLogContext&, const QString& text) {
    if (type != QtDebugMsg && type != QtInfoMsg) g_warnings.append(text);
    fprintf(stderr, "%s\n", qPrintable(text));
}
}  // namespace

QStringList take_qt_warnings() {
    QStringList taken;
    taken.swap(g_warnings);
    return taken;
}

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
#ifndef _WIN32
    // What Qt keeps for the user (the file dialog's last folders) goes to a folder of the run's own,
    // for the windows and programs the tests start too, not into the user's home.
    const QTemporaryDir config;
    qputenv("XDG_CONFIG_HOME", config.path().toUtf8());
#endif
    choose_renderer(std::nullopt);
    qInstallMessageHandler(record_message);
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
