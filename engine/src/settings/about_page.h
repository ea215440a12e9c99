#pragma once
// The About page as plain values: who makes Varnoke, what it sends, the parts it is built with.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "base/ui_rows.h"
#include "settings/settings.h"

struct AboutPage {
    std::string version;
    std::string maker_line;
    std::vector<std::string> privacy_lines;
    std::string credits;
    std::string promo;  // empty once dismissed
    bool operator==(const AboutPage&) const = default;
};

// The notices text compiled into the program (THIRD-PARTY-NOTICES.txt).
std::string_view built_in_notices();

// The promotion line that the About and Settings pages show until it is dismissed.
std::string promo_line(const Settings& settings);

// The page's texts; the credits count the parts that notices names on its second line.
// `sensor_setup`: the build offers the sensor driver's set-up (it carries the driver's modules).
AboutPage about_page(const Settings& settings, std::string_view toolkit, std::string_view notices, bool sensor_setup);

// The number on the notices' second line less one (the toolkit, named in the credits);
// 0 when there is none.
uint64_t other_parts_count(std::string_view notices);

// The introduction row, then one row per section between the lines of 72 "=".
std::vector<LicenceSection> licence_sections(std::string_view notices);

// Records that the promotion line was closed; a failure to save is ignored (the choice still
// holds for this run).
void dismiss_promo(Settings& settings);
