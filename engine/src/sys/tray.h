#pragma once
// The notification-area icon: a hidden window that Windows talks to, the icon with its tooltip
// and balloons, and the events a user raises on it. UI thread only.

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

enum class TrayEvent : uint8_t { Open = 0, Quit = 1, BalloonClicked = 2, TaskbarCreated = 3 };

// Called on the UI thread from inside the tray window's procedure; it should only post the
// event on, never do the work there.
using TrayEventSink = std::function<void(TrayEvent)>;

struct TrayHandles;

// The icon and its window; destroying it takes the icon out of the notification area.
class Tray {
public:
    explicit Tray(std::unique_ptr<TrayHandles> handles);
    Tray(Tray&&) noexcept;
    Tray& operator=(Tray&&) noexcept;
    ~Tray();

    std::string tip = "Varnoke";  // the tooltip Windows has
    std::string pixels;           // the drawn icon's pixels Windows has
    int size = 16;                // edge of the icon in pixels
    bool added = false;           // whether Windows holds the icon now

    TrayHandles& handles() { return *handles_; }

private:
    std::unique_ptr<TrayHandles> handles_;
};

// Whether the system has Windows' notification area to make a tray in; the stand-in has none.
bool tray_present();

// Makes the hidden window and loads the program's icon; none when the window cannot be made.
// The sink receives the events that the icon, its menu and its balloons raise.
std::unique_ptr<Tray> tray_create(TrayEventSink sink);

// Puts the icon into the notification area; `added` tells whether Windows took it. While
// Explorer starts (a sign-in on a slow PC), the add may time out and yet leave the icon there:
// a timed-out add is followed by a change of the icon, which succeeds only when it exists.
void tray_add(Tray& tray);

// Whether the icon is in the notification area after an add: the add succeeded, or it failed
// with add_error ERROR_TIMEOUT (1460) and the change asked next (modify_ok) found the icon.
bool tray_icon_present(bool add_ok, uint32_t add_error, bool modify_ok);

// A failed add is tried again every tray_add_retry_interval while less than tray_add_retry_time
// has passed since the first try.
inline constexpr std::chrono::seconds tray_add_retry_interval{5};
inline constexpr std::chrono::seconds tray_add_retry_time{180};
bool tray_add_again(std::chrono::steady_clock::duration since_first_try);

// Gives Windows a new icon (size × size pixels, 4 bytes each, blue, green, red, alpha, rows top
// to bottom) and tooltip; only what differs from the last call reaches Windows.
void tray_update(Tray& tray, std::string_view pixels, std::string_view tip);

// Shows a balloon, adding the icon first when it is not there; true when Windows took it.
bool tray_show_balloon(Tray& tray, std::string_view title, std::string_view text);

// Takes the icon out of the notification area.
void tray_remove(Tray& tray);

// The icon's edge in pixels for the system's small-icon metric: 16 to 64.
int tray_icon_size(int small_icon_metric);

// What a new icon and tooltip change against the ones Windows has.
struct TrayChange {
    bool icon = false;
    bool tip = false;
};
TrayChange tray_change(std::string_view old_pixels, std::string_view old_tip, std::string_view new_pixels,
                       std::string_view new_tip);

// Handles the UI thread's window messages for the given time (the console modes' wait).
void pump_messages_for(std::chrono::milliseconds time);

// Trims the program's working set.
void trim_working_set();
