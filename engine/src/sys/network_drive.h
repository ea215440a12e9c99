#pragma once
// Whether a path lies on a drive letter that stands for another host or a device: a mapped
// network drive, or a letter that subst or DefineDosDevice points at a "\\host\share" path or
// a device. Such a path reaches the other host with the credentials of whoever opens it.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

// What Windows says of a drive letter: the kind of drive its root is (GetDriveTypeW, which
// follows the letter to the volume it finally reaches) and the name it stands for
// (QueryDosDeviceW's first target; none when the letter is not defined).
struct DriveLetterReading {
    uint32_t drive_type = 0;
    std::optional<std::string> target;
};

// GetDriveTypeW's kinds.
inline constexpr uint32_t drive_unknown = 0;
inline constexpr uint32_t drive_no_root_dir = 1;
inline constexpr uint32_t drive_removable = 2;
inline constexpr uint32_t drive_fixed = 3;
inline constexpr uint32_t drive_remote = 4;
inline constexpr uint32_t drive_cdrom = 5;
inline constexpr uint32_t drive_ramdisk = 6;

// A remote drive; a letter pointed at anything but a drive letter's folder ("\??\UNC\host\s",
// "\??\pipe\x"); or at a device that is a network redirector, or that holds no file system of
// this PC (no local kind of drive). An undefined letter reaches nothing.
bool drive_reaches_elsewhere(const DriveLetterReading& reading);

// The same for a full path (as GetFullPathNameW gives it): one starting "\\" (a host or a
// device) does; one on a drive letter as that letter, read through `read`; any other does not.
bool full_path_reaches_elsewhere(std::string_view full_path,
                                 const std::function<DriveLetterReading(char letter)>& read);

// Whether the path, made full against the current folder as Windows opens it, reaches another
// host or a device that way. Linux: false (see network_drive_posix.cpp).
bool path_on_network_drive(std::string_view path);
