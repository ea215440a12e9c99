#pragma once

#include <QByteArray>
#include <QFile>
#include <QStringList>
#include <QTest>

#include <ostream>

#include "window/window_setup.h"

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

// Waits up to twenty seconds for the condition, running Qt's events meanwhile.
template <class Test>
bool eventually(Test test) {
    for (int i = 0; i < 2000; ++i) {
        if (test()) return true;
        QTest::qWait(10);
    }
    return false;
}

// A file's bytes; empty when it cannot be read.
inline QByteArray read_file_bytes(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}
