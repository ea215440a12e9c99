/*
 * Windows side: the drive map asks QueryDosDeviceW for the device behind each drive letter present
 * and sorts the result, and the reverse lookup mirrors the Linux one through Winsock's
 * GetNameInfoW.
 */
#include "sys/drive_map.h"

#include <winsock2.h>
#include <ws2tcpip.h>

#include <cstring>
#include <mutex>

#include "sys/win.h"

std::vector<DriveDevice> drive_device_map() {
    std::vector<DriveDevice> map;
    const DWORD letters = GetLogicalDrives();
    for (int i = 0; i < 26; ++i) {
        // Bit 0 stands for A:, bit 1 for B:, and so on up to Z:.
        if (!(letters & (1u << i))) continue;
        const std::string drive = std::string(1, static_cast<char>('A' + i)) + ":";
        std::u16string device(512, u'\0');
        // The size is counted in UTF-16 units; a letter whose query fails is left out of the map.
        if (QueryDosDeviceW(to_wide(drive).c_str(), reinterpret_cast<wchar_t*>(device.data()), 512) == 0) continue;
        // The answer may hold several NUL-separated targets; only the first is kept.
        std::string text = first_wide_string(device);
        if (!text.empty()) map.push_back({std::move(text), drive});
    }
    sort_drive_map(map);
    return map;
}

std::optional<std::string> reverse_lookup(const IpAddress& ip) {
    // Winsock must be started before GetNameInfoW; call_once does it a single time per process,
    // even with several threads calling.
    static std::once_flag started;
    std::call_once(started, [] {
        WSADATA data{};
        WSAStartup(MAKEWORD(2, 2), &data);
    });
    sockaddr_in6 six{};
    sockaddr_in four{};
    const sockaddr* address = nullptr;
    int size = 0;
    if (ip.v6) {
        six.sin6_family = AF_INET6;
        std::memcpy(&six.sin6_addr, ip.bytes.data(), 16);
        address = reinterpret_cast<const sockaddr*>(&six);
        size = sizeof six;
    } else {
        four.sin_family = AF_INET;
        std::memcpy(&four.sin_addr, ip.bytes.data(), 4);
        address = reinterpret_cast<const sockaddr*>(&four);
        size = sizeof four;
    }
    std::u16string host(1025, u'\0');
    if (GetNameInfoW(address, size, reinterpret_cast<wchar_t*>(host.data()), 1025, nullptr, 0, NI_NAMEREQD) != 0)
        return std::nullopt;
    return host_name_answer(first_wide_string(host));
}
