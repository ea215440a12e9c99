#include "benchmarks/speedtest_wording.h"

#include <cmath>

#include <fmt/format.h>

#include "base/unicode.h"
#include "benchmarks/result_file.h"
#include "benchmarks/speedtest_services.h"

namespace {

// A reason or error without blanks around it or full stops at its end.
std::string_view bare(std::string_view text) {
    text = trim_white_space(text);
    while (text.ends_with('.')) text.remove_suffix(1);
    return text;
}

std::string link_text(uint64_t link) {
    if (link < 1'000'000'000) return fmt::format("{} Mbps", link / 1'000'000);
    const double g = static_cast<double>(link) / 1e9;
    if (std::fabs(g - std::round(g)) <= 0.05) return fmt::format("{:.0f} Gbps", std::round(g));
    return fmt::format("{:.1f} Gbps", g);
}

std::string download_time_text(double down) {
    const double s = 400'000'000'000.0 / down;
    if (std::isinf(s)) return "a very long time";
    if (s < 60) return "under a minute";
    const double n = s / 60;
    if (n < 1.5) return "about a minute";
    if (n < 90) return fmt::format("about {:.0f} minutes", std::round(n));
    if (n < 2880) {
        const double h = std::round(n / 30) * 0.5;
        return h == std::floor(h) ? fmt::format("about {:.0f} hours", h) : fmt::format("about {:.1f} hours", h);
    }
    return fmt::format("about {:.0f} days", std::round(n / 1440));
}

}  // namespace

std::pair<std::string, std::string> format_mbps(double bits_per_second) {
    const std::string text = format_speed_text(bits_per_second);
    const size_t space = text.find(' ');
    return {text.substr(0, space), text.substr(space + 1) == "Gbps" ? "Gbps" : "Mbps"};
}

std::string format_speed_text(double bits_per_second) {
    const double m = std::isnan(bits_per_second) || bits_per_second < 0 ? 0.0 : bits_per_second / 1'000'000;
    if (m < 9.95) return fmt::format("{:.1f} Mbps", m);
    if (m < 999.5) return fmt::format("{:.0f} Mbps", m);
    return fmt::format("{:.2f} Gbps", m / 1000);
}

std::string format_ms(double ms) {
    if (!(ms >= 1)) return "under 1 ms";
    return fmt::format("{:.0f} ms", ms);
}

std::string format_data_used(uint64_t bytes) {
    if (bytes < (1ULL << 20)) return "Used under 1 MB";
    if (bytes < (1ULL << 30)) return fmt::format("Used {:.0f} MB", std::round(static_cast<double>(bytes) / (1 << 20)));
    return fmt::format("Used {:.1f} GB", static_cast<double>(bytes) / (1 << 30));
}

std::string speed_range_text(std::optional<double> lowest, std::optional<double> highest) {
    if (!lowest || !highest) return {};
    const auto high = format_mbps(*highest);
    return fmt::format("Lowest {}, highest {} {}", format_mbps(*lowest).first, high.first, high.second);
}

std::string delay_note_text(std::optional<double> lowest, std::optional<double> highest, std::optional<double> jitter) {
    std::vector<std::string> parts;
    if (lowest && highest) {
        std::string low = format_ms(*lowest);
        low.resize(low.size() - 3);
        parts.push_back(fmt::format("Lowest {}, highest {}.", low, format_ms(*highest)));
    }
    if (jitter) parts.push_back(*jitter < 1 ? "Jitter under 1 ms." : fmt::format("Jitter {:.0f} ms.", *jitter));
    if (parts.size() == 2) return parts[0] + " " + parts[1];
    return parts.empty() ? std::string() : parts[0];
}

std::vector<SpeedVerdictRow> speed_fitness_lines(const SpeedResult& r) {
    std::vector<SpeedVerdictRow> lines;
    if (!r.down) return lines;
    const double d = *r.down / 1e6;
    if (d < 5)
        lines.push_back({"Video: below HD. Films may drop to a lower picture.", 2});
    else if (d < 25)
        lines.push_back({"HD video: yes. 4K video needs about 25 Mbps.", 0});
    if (r.up) {
        const double u = *r.up / 1e6;
        if (r.delay && *r.delay > 150)
            lines.push_back({"Video calls: they may lag. The delay is over 150 ms.", 2});
        else if (u < 3)
            lines.push_back({"Video calls: others may see you blurred. The upload is under 3 Mbps.", 2});
        else if (d < 3)
            lines.push_back({"Video calls: others may look blurred. The download is under 3 Mbps.", 2});
    }
    return lines;
}

std::vector<SpeedVerdictRow> speed_verdicts(const SpeedResult& r) {
    std::vector<SpeedVerdictRow> lines;
    if (r.down) {
        if (r.link != 0) {
            const std::string opening = r.wifi ? fmt::format("Your Wi-Fi link runs at {}", link_text(r.link))
                                               : fmt::format("Your cable can carry {}", link_text(r.link));
            if (*r.down >= 0.85 * static_cast<double>(r.link))
                lines.push_back({fmt::format("{}; the internet gave {} of it, nearly all. Here {} is the limit.", opening,
                                             format_speed_text(*r.down), r.wifi ? "the Wi-Fi link" : "the cable"),
                                 0});
            else
                lines.push_back({fmt::format("{}; the internet gave {} of it.", opening, format_speed_text(*r.down)), 0});
        }
        const std::vector<SpeedVerdictRow> fitness = speed_fitness_lines(r);
        lines.insert(lines.end(), fitness.begin(), fitness.end());
        if (*r.down > 0)
            lines.push_back({fmt::format("A 50 GB game takes {} to download.", download_time_text(*r.down)), 0});
    }
    auto unsteady = [&lines](std::string_view word, std::optional<double> speed, std::optional<double> low) {
        if (speed && *speed > 0 && low && *low < *speed / 2)
            lines.push_back({fmt::format("The {} was unsteady: it fell to {} at times.", word, format_speed_text(*low)), 2});
    };
    unsteady("download", r.down, r.down_low);
    unsteady("upload", r.up, r.up_low);
    auto cut = [&lines](std::string_view word, std::optional<double> seconds) {
        if (seconds)
            lines.push_back({fmt::format("The service stopped the {} after {:.0f} seconds: it limits how much one PC may "
                                         "test. The figures cover those seconds; try again later for a full test.",
                                         word, std::max(*seconds, 1.0)),
                             2});
    };
    cut("download", r.down_cut_s);
    cut("upload", r.up_cut_s);
    return lines;
}

std::string where_measured_text(const SpeedResult& r) {
    const std::string places = join_names(r.places);
    const std::string servers = places.empty() ? std::string(netflix_label) : fmt::format("{} in {}", netflix_label, places);
    std::string where;
    if (!r.down_from) {
        where = fmt::format("with {}", given_host_label);
    } else if (*r.down_from == "fast" && r.up_from == std::optional<std::string>("fast")) {
        where = fmt::format("with {}", servers);
    } else if (*r.down_from == "fast") {
        where = fmt::format("the delay and the download with {}; the upload with {}", servers, given_host_label);
    } else {
        const auto place = hetzner_location_name(*r.down_from);
        where = fmt::format("the download from {}{}; the delay and the upload with {}", file_servers_label,
                            place ? fmt::format(" in {}", *place) : std::string(), given_host_label);
    }
    return fmt::format("{}, {}.", format_data_used(r.used), where);
}

std::string speed_error_sentence(std::string_view host, std::string_view error) {
    const std::string_view text = bare(error);
    return fmt::format("Varnoke could not reach {}: {}{} Nothing was measured.", host, text, text.ends_with('?') ? "" : ".");
}

std::string speed_failure_text(const std::vector<WorkerResult>& workers) {
    uint64_t moved = 0;
    const WorkerResult* first_failed = nullptr;
    for (const WorkerResult& w : workers) {
        moved += w.bytes;
        if (!first_failed && w.error) first_failed = &w;
    }
    const std::string_view reason = moved == 0 && first_failed ? std::string_view(*first_failed->error) : "nothing came through";
    return fmt::format("The speed could not be measured: {}. Nothing was kept.", bare(reason));
}

std::string join_rates(const std::vector<double>& rates) {
    std::string joined;
    for (double r : rates) joined += (joined.empty() ? "" : " ") + format_speed_text(r);
    return joined;
}

std::string speed_result_text(std::string_view missing_label, std::string_view word, std::optional<double> rate,
                              std::optional<double> lowest) {
    if (!rate) return fmt::format("{} not measured", missing_label);
    if (lowest) return fmt::format("{} {}, lowest {}", format_speed_text(*rate), word, format_mbps(*lowest).first);
    return fmt::format("{} {}", format_speed_text(*rate), word);
}
