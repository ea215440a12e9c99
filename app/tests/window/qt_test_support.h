#pragma once

#include <QStringList>

#include "window/window_setup.h"

// The Qt warnings logged since the last call.
QStringList take_qt_warnings();
