#include "sys/net.h"

#include <net/if.h>

#include <filesystem>
#include <fstream>
#include <string>

// Linux keeps the same facts under /sys/class/net/<name>: an interface backed by a device
// counts as hardware, and its counters are statistics/rx_bytes and tx_bytes.

namespace {

namespace fs = std::filesystem;

constexpr uint32_t arphrd_ether = 1;
constexpr uint32_t arphrd_loopback = 772;
constexpr uint32_t if_type_ethernet = 6;
constexpr uint32_t if_type_other = 1;
constexpr uint32_t if_oper_status_down = 2;

std::optional<uint64_t> read_counter(const fs::path& path) {
    std::ifstream in(path);
    uint64_t value = 0;
    if (!(in >> value)) return std::nullopt;
    return value;
}

std::optional<InterfaceReading> read_named(const std::string& name) {
    const fs::path dir = fs::path("/sys/class/net") / name;
    const auto index = read_counter(dir / "ifindex");
    if (!index) return std::nullopt;
    InterfaceReading r;
    r.index = static_cast<uint32_t>(*index);
    std::error_code ec;
    r.status_flags = fs::exists(dir / "device", ec) ? 1 : 0;
    const uint64_t arphrd = read_counter(dir / "type").value_or(0);
    r.type = arphrd == arphrd_loopback ? if_type_software_loopback
             : arphrd == arphrd_ether  ? if_type_ethernet
                                       : if_type_other;
    std::ifstream state_file(dir / "operstate");
    std::string state;
    state_file >> state;
    r.oper_status = state == "up" ? if_oper_status_up : if_oper_status_down;
    r.in_octets = read_counter(dir / "statistics" / "rx_bytes").value_or(0);
    r.out_octets = read_counter(dir / "statistics" / "tx_bytes").value_or(0);
    return r;
}

}  // namespace

std::optional<std::vector<InterfaceReading>> read_interface_table() {
    std::error_code ec;
    fs::directory_iterator it("/sys/class/net", ec);
    if (ec) return std::nullopt;
    std::vector<InterfaceReading> interfaces;
    for (; !ec && it != fs::directory_iterator(); it.increment(ec)) {
        if (auto r = read_named(it->path().filename().string())) interfaces.push_back(*r);
    }
    return interfaces;
}

std::optional<InterfaceReading> read_interface(uint32_t index) {
    char name[IF_NAMESIZE] = {};
    if (!if_indextoname(index, name)) return std::nullopt;
    return read_named(name);
}
