#pragma once
// The host-name look-up over a list of addresses, run on a worker thread.
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "sys/drive_map.h"

using NamedAddresses = std::vector<std::pair<IpAddress, std::string>>;

// Looks each address up in order and posts the (address, host name) pairs that have a name.
void reverse_lookup_worker(const std::vector<IpAddress>& addresses, const std::function<void(NamedAddresses)>& post,
                           const std::function<std::optional<std::string>(const IpAddress&)>& lookup = reverse_lookup);
