/*
 * Looks up the host name of each address through the given lookup and posts one batch of the pairs
 * found, skipping addresses without a name.
 */
#include "activity/drive_map.h"

void reverse_lookup_worker(const std::vector<IpAddress>& addresses, const std::function<void(NamedAddresses)>& post,
                           const std::function<std::optional<std::string>(const IpAddress&)>& lookup) {
    NamedAddresses named;
    for (const IpAddress& ip : addresses) {
        if (auto name = lookup(ip)) named.emplace_back(ip, std::move(*name));
    }
    post(std::move(named));
}
