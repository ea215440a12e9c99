#include "sys/locked_lookup.h"

#include <algorithm>
#include <cstring>
#include <string_view>

#include "base/wide.h"

namespace {

std::string until_nul(const char16_t* units, size_t max) {
    size_t n = 0;
    while (n < max && units[n] != 0) ++n;
    return utf16_to_utf8(std::u16string_view(units, n));
}

}  // namespace

std::vector<RmHolder> parse_rm_process_list(std::span<const std::byte> entries, size_t count) {
    std::vector<RmHolder> holders;
    const size_t fit = std::min(count, entries.size() / sizeof(RmProcessInfo));
    for (size_t i = 0; i < fit; ++i) {
        RmProcessInfo info;
        std::memcpy(&info, entries.data() + i * sizeof info, sizeof info);
        RmHolder h;
        h.app_name = until_nul(info.app_name, 256);
        h.service_name = until_nul(info.service_name, 64);
        h.pid = info.pid;
        h.start_time = (uint64_t{info.start_high} << 32) | info.start_low;
        h.app_type = info.app_type;
        holders.push_back(std::move(h));
    }
    return holders;
}

std::vector<uint32_t> parse_pids_using_file(std::span<const std::byte> buffer) {
    std::vector<uint32_t> pids;
    if (buffer.size() < 4) return pids;
    uint32_t count = 0;
    std::memcpy(&count, buffer.data(), 4);
    const size_t fit = buffer.size() < 8 ? 0 : (buffer.size() - 8) / 8;
    const size_t n = std::min<size_t>({count, 1023, fit});
    for (size_t i = 0; i < n; ++i) {
        uint64_t id = 0;
        std::memcpy(&id, buffer.data() + 8 + i * 8, 8);
        if (static_cast<uint32_t>(id) != 0) pids.push_back(static_cast<uint32_t>(id));
    }
    return pids;
}
