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

TEST(WindowsTheme, AccentColorsComeFromEntriesOneZeroFourFive) {
    const std::optional<AccentColors> colors = accent_colors_from_palette(counting_palette(32));
    ASSERT_TRUE(colors);
    EXPECT_EQ(colors->dark_scheme, (Rgb{4, 5, 6}));
    EXPECT_EQ(colors->strong_dark_scheme, (Rgb{0, 1, 2}));
    EXPECT_EQ(colors->light_scheme, (Rgb{16, 17, 18}));
    EXPECT_EQ(colors->strong_light_scheme, (Rgb{20, 21, 22}));
}

TEST(WindowsTheme, PaletteSizes) {
    struct Case {
        size_t size;
        bool read;
    };
    const Case cases[] = {{0, false}, {24, false}, {31, false}, {32, true}, {64, true}};
    for (const Case& c : cases) {
        EXPECT_EQ(accent_colors_from_palette(counting_palette(c.size)).has_value(), c.read) << c.size;
    }
}

TEST(WindowsTheme, IconFont) {
    EXPECT_EQ(icon_font_family(true), "Segoe Fluent Icons");
    EXPECT_EQ(icon_font_family(false), "Segoe MDL2 Assets");
}
