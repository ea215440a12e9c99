#pragma once

#include <QStringList>

#include <ostream>

#include "window/window_setup.h"

// The Qt warnings logged since the last call.
QStringList take_qt_warnings();

// Failure messages show Qt strings as text.
inline void PrintTo(const QString& text, std::ostream* out) { *out << '"' << text.toStdString() << '"'; }
