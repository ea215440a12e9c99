#include "settings/windows_theme.h"

#include <gtest/gtest.h>

#include <numeric>
#include <vector>

namespace {

// A palette whose byte i is i, so each entry's colour tells where it was read from.
std::vector<uint8_t> counting_palette(size_t size) {
    std::vector<uint8_t> bytes(size);
    std::iota(bytes.begin(), bytes.end(), uint8_t{0});
    return bytes;
}

}  // namespace

TEST(WindowsTheme, AccentColorsFromPalettesOfEachSize) {
    const AccentColors from_entries{{4, 5, 6, 255}, {0, 1, 2, 255}, {16, 17, 18, 255}, {20, 21, 22, 255}};
    struct Case {
        size_t size;
        std::optional<AccentColors> colors;
    };
    const Case cases[] = {{0, std::nullopt}, {31, std::nullopt}, {32, from_entries}, {64, from_entries}};
    for (const Case& c : cases) EXPECT_EQ(accent_colors_from_palette(counting_palette(c.size)), c.colors) << c.size;
}

TEST(WindowsTheme, FourthByteOfAnEntryIsIgnored) {
    std::vector<uint8_t> palette = counting_palette(32);
    const std::optional<AccentColors> before = accent_colors_from_palette(palette);
    for (size_t entry = 0; entry < 8; ++entry) palette[entry * 4 + 3] = 0;
    EXPECT_EQ(accent_colors_from_palette(palette), before);
}

TEST(WindowsTheme, IconFont) {
    EXPECT_EQ(icon_font_family(true), "Segoe Fluent Icons");
    EXPECT_EQ(icon_font_family(false), "Segoe MDL2 Assets");
}

TEST(WindowsTheme, ReportedSchemeFromAppsUseLightTheme) {
    struct Case {
        std::optional<uint32_t> value;
        int scheme;
    };
    const Case cases[] = {{0u, 1}, {1u, 2}, {std::nullopt, 0}, {2u, 2}};
    for (const Case& c : cases) EXPECT_EQ(reported_scheme(c.value), c.scheme) << c.value.value_or(99);
}
