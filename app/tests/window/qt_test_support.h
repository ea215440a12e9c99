#pragma once

#include <QByteArray>
#include <QFile>
#include <QStringList>
#include <QTest>

#include <ostream>

#include "window/shell/window_setup.h"

// In the Windows tree the UI tests run under Wine: a test that cannot hold there is skipped,
// saying why.
#ifdef _WIN32
#define SKIP_UNDER_WINE(reason) GTEST_SKIP() << "under Wine: " << (reason)
#else
#define SKIP_UNDER_WINE(reason) static_cast<void>(0)
#endif

// The Qt warnings logged since the last call.
QStringList take_qt_warnings();

// Failure messages show Qt strings as text.
inline void PrintTo(const QString& text, std::ostream* out) { *out << '"' << text.toStdString() << '"'; }

// Waits for the condition, running Qt's events meanwhile; gives up after two minutes, a bound
// that only a fault reaches, however slow or loaded the machine.
template <class Test>
bool eventually(Test test) {
    return QTest::qWaitFor(test, 120'000);
}

// A file's bytes; empty when it cannot be read.
inline QByteArray read_file_bytes(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}
