/*
 * Shows one tray balloon, keeps it up for the given time, removes the icon and prints one sentence
 * on whether Windows accepted it.
 */
#include "console/alert_test.h"

#include <string_view>

#include "console/console_output.h"
#include "sys/tray.h"

namespace {

std::string_view alert_outcome(std::chrono::milliseconds shown) {
    if (!tray_present())
        return "The alert test shows its alert in Windows' notification area, which this system does not have.";
    const std::unique_ptr<Tray> tray = tray_create(nullptr);
    if (!tray) return "Could not make the window the notification area talks to.";
    const bool taken = tray_show_balloon(*tray, "Varnoke test alert", "A rule that tells you shows like this.");
    pump_messages_for(shown);
    tray_remove(*tray);
    // The outcome reports what tray_show_balloon returned, not whether anyone saw the balloon.
    return taken ? "Windows took the alert." : "Windows refused the alert.";
}

}  // namespace

int run_alert_test(std::chrono::milliseconds shown) {
    print_out(std::string(alert_outcome(shown)) + "\n");
    return 0;
}
