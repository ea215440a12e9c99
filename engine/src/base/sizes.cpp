#include "base/sizes.h"

#include <cmath>

#include <fmt/format.h>

#include "base/numbers.h"

namespace {

constexpr double kb = 1024.0;
constexpr double mb = 1024.0 * 1024.0;
constexpr double gb = 1024.0 * 1024.0 * 1024.0;

// fmt rounds half to even on the exact binary value, on both trees.
std::string fixed(double value, int decimals, std::string_view unit) {
    return fmt::format("{:.{}f}{}", value, decimals, unit);
}

double clamp_rate(double rate) { return std::isnan(rate) || rate < 0 ? 0.0 : rate; }

}  // namespace

std::string format_bytes(uint64_t bytes) {
    const double count = static_cast<double>(bytes);
    const double m = count / mb;
    if (m < 0.05) return "0 MB";
    if (m < 99.95) return fixed(m, 1, " MB");
    if (m < 999.5) return fixed(m, 0, " MB");
    const double g = count / gb;
    if (g < 9.995) return fixed(g, 2, " GB");
    if (g < 99.95) return fixed(g, 1, " GB");
    return fixed(g, 0, " GB");
}

std::pair<std::string, std::string> format_bytes_apart(uint64_t first, uint64_t second) {
    std::pair<std::string, std::string> texts{format_bytes(first), format_bytes(second)};
    if (texts.first != texts.second || first == second) return texts;
    const auto in_bytes = [](uint64_t bytes) { return thousands_text(bytes) + (bytes == 1 ? " byte" : " bytes"); };
    return {in_bytes(first), in_bytes(second)};
}

std::string format_size_pair(uint64_t down, uint64_t up) {
    return fmt::format("{} down, {} up", format_bytes(down), format_bytes(up));
}

std::string format_mb(double bytes_per_second) {
    const double m = clamp_rate(bytes_per_second) / mb;
    if (m < 0.05) return "0 MB/s";
    if (m < 99.95) return fixed(m, 1, " MB/s");
    return fixed(m, 0, " MB/s");
}

std::string format_kb_mb(double bytes_per_second) {
    const double rate = clamp_rate(bytes_per_second);
    const double k = rate / kb;
    if (k < 0.5) return "0 KB/s";
    if (k < 999.5) return fixed(k, 0, " KB/s");
    return format_mb(rate);
}
