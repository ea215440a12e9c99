#include "settings/about_page.h"

#include <fmt/format.h>

#include <cstddef>

#include "base/program_version.h"
#include "base/text.h"
#include "base/unicode.h"

extern const char varnoke_notices_txt[];
extern const size_t varnoke_notices_txt_size;

namespace {

// The lines of text split at LF, a CR before the LF dropped.
std::vector<std::string_view> lines_of(std::string_view text) {
    std::vector<std::string_view> lines;
    while (true) {
        const size_t lf = text.find('\n');
        std::string_view line = text.substr(0, lf);
        if (lf != std::string_view::npos && line.ends_with('\r')) line.remove_suffix(1);
        lines.push_back(line);
        if (lf == std::string_view::npos) return lines;
        text.remove_prefix(lf + 1);
    }
}

}  // namespace

std::string_view built_in_notices() {
    return std::string_view(varnoke_notices_txt, varnoke_notices_txt_size);
}

std::string promo_line(const Settings& settings) {
    return settings.promo_dismissed ? std::string() : std::string("Also from Quembyware: Moss Beacon.");
}

AboutPage about_page(const Settings& settings, std::string_view toolkit, std::string_view notices, bool sensor_setup) {
    AboutPage page;
    page.version = fmt::format("Version {}", program_version());
    page.maker_line = fmt::format("By {}. Free, with nothing locked away.", VARNOKE_MAKER);
    page.privacy_lines = {
        "No account. Nothing to sign in to.",
        "No telemetry. Varnoke sends nothing about you or your PC to anyone.",
        "Works offline. Nothing in it needs the internet.",
        sensor_setup ? "Nothing leaves the PC unless you press a button that says it goes online, such as \"Look up "
                       "names (asks the internet)\" on the Disk and network page, or \"Set up sensors (downloads from "
                       "GitHub)\" and \"Test the internet speed (goes online)\" in System info."
                     : "Nothing leaves the PC unless you press a button that says it goes online, such as \"Look up "
                       "names (asks the internet)\" on the Disk and network page, or \"Test the internet speed (goes "
                       "online)\" in System info.",
        "One exception: Varnoke looks for new versions of itself, two minutes after it starts and every 12 hours. "
        "The look sends nothing about you or this PC, and Settings can turn it off.",
        "What it records stays on this PC, in its own folder, and is deleted as it ages.",
    };
    page.credits = fmt::format(
        "Built with {} and {} other open-source parts; their notices are here and in THIRD-PARTY-NOTICES.txt.",
        toolkit, other_parts_count(notices));
    page.promo = promo_line(settings);
    return page;
}

uint64_t other_parts_count(std::string_view notices) {
    const auto lines = lines_of(notices);
    if (lines.size() < 2) return 0;
    const auto words = split_white_space(lines[1]);
    if (words.empty()) return 0;
    const auto count = parse_whole_number<uint64_t>(words.front());
    return count && *count > 0 ? *count - 1 : 0;
}

std::vector<LicenceSection> licence_sections(std::string_view notices) {
    const std::string separator = "\n" + std::string(72, '=') + "\n";
    std::vector<std::string_view> pieces;
    while (true) {
        const size_t at = notices.find(separator);
        pieces.push_back(notices.substr(0, at));
        if (at == std::string_view::npos) break;
        notices.remove_prefix(at + separator.size());
    }

    // Each piece, the head included: its first line, then the lines up to the next empty one,
    // then the rest.
    std::vector<LicenceSection> rows;
    for (std::string_view rest : pieces) {
        const auto next_line = [&rest] {
            const size_t lf = rest.find('\n');
            const std::string_view line = rest.substr(0, lf);
            rest.remove_prefix(lf == std::string_view::npos ? rest.size() : lf + 1);
            return line;
        };
        LicenceSection row;
        row.heading = std::string(next_line());
        while (!rest.empty()) {
            const std::string_view line = trim_white_space(next_line());
            if (line.empty() && !row.subheading.empty()) break;
            if (line.empty()) continue;
            if (!row.subheading.empty()) row.subheading += ' ';
            row.subheading += line;
        }
        row.body = std::string(trim_white_space(rest));
        rows.push_back(std::move(row));
    }
    return rows;
}

void dismiss_promo(Settings& settings) {
    settings.promo_dismissed = true;
    save_settings(settings);  // a failure stays in settings, for the Settings page to say
}
