/*
 * Linux side: an empty drive map, and a reverse lookup that builds a socket address from the IP's
 * bytes and asks getnameinfo for its name.
 */
#include "sys/drive_map.h"

#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <cstring>

std::vector<DriveDevice> drive_device_map() { return {}; }

std::optional<std::string> reverse_lookup(const IpAddress& ip) {
    sockaddr_storage storage{};
    // size tells getnameinfo which family's structure sits in storage.
    socklen_t size = 0;
    if (ip.v6) {
        auto* a = reinterpret_cast<sockaddr_in6*>(&storage);
        a->sin6_family = AF_INET6;
        std::memcpy(&a->sin6_addr, ip.bytes.data(), 16);
        size = sizeof *a;
    } else {
        auto* a = reinterpret_cast<sockaddr_in*>(&storage);
        a->sin_family = AF_INET;
        std::memcpy(&a->sin_addr, ip.bytes.data(), 4);
        size = sizeof *a;
    }
    char host[1025] = {};
    // NI_NAMEREQD makes the call fail, rather than return the numeric text, when no name is found.
    if (getnameinfo(reinterpret_cast<sockaddr*>(&storage), size, host, sizeof host, nullptr, 0, NI_NAMEREQD) != 0)
        return std::nullopt;
    return host_name_answer(host);
}
