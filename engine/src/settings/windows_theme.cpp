#include "settings/windows_theme.h"

namespace {

Rgb entry(std::span<const uint8_t> palette, size_t index) {
    const size_t at = index * 4;
    return {palette[at], palette[at + 1], palette[at + 2]};
}

}  // namespace

std::optional<AccentColors> accent_colors_from_palette(std::span<const uint8_t> palette) {
    if (palette.size() < 32) return std::nullopt;
    return AccentColors{entry(palette, 1), entry(palette, 0), entry(palette, 4), entry(palette, 5)};
}

std::string icon_font_family(bool fluent_installed) {
    return fluent_installed ? "Segoe Fluent Icons" : "Segoe MDL2 Assets";
}

int reported_scheme(std::optional<uint32_t> apps_use_light_theme) {
    if (!apps_use_light_theme) return 0;
    return *apps_use_light_theme == 0 ? 1 : 2;
}
