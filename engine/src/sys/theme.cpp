#include "sys/theme.h"

std::optional<std::vector<uint8_t>> read_accent_palette() {
    return reg_get_binary(RegistryRoot::CurrentUser, "Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Accent",
                          "AccentPalette", 64);
}

bool fluent_icon_font_installed() {
    const std::optional<uint32_t> size = reg_value_size(
        RegistryRoot::LocalMachine, "SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion\\Fonts", "Segoe Fluent Icons (TrueType)");
    return size && *size != 0;
}
