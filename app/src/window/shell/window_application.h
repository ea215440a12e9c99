#pragma once
// The window's application object. On Windows a QGuiApplication: the program links no Qt
// Widgets, its notification-area icon and file dialogs being Windows' own. Elsewhere a
// QApplication, which the toolkit's notification-area icon and dialogs need.

#ifdef _WIN32
#include <QGuiApplication>
using WindowApplication = QGuiApplication;
#else
#include <QApplication>
using WindowApplication = QApplication;
#endif
