// The inventory readers' byte parsers, fed any bytes: the EDID name, the storage descriptor,
// the temperature property, the NVMe health log, the interface table, the processor records,
// the battery answer, the Wi-Fi connection's attributes and the list of access points read only
// the block they are given and give plausible values.
//
// Input: one byte choosing the parser, then the bytes.
#include <cstring>

#include "hardware/inventory_parsers.h"
#include "sys/hardware_sources.h"

#include "fuzz_check.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    const size_t n = size - 1;
    const FuzzBlock block(data, size, 1);
    const std::span<const std::byte> bytes = block.bytes();
    switch (data[0] % 9) {
        case 0: fuzz_check_clean_text(edid_monitor_name(bytes)); break;
        case 1: {
            const StorageDescriptor d = parse_storage_descriptor(bytes);
            fuzz_check_clean_text(d.vendor);
            fuzz_check_clean_text(d.product);
            fuzz_check_clean_text(d.revision);
            break;
        }
        case 2:
            if (const auto t = storage_temperature(bytes)) fuzz_check(*t >= 1 && *t <= 149, "a drive temperature is plausible");
            break;
        case 3:
            if (const auto log = nvme_log_in_answer(bytes)) {
                fuzz_check(log->data() >= bytes.data() && log->data() + log->size() == bytes.data() + bytes.size(),
                           "the log lies inside the answer");
                const auto health = drive_health_from_log(*log);
                fuzz_check(health.has_value(), "a found log gives a health");
                if (const auto t = nvme_log_temperature(*log)) fuzz_check(*t >= 1 && *t <= 149, "a log temperature is plausible");
            }
            break;
        case 4:
            for (const InterfaceRow& row : parse_interface_table(bytes)) {
                fuzz_check_clean_text(row.alias);
                fuzz_check_clean_text(row.description);
                fuzz_check(row.guid.size() == 38, "a GUID text has 38 characters");
            }
            break;
        case 5: {
            const ProcessorCounts counts = processor_counts(bytes);
            fuzz_check(counts.performance_cores + counts.efficient_cores <= n / 8, "each core has a record");
            break;
        }
        case 6:
            if (const auto battery = battery_from_information(bytes, "")) {
                fuzz_check(battery->design_capacity_mwh != 0, "a battery has a design capacity");
                fuzz_check(battery->name == "Battery", "a nameless battery is called Battery");
            }
            break;
        case 7:
            if (const auto a = parse_wifi_attributes(bytes))
                fuzz_check(n >= wifi_attributes_bytes, "attributes are read only from a whole record");
            break;
        case 8: {
            // The BSSID sought is the one in the first entry's place when the bytes reach it.
            std::array<std::byte, 6> bssid{};
            if (n >= 8 + 46) std::memcpy(bssid.data(), bytes.data() + 8 + 40, bssid.size());
            if (wifi_bss_centre_khz(bytes, bssid)) fuzz_check(n >= 8 + 360, "a frequency comes from a whole entry");
            break;
        }
    }
    return 0;
}
