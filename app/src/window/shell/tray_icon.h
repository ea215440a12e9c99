#pragma once
// The notification-area icon: Windows' own (sys/tray), absent on Windows without it, or on Linux
// a QSystemTrayIcon standing in for it, with its menu and balloon; the icon and tooltip drawn each sample; what a close does
// while the icon exists; and the delayed working-set trim.

#include <functional>
#include <memory>
#include <string>

#include "sys/tray.h"

class QWindow;
struct StartOptions;
struct TrayState;
class UiThread;
struct View;

// The icon, unless --no-tray or no tray host is there; not yet in the notification area. Its
// clicks, menu entries and balloon clicks are posted to tray_event.
std::shared_ptr<TrayState> make_tray(UiThread& ui, const StartOptions& options);

// Gives the View its icon (make_tray); without one it has no notification area, which the
// "Keep recording when closed" switches then say.
void give_tray(View& view, UiThread& ui, const StartOptions& options);

// Puts the icon into the notification area.
void add_tray(View& view);

// Start-up: the window is shown, then the icon added.
void show_window_then_tray(UiThread& ui, QWindow& window);

// A tray event on the UI thread: Open shows the window, BalloonClicked the alerted app, Quit ends
// the program.
void tray_event(View& view, TrayEvent event);

// Each sample, shown or hidden: the load series (from samples with rates only), then the tooltip
// and the drawn icon; only what differs reaches the tray.
void refresh_tray(View& view, bool has_rates);

// The window's close goes through close_to_tray: the window hides at once and is never torn
// down; without the notification area the program ends (View::quit).
void install_close_filter(UiThread& ui, QWindow& window);

// The window was asked to close: true when it hid into the notification area (the first time
// with the balloon, and told_tray stored), false when the program should end.
bool close_to_tray(View& view);

// Started at sign-in the window shows once; 300 ms later it hides when the program can live in
// the notification area (recorded in the View), and is minimised otherwise.
void arm_sign_in_timer(UiThread& ui, QWindow& window);

// The tray's tooltip and icon bytes as the host has them; empty without a tray.
std::string tray_tooltip_shown(const View& view);
std::string tray_pixels_shown(const View& view);

// Whether the icon is in the notification area now.
bool tray_icon_added(const View& view);

// A balloon from the icon; false without one.
bool show_tray_balloon(View& view, const std::string& title, const std::string& text);

// Takes the icon out of the notification area (shutdown).
void remove_tray(View& view);
