/*
 * Platform-free rules shared by both drive-map trees: ordering the map, cutting a UTF-16 answer at
 * its first NUL, and refusing an empty or address-text host name.
 */
#include "sys/drive_map.h"

#include <algorithm>

#include "base/wide.h"

void sort_drive_map(std::vector<DriveDevice>& map) {
    std::stable_sort(map.begin(), map.end(),
                     [](const DriveDevice& a, const DriveDevice& b) { return a.device.size() > b.device.size(); });
}

std::string first_wide_string(std::u16string_view units) {
    return utf16_to_utf8(units.substr(0, std::min(units.find(u'\0'), units.size())));
}

std::optional<std::string> host_name_answer(std::string name) {
    if (name.empty() || parse_ip_text(name)) return std::nullopt;
    return name;
}
