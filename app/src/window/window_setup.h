#pragma once
// Set-up of the Qt Quick window, shared by the program and the UI tests.

#include <QUrl>

#include <optional>
#include <string>

// Chooses the scene graph backend: OpenGL when the renderer variable is exactly "opengl",
// the software renderer otherwise. Must run before the first window is created.
void choose_renderer(const std::optional<std::string>& renderer_variable);

// The address of the main window's QML.
QUrl main_window_url();
