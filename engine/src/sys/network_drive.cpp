#include "sys/network_drive.h"

#include "base/unicode.h"

namespace {

bool drive_letter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

// "C:" or "C:\...".
bool drive_path(std::string_view path) {
    return path.size() >= 2 && drive_letter(path[0]) && path[1] == ':' && (path.size() == 2 || path[2] == '\\');
}

// The redirectors through which Windows reaches other hosts under a device name of their own;
// any other network file system reads as a remote drive.
constexpr std::string_view network_redirectors[] = {"Mup", "LanmanRedirector", "WebDavRedirector", "RdpDr"};

}  // namespace

bool drive_reaches_elsewhere(const DriveLetterReading& reading) {
    if (reading.drive_type == drive_remote) return true;
    if (!reading.target) return false;
    const std::string_view target = *reading.target;
    if (target.starts_with("\\??\\")) return !drive_path(target.substr(4));
    constexpr std::string_view devices = "\\Device\\";
    if (!target.starts_with(devices)) return true;
    const std::string_view rest = target.substr(devices.size());
    const std::string_view device = rest.substr(0, rest.find('\\'));
    for (const std::string_view redirector : network_redirectors)
        if (ascii_iequals(device, redirector)) return true;
    switch (reading.drive_type) {
        case drive_removable:
        case drive_fixed:
        case drive_cdrom:
        case drive_ramdisk: return false;
        default: return true;
    }
}

bool full_path_reaches_elsewhere(std::string_view full_path,
                                 const std::function<DriveLetterReading(char letter)>& read) {
    if (full_path.starts_with("\\\\") || full_path.starts_with("//")) return true;
    if (full_path.size() < 2 || !drive_letter(full_path[0]) || full_path[1] != ':') return false;
    return drive_reaches_elsewhere(read(full_path[0]));
}
