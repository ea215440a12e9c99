#pragma once
// The Windows services that run inside each process, refreshed every few passes.

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "sys/services.h"

// From pid to the display names of the services it hosts, in the order Windows lists them.
using ServiceMap = std::unordered_map<uint32_t, std::vector<std::string>>;

// Services without a host process or without a display name are left out.
ServiceMap build_service_map(const std::vector<ServiceReading>& services);

// Whether a process name is the service host "svchost.exe" (ASCII letters in any case).
bool is_service_host(std::string_view process_name);

// Counts one more pass since the last read of the service list and says whether to read it
// now: every 15th pass, at once when a new service host appeared (its services must be known
// in the pass it is first seen) and while the list has never been read.
bool services_due(uint32_t& service_age, bool new_service_host, bool services_needed);

// Reads the service list into `service_map` (empty when the service manager refuses) and
// starts counting passes again.
void read_services(ServiceMap& service_map, uint32_t& service_age, bool& services_needed);
