/*
 * Builds the map from pid to hosted service names and decides when to read the running services
 * again. services_due counts passes, and read_services resets that count and clears
 * services_needed, so reads come every 15th pass unless a new service host forces one sooner.
 */
#include "processes/services.h"

#include <cstdint>

#include "base/unicode.h"

ServiceMap build_service_map(const std::vector<ServiceReading>& services) {
    ServiceMap map;
    for (const ServiceReading& s : services) {
        if (s.pid != 0 && !s.display_name.empty()) map[s.pid].push_back(s.display_name);
    }
    return map;
}

bool is_service_host(std::string_view process_name) { return ascii_iequals(process_name, "svchost.exe"); }

bool services_due(uint32_t& service_age, bool new_service_host, bool services_needed) {
    // Stopping at UINT32_MAX keeps the count from wrapping back below 15.
    if (service_age < UINT32_MAX) ++service_age;
    return service_age >= 15 || new_service_host || services_needed;
}

void read_services(ServiceMap& service_map, uint32_t& service_age, bool& services_needed) {
    const auto services = list_running_services();
    service_map = services ? build_service_map(*services) : ServiceMap{};
    service_age = 0;
    services_needed = false;
}
