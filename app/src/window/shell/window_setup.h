#pragma once
// Set-up of the Qt Quick window, shared by the program, the probe and the UI tests.

#include <QStringList>
#include <QUrl>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "actions/log_memory.h"
#include "sys/icons.h"

struct CardLibrary;
class MainWindow;
class SamplerControl;
struct StartOptions;
struct View;
class QQmlApplicationEngine;
class QQuickWindow;
class UiGlobalsHolder;
class UiThread;

// Chooses the scene graph backend: OpenGL when the renderer variable is exactly "opengl",
// the software renderer otherwise; and the Basic controls style. Must run before any QML loads.
void choose_renderer(const std::optional<std::string>& renderer_variable);

// Keeps Qt's plugin search to the plugins linked in (a static Qt) or its own installation's
// folder (a shared one), never the program's folder, which Qt adds itself when the application
// object is made. Runs before the application object exists and again once it does.
void keep_plugins_to_own_folders();

// The address of the main window's QML.
QUrl main_window_url();

// The window's default text family: "Segoe UI Variable Text" where it is installed, else
// "Segoe UI" (which the system stands another font in for where it is missing too).
QString default_text_family(const QStringList& installed);

// Loads Main.qml into engine with the holder's globals as its singletons and gives the holder
// the window. Returns the window, or null when the QML did not load.
QQuickWindow* load_main_window(QQmlApplicationEngine& engine, UiGlobalsHolder& holder);

// The window road's start as far as it goes so far: loads Main.qml (load_main_window), then
// writes the start values: the app's name and the start theme. Returns the window or null.
QQuickWindow* start_main_window(QQmlApplicationEngine& engine, UiGlobalsHolder& holder, const StartOptions& options);

// The theme's start-up writes, once the window exists: the colour scheme from --theme, the
// Windows accent colours unless --accent-default, and the icon font.
void apply_start_theme(UiGlobalsHolder& holder, const StartOptions& options);

// How long the window waits for another writer's lock on actions.log. Its saves run on the UI
// thread, which must not stall for seconds (Windows calls a window that has not answered for 5 s
// "Not Responding"); an entry it could not save stays in memory and is tried again every minute
// and at exit, so a short wait loses nothing. A copy of Varnoke mid-save holds the lock for well
// under a second.
inline constexpr LogLockWait window_log_lock_wait{1'000, 2'000};

// The View the window starts with, as the program and the probe make it: the command line's
// options, the user's settings, rules, action log and history folder from the data folder,
// and the start page, search and sort. The program adds what only it has (tray, quit, the
// actions' system calls).
std::unique_ptr<View> start_view(UiGlobalsHolder& globals, const std::vector<std::string>& args,
                                 const std::string& data_folder, std::shared_ptr<const CardLibrary> cards,
                                 std::shared_ptr<SamplerControl> sampler, uint32_t own_pid,
                                 std::optional<std::string> program_path);

// What reads a program file's icon at an edge in pixels (icon_pixels in the program).
using IconReader = std::function<std::optional<IconImage>(const std::string& path, uint32_t size)>;

// Sizes the images by the display scale: the program icons that the sampler and the Startup
// page extract (20 logical pixels), and the program's own icon as the window's small (22) and
// large (48) images, with the flag that the small one exists.
void size_images_by_scale(View& view, double scale, const IconReader& read);

// Connects the process list's handlers, the sidebar's page switch and the Nerd out shortcut:
// every window that shows the list has both.
void connect_process_list(UiThread& ui, MainWindow& window);

// Connects every page's handlers to the app state the UI thread holds and writes what the
// pages show from the start (Settings, About, licences with --notices, Nerd out at start, the
// test panels, the Disk and network start options). The view must be set already.
void connect_pages(UiThread& ui, UiGlobalsHolder& globals);
