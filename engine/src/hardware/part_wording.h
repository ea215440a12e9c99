#pragma once
// Small wording rules the part sections and the sensor views share: sizes, clocks, counts,
// links, makers and the filler texts firmware puts where a maker or model should be.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "base/ui_rows.h"
#include "hardware/inventory.h"

// Binary units: "0 MB", "1023 MB", "16 GB", "1.8 TB".
std::string capacity_text(uint64_t bytes);
// "999 MHz", "3.6 GHz".
std::string clock_text(uint32_t mhz);
// "1,234,567".
std::string grouped_count_text(uint64_t count);
// A firmware filler ("To Be Filled By O.E.M.", "Default string", empty) rather than a real name.
bool is_placeholder(std::string_view text);
// The "Connection" row of a PCI Express device; `noun` names it ("the drive").
PartRow pcie_connection_row(const PcieLink& link, std::string_view noun);
// A drive speed in MB/s: "3,512", "412", "61.2", "1.23".
std::string format_drive_speed(double bytes_per_second);
// A link speed: "100 Mbps", "1 Gbps", "2.5 Gbps".
std::string link_speed_text(uint64_t bits_per_second);
// Memory in whole GB when close to a whole number of GiB, else as capacity_text writes it.
std::string card_memory_text(uint64_t bytes);

// A board or PC maker's short display name: "ASUS" for "ASUSTeK COMPUTER INC.".
std::string board_maker_name(std::string_view text);
// "a", "a and b", "a, b and c".
std::string join_with_and(const std::vector<std::string>& texts);
// "Samsung 1 TB and WD 512 GB" for the listed drive positions.
std::string drive_list_text(const HardwareInfo& info, const std::vector<size_t>& positions);
// The listed drives' health in one sentence; empty when a drive gives no report.
std::string drive_health_note(const std::vector<DriveInfo>& drives, const std::vector<size_t>& positions);
// The adapter that answers "is a network connected" everywhere: the first connected one with a
// known link speed, else the first connected one; null when none is connected.
const NetworkAdapter* connected_adapter(const std::vector<NetworkAdapter>& adapters);
// "Ethernet", "Wi-Fi" or "Connected" by the adapter's kind.
std::string_view link_kind_word(const NetworkAdapter& adapter);
// "Ethernet at 1 Gbps" for the first connected adapter with a link speed; empty without one.
std::string network_link_text(const std::vector<NetworkAdapter>& adapters);
// The first character upper-cased (it may become more than one), the rest unchanged.
std::string capitalize_first(std::string_view text);

// Memory in use of the total, both in one unit with one decimal: "3.8 of 23.5 GB" (from 1 GiB of
// total), else "512 of 900 MB". The Memory part's line and its Summary tile say it alike.
std::string memory_in_use_text(uint64_t used, uint64_t total);
