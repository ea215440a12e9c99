#include "sys/tray.h"

#include <algorithm>

int tray_icon_size(int small_icon_metric) { return std::clamp(small_icon_metric, 16, 64); }

TrayChange tray_change(std::string_view old_pixels, std::string_view old_tip, std::string_view new_pixels,
                       std::string_view new_tip) {
    return {old_pixels != new_pixels, old_tip != new_tip};
}
