#pragma once
// The theme's values from Windows' readings, as plain values: the four accent colours from the
// accent palette, the icon font's family and the scheme the window reports.

#include <cstdint>
#include <optional>
#include <span>
#include <string>

struct Rgb {
    uint8_t red = 0;
    uint8_t green = 0;
    uint8_t blue = 0;
    uint8_t alpha = 255;  // the palette's fourth byte is ignored: always opaque

    bool operator==(const Rgb&) const = default;
};

struct AccentColors {
    Rgb dark_scheme;          // palette entry 1
    Rgb strong_dark_scheme;   // entry 0
    Rgb light_scheme;         // entry 4
    Rgb strong_light_scheme;  // entry 5

    bool operator==(const AccentColors&) const = default;
};

// The accent colours of a palette of 4-byte entries (red, green, blue, an ignored byte); none
// when fewer than 32 bytes are given.
std::optional<AccentColors> accent_colors_from_palette(std::span<const uint8_t> palette);

// "Segoe Fluent Icons" when that font is installed, "Segoe MDL2 Assets" otherwise.
std::string icon_font_family(bool fluent_installed);

// The window's reported scheme from the value AppsUseLightTheme: 1 dark for 0, 2 light for any
// other value, 0 unknown without one.
int reported_scheme(std::optional<uint32_t> apps_use_light_theme);
