#include "console/alert_test.h"

#include <cstdio>
#include <string_view>

#include "sys/tray.h"

namespace {

std::string_view alert_outcome(std::chrono::milliseconds shown) {
    const std::unique_ptr<Tray> tray = tray_create(nullptr);
    if (!tray) return "Could not make the window the notification area talks to.";
    const bool taken = tray_show_balloon(*tray, "Varnoke test alert", "A rule that tells you shows like this.");
    pump_messages_for(shown);
    tray_remove(*tray);
    return taken ? "Windows took the alert." : "Windows refused the alert.";
}

}  // namespace

int run_alert_test(std::chrono::milliseconds shown) {
    const std::string_view message = alert_outcome(shown);
    std::fwrite(message.data(), 1, message.size(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
    return 0;
}
