/*
 * Each theme reading passes its key's root and subkey, with a fixed value name, to the registry
 * readers, which tests can redirect.
 */
#include "sys/theme.h"

std::optional<std::vector<uint8_t>> read_accent_palette(const RegistryKey& key) {
    return reg_get_binary(key.root, key.subkey, "AccentPalette", 64);
}

bool fluent_icon_font_installed(const RegistryKey& key) {
    const std::optional<uint32_t> size = reg_value_size(key.root, key.subkey, "Segoe Fluent Icons (TrueType)");
    // A value that exists but has zero size counts as not installed.
    return size && *size != 0;
}

std::optional<uint32_t> read_apps_use_light_theme(const RegistryKey& key) {
    return reg_get_dword_value(key.root, key.subkey, "AppsUseLightTheme");
}
