/*
 * Asks whether a path lies on a network drive. The path is first made full, then
 * full_path_reaches_elsewhere decides, using read_drive_letter to report a letter's drive type and
 * its first DOS device target.
 */
#include "sys/network_drive.h"

#include <vector>

#include "sys/win.h"

namespace {

DriveLetterReading read_drive_letter(char letter) {
    DriveLetterReading reading;
    const wchar_t root[] = {static_cast<wchar_t>(letter), L':', L'\\', L'\0'};
    reading.drive_type = GetDriveTypeW(root);
    const wchar_t name[] = {static_cast<wchar_t>(letter), L':', L'\0'};
    std::vector<wchar_t> targets(MAX_PATH);
    for (;;) {
        const DWORD got = QueryDosDeviceW(name, targets.data(), static_cast<DWORD>(targets.size()));
        if (got != 0) {
            reading.target = from_wide(targets.data());  // the first of the NUL-separated targets
            break;
        }
        // A too-small buffer grows fourfold from MAX_PATH (260, 1040, 4160, 16640, 66560); once
        // the size is past 32768, a further shortage ends the loop with no target.
        if (GetLastError() != ERROR_INSUFFICIENT_BUFFER || targets.size() >= 32768) break;
        targets.resize(targets.size() * 4);
    }
    return reading;
}

}  // namespace

bool path_on_network_drive(std::string_view path) {
    if (path.empty()) return false;
    const std::wstring wide = to_wide(path);
    std::wstring full(MAX_PATH, L'\0');
    for (;;) {
        const DWORD got = GetFullPathNameW(wide.c_str(), static_cast<DWORD>(full.size()), full.data(), nullptr);
        // A path Windows cannot make full is one it cannot open either.
        if (got == 0) return false;
        // On success the count leaves out the NUL, so it is below the size. Otherwise it is the
        // needed size including the NUL, and the buffer is remade at that size.
        if (got < full.size()) {
            full.resize(got);
            break;
        }
        full.assign(got, L'\0');
    }
    return full_path_reaches_elsewhere(from_wide(full), read_drive_letter);
}
