#include "benchmarks/speedtest_services.h"

#include <fmt/format.h>

#include <bit>
#include <charconv>
#include <cmath>

#include "base/unicode.h"
#include "base/wide.h"

const SpeedEndpoints& speed_endpoints() {
    static const SpeedEndpoints endpoints{"fast.com", "api.fast.com", ".nflxvideo.net", "-speed.hetzner.com",
                                          "speed.cloudflare.com", 443};
    return endpoints;
}

namespace {

std::optional<uint16_t> port_number(std::string_view digits) {
    if (digits.empty() || digits.size() > 5 || digits.find_first_not_of("0123456789") != std::string_view::npos)
        return std::nullopt;
    uint32_t n = 0;
    for (const char c : digits) n = n * 10 + static_cast<uint32_t>(c - '0');
    if (n == 0 || n > 65535) return std::nullopt;
    return static_cast<uint16_t>(n);
}

}  // namespace

HostAndPort split_host_port(std::string_view text, uint16_t fallback) {
    if (text.starts_with('[')) {
        const size_t close = text.find(']');
        if (close != std::string_view::npos) {
            const std::string_view rest = text.substr(close + 1);
            const std::optional<uint16_t> port = rest.starts_with(':') ? port_number(rest.substr(1)) : std::nullopt;
            if (rest.empty() || port) return {std::string(text.substr(1, close - 1)), port.value_or(fallback)};
        }
        return {std::string(text), fallback};
    }
    const size_t colon = text.find(':');
    if (colon == std::string_view::npos || text.find(':', colon + 1) != std::string_view::npos)
        return {std::string(text), fallback};
    if (const std::optional<uint16_t> port = port_number(text.substr(colon + 1)))
        return {std::string(text.substr(0, colon)), *port};
    return {std::string(text), fallback};
}

SpeedOptions speed_options_for(const std::string& host, const SpeedEndpoints& endpoints) {
    return SpeedOptions{host, host == endpoints.default_host};
}

const HetznerLocation hetzner_locations[6] = {
    {"fsn1", "Falkenstein, Germany"}, {"nbg1", "Nuremberg, Germany"}, {"hel1", "Helsinki, Finland"},
    {"ash", "Ashburn, USA"},          {"hil", "Hillsboro, USA"},      {"sin", "Singapore"},
};

const std::string_view netflix_label = "Netflix's fast.com servers";
const std::string_view given_host_label = "Cloudflare's speed test";
const std::string_view file_servers_label = "Hetzner's test files";

std::optional<std::string_view> hetzner_location_name(std::string_view code) {
    for (const HetznerLocation& l : hetzner_locations) {
        if (l.code == code) return l.place;
    }
    return std::nullopt;
}

namespace {

bool ascii_alnum(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'); }

std::string_view trim_blanks(std::string_view text) { return trim_white_space(text); }

// Doubles compared in the IEEE total order.
int64_t order_key(double value) {
    const auto bits = std::bit_cast<int64_t>(value);
    return bits < 0 ? bits ^ INT64_MAX : bits;
}

}  // namespace

std::optional<std::string> script_path_in(std::string_view page) {
    for (size_t at = page.find("/app-"); at != std::string_view::npos; at = page.find("/app-", at + 1)) {
        size_t end = at;
        while (end < page.size() && (ascii_alnum(page[end]) || std::string_view("-./_").find(page[end]) != std::string_view::npos))
            ++end;
        const std::string_view run = page.substr(at, end - at);
        if (run.ends_with(".js") && run.size() <= 64) return std::string(run);
    }
    return std::nullopt;
}

std::optional<std::string> token_in(std::string_view script) {
    constexpr std::string_view marker = "token:\"";
    const size_t at = script.find(marker);
    if (at == std::string_view::npos) return std::nullopt;
    const size_t start = at + marker.size();
    const size_t end = script.find('"', start);
    if (end == std::string_view::npos) return std::nullopt;
    const std::string_view token = script.substr(start, end - start);
    if (token.empty() || token.size() > 128) return std::nullopt;
    for (char c : token) {
        if (!ascii_alnum(c)) return std::nullopt;
    }
    return std::string(token);
}

std::string server_list_path(std::string_view token) {
    return fmt::format("/netflix/speedtest/v2?https=true&token={}&urlCount=5", token);
}

namespace {

std::string replace_all(std::string_view text, std::string_view from, std::string_view to) {
    std::string out;
    for (size_t at = text.find(from); at != std::string_view::npos; at = text.find(from)) {
        out.append(text.substr(0, at));
        out.append(to);
        text.remove_prefix(at + from.size());
    }
    out.append(text);
    return out;
}

bool has_lower_case(std::string_view text) {
    for (size_t i = 0; i < text.size();) {
        if (is_lowercase_letter(next_code_point(text, i))) return true;
    }
    return false;
}

std::string city_text(std::string_view raw) {
    const std::string_view city = trim_blanks(raw);
    if (has_lower_case(city)) return std::string(city);
    std::string out;
    size_t start = 0;
    for (;;) {
        const size_t space = city.find(' ', start);
        out += title_case_word(city.substr(start, space == std::string_view::npos ? std::string_view::npos : space - start));
        if (space == std::string_view::npos) break;
        out += ' ';
        start = space + 1;
    }
    return out;
}

}  // namespace

std::vector<SpeedServer> servers_in(std::string_view answer, std::string_view service_domain) {
    constexpr std::string_view url_marker = "\"url\":\"";
    constexpr std::string_view city_marker = "\"city\":\"";
    std::vector<SpeedServer> servers;
    size_t at = answer.find(url_marker);
    while (at != std::string_view::npos && servers.size() < 4) {
        const size_t start = at + url_marker.size();
        const size_t close = answer.find('"', start);
        if (close == std::string_view::npos) break;
        const std::string url = replace_all(replace_all(answer.substr(start, close - start), "\\/", "/"),
                                            "\\u0026", "&");
        at = answer.find(url_marker, close);
        const std::string_view entry = answer.substr(close, at == std::string_view::npos ? std::string_view::npos : at - close);
        std::string city;
        if (const size_t c = entry.find(city_marker); c != std::string_view::npos) {
            const size_t from = c + city_marker.size();
            if (const size_t to = entry.find('"', from); to != std::string_view::npos)
                city = city_text(entry.substr(from, to - from));
        }
        constexpr std::string_view scheme = "https://";
        if (!url.starts_with(scheme)) continue;
        const size_t slash = url.find('/', scheme.size());
        if (slash == std::string::npos) continue;
        const std::string host = url.substr(scheme.size(), slash - scheme.size());
        bool host_ok = host.size() >= 14 && host.ends_with(service_domain);
        for (char c : host) host_ok = host_ok && (ascii_alnum(c) || c == '-' || c == '.');
        if (!host_ok) continue;
        const std::string_view rest = std::string_view(url).substr(slash + 1);
        if (!rest.starts_with("speedtest?")) continue;
        const std::string query(rest.substr(10));
        if (query.empty()) continue;
        bool repeated = false;
        for (const SpeedServer& s : servers) repeated = repeated || s.host == host;
        if (repeated) continue;
        servers.push_back({host, query, city});
    }
    return servers;
}

std::string title_case_word(std::string_view word) {
    std::string out;
    for (size_t i = 0; i < word.size();) {
        const bool first = i == 0;
        const char32_t c = next_code_point(word, i);
        for (char32_t m : first ? unicode_upper_char(c) : unicode_lower_char(c)) append_utf8(out, m);
    }
    return out;
}

std::vector<double> server_timing_durations(std::string_view text) {
    std::vector<double> durations;
    size_t start = 0;
    for (;;) {
        const size_t comma = text.find(',', start);
        const std::string_view piece = text.substr(start, comma == std::string_view::npos ? std::string_view::npos : comma - start);
        size_t part_start = 0;
        for (;;) {
            const size_t semi = piece.find(';', part_start);
            const std::string_view part =
                trim_blanks(piece.substr(part_start, semi == std::string_view::npos ? std::string_view::npos : semi - part_start));
            if (part.starts_with("dur=")) {
                if (const auto value = parse_figure(part.substr(4)))
                    durations.push_back(*value);
                break;
            }
            if (semi == std::string_view::npos) break;
            part_start = semi + 1;
        }
        if (comma == std::string_view::npos) break;
        start = comma + 1;
    }
    return durations;
}

std::optional<size_t> quickest_location(const std::vector<std::optional<double>>& times) {
    std::optional<size_t> best;
    for (size_t i = 0; i < times.size(); ++i) {
        if (!times[i]) continue;
        if (!best || order_key(*times[i]) < order_key(*times[*best])) best = i;
    }
    return best;
}

std::optional<double> parse_figure(std::string_view text) {
    text = trim_white_space(text);
    double value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || error != std::errc() || end != text.data() + text.size()) return std::nullopt;
    if (!std::isfinite(value) || value < 0) return std::nullopt;
    return value == 0 ? 0.0 : value;
}
