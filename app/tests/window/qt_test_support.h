#pragma once

#include <QStringList>
#include <QTest>

#include <ostream>

#include "window/window_setup.h"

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
