#include "sys/tray.h"

#include <algorithm>

int tray_icon_size(int small_icon_metric) { return std::clamp(small_icon_metric, 16, 64); }

TrayChange tray_change(std::string_view old_pixels, std::string_view old_tip, std::string_view new_pixels,
                       std::string_view new_tip) {
    return {old_pixels != new_pixels, old_tip != new_tip};
}

bool tray_icon_present(bool add_ok, uint32_t add_error, bool modify_ok) {
    constexpr uint32_t error_timeout = 1460;
    return add_ok || (add_error == error_timeout && modify_ok);
}

bool tray_add_again(std::chrono::steady_clock::duration since_first_try) {
    return since_first_try < tray_add_retry_time;
}
