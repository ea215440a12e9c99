#pragma once
// Which kernel device path belongs to which drive letter, and the host name of an address.
// Linux has no drive letters: an empty map.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/socket_address.h"

struct DriveDevice {
    std::string device;  // \Device\HarddiskVolume3
    std::string drive;   // C:
    bool operator==(const DriveDevice&) const = default;
};

// Longest device first, so that \Device\HarddiskVolume10 is met before \Device\HarddiskVolume1.
std::vector<DriveDevice> drive_device_map();

// The host name that the name service gives for the address; none when it has none, fails or
// answers with an address text.
std::optional<std::string> reverse_lookup(const IpAddress& ip);

// ---- Plain rules (both trees) ----

// Orders the map longest device first; equal lengths keep their order.
void sort_drive_map(std::vector<DriveDevice>& map);

// The first string of a UTF-16 answer (the units before the first NUL).
std::string first_wide_string(std::u16string_view units);

// A name service's answer as a host name: none when empty or itself an address.
std::optional<std::string> host_name_answer(std::string name);
