#include "base/socket_address.h"

#include <fmt/format.h>

#include <vector>

namespace {

bool is_mapped(const IpAddress& ip) {
    if (!ip.v6) return false;
    for (int i = 0; i < 10; ++i)
        if (ip.bytes[i] != 0) return false;
    return ip.bytes[10] == 0xff && ip.bytes[11] == 0xff;
}

std::optional<std::array<uint8_t, 4>> parse_v4(std::string_view text) {
    std::array<uint8_t, 4> out{};
    size_t part = 0;
    size_t at = 0;
    while (part < 4) {
        size_t end = at;
        unsigned value = 0;
        while (end < text.size() && end - at < 4 && text[end] >= '0' && text[end] <= '9')
            value = value * 10 + unsigned(text[end++] - '0');
        if (end == at || end - at > 3 || value > 255) return std::nullopt;
        out[part++] = static_cast<uint8_t>(value);
        if (part < 4) {
            if (end >= text.size() || text[end] != '.') return std::nullopt;
            at = end + 1;
        } else if (end != text.size()) {
            return std::nullopt;
        }
    }
    return out;
}

// The 16-bit groups of one side of "::"; a dotted tail counts as two groups.
std::optional<std::vector<uint16_t>> parse_groups(std::string_view text, bool tail_may_be_v4) {
    std::vector<uint16_t> groups;
    if (text.empty()) return groups;
    size_t at = 0;
    while (true) {
        const size_t colon = text.find(':', at);
        const std::string_view piece = text.substr(at, colon == std::string_view::npos ? std::string_view::npos : colon - at);
        if (colon == std::string_view::npos && tail_may_be_v4 && piece.find('.') != std::string_view::npos) {
            const auto v4 = parse_v4(piece);
            if (!v4) return std::nullopt;
            groups.push_back(static_cast<uint16_t>((*v4)[0] << 8 | (*v4)[1]));
            groups.push_back(static_cast<uint16_t>((*v4)[2] << 8 | (*v4)[3]));
            return groups;
        }
        if (piece.empty() || piece.size() > 4) return std::nullopt;
        unsigned value = 0;
        for (const char c : piece) {
            const int digit = c >= '0' && c <= '9' ? c - '0'
                              : c >= 'a' && c <= 'f' ? c - 'a' + 10
                              : c >= 'A' && c <= 'F' ? c - 'A' + 10
                                                     : -1;
            if (digit < 0) return std::nullopt;
            value = value * 16 + unsigned(digit);
        }
        groups.push_back(static_cast<uint16_t>(value));
        if (colon == std::string_view::npos) return groups;
        at = colon + 1;
    }
}

}  // namespace

IpAddress unmapped(const IpAddress& ip) {
    if (!is_mapped(ip)) return ip;
    return IpAddress::v4(ip.bytes[12], ip.bytes[13], ip.bytes[14], ip.bytes[15]);
}

std::string ip_text(const IpAddress& ip) {
    if (!ip.v6) return fmt::format("{}.{}.{}.{}", ip.bytes[0], ip.bytes[1], ip.bytes[2], ip.bytes[3]);
    if (is_mapped(ip)) return "::ffff:" + ip_text(unmapped(ip));
    uint16_t groups[8];
    for (int i = 0; i < 8; ++i) groups[i] = static_cast<uint16_t>(ip.bytes[2 * i] << 8 | ip.bytes[2 * i + 1]);
    // The longest run of two or more zero groups (the first of equal runs) becomes "::".
    int best = -1;
    int best_len = 1;
    for (int i = 0; i < 8;) {
        if (groups[i] != 0) {
            ++i;
            continue;
        }
        int j = i;
        while (j < 8 && groups[j] == 0) ++j;
        if (j - i > best_len) {
            best = i;
            best_len = j - i;
        }
        i = j;
    }
    std::string text;
    for (int i = 0; i < 8; ++i) {
        if (i == best) {
            text += "::";
            i += best_len - 1;
            continue;
        }
        if (!text.empty() && text.back() != ':') text += ':';
        text += fmt::format("{:x}", groups[i]);
    }
    return text;
}

std::optional<IpAddress> parse_ip_text(std::string_view text) {
    if (text.find(':') == std::string_view::npos) {
        const auto v4 = parse_v4(text);
        if (!v4) return std::nullopt;
        return IpAddress::v4((*v4)[0], (*v4)[1], (*v4)[2], (*v4)[3]);
    }
    std::vector<uint16_t> groups;
    const size_t gap = text.find("::");
    if (gap == std::string_view::npos) {
        const auto all = parse_groups(text, true);
        if (!all || all->size() != 8) return std::nullopt;
        groups = *all;
    } else {
        if (text.find("::", gap + 1) != std::string_view::npos) return std::nullopt;
        const auto head = parse_groups(text.substr(0, gap), false);
        const auto tail = parse_groups(text.substr(gap + 2), true);
        if (!head || !tail || head->size() + tail->size() > 7) return std::nullopt;
        groups = *head;
        groups.resize(8 - tail->size(), 0);
        groups.insert(groups.end(), tail->begin(), tail->end());
    }
    IpAddress ip{true, {}};
    for (int i = 0; i < 8; ++i) {
        ip.bytes[2 * i] = static_cast<uint8_t>(groups[i] >> 8);
        ip.bytes[2 * i + 1] = static_cast<uint8_t>(groups[i]);
    }
    return ip;
}
