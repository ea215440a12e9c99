#pragma once
// The firmware's SMBIOS tables: memory sticks and slots, the system, board and firmware texts,
// and the processor's rated and highest clocks. Pure functions over the table's bytes.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "hardware/inventory.h"

struct FirmwareFacts {
    std::vector<MemoryStick> memory_sticks;
    std::optional<uint32_t> memory_slots;
    std::string system_maker;
    std::string system_model;
    std::string board_maker;
    std::string board_model;
    std::string firmware_vendor;
    std::string firmware_version;
    std::string firmware_date;
    std::optional<uint32_t> rated_mhz;  // the processor's Current Speed
    std::optional<uint32_t> max_mhz;    // its Max Speed
};

// Walks the SMBIOS structures (the table data, without any header).
FirmwareFacts parse_smbios_structures(std::span<const std::byte> data);

// Windows' raw SMBIOS answer: an 8-byte header whose 32-bit length at offset 4 counts the data after it.
FirmwareFacts parse_raw_smbios(std::span<const std::byte> buffer);

// "03/15/2023" gives "15 March 2023"; a text that is no such date comes back trimmed.
std::string firmware_date_text(std::string_view text);
