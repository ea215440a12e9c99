#pragma once
// The Windows readings behind the window's theme: the accent palette, whether the Fluent icon
// font is installed, and whether apps are to be light or dark. Every failure reads as absent;
// the theme then keeps its defaults. Each reading takes the key it reads, so that tests can
// point it at a scratch key.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "sys/registry.h"

struct RegistryKey {
    RegistryRoot root;
    std::string_view subkey;
};

inline constexpr RegistryKey accent_key{RegistryRoot::CurrentUser,
                                        "Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Accent"};
inline constexpr RegistryKey fonts_key{RegistryRoot::LocalMachine,
                                       "SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion\\Fonts"};
inline constexpr RegistryKey personalize_key{RegistryRoot::CurrentUser,
                                             "Software\\Microsoft\\Windows\\CurrentVersion\\Themes\\Personalize"};

// The bytes of a REG_BINARY value of at most max_bytes; none when it is missing, of another
// type, or longer.
std::optional<std::vector<uint8_t>> reg_get_binary(RegistryRoot root, std::string_view subkey, std::string_view name,
                                                   size_t max_bytes);

// The size in bytes of a value of any type; none when it is missing.
std::optional<uint32_t> reg_value_size(RegistryRoot root, std::string_view subkey, std::string_view name);

// A REG_DWORD value under either root; none when it is missing or of another type.
std::optional<uint32_t> reg_get_dword_value(RegistryRoot root, std::string_view subkey, std::string_view name);

// The value AccentPalette, read into 64 bytes.
std::optional<std::vector<uint8_t>> read_accent_palette(const RegistryKey& key = accent_key);

// Whether the value "Segoe Fluent Icons (TrueType)" exists with a non-zero size (only its size
// is asked for).
bool fluent_icon_font_installed(const RegistryKey& key = fonts_key);

// The DWORD AppsUseLightTheme: 0 when apps are to be dark, 1 when light.
std::optional<uint32_t> read_apps_use_light_theme(const RegistryKey& key = personalize_key);

// Whether a message a window received (a MSG) is Windows saying that apps' light or dark choice
// may have changed: WM_SETTINGCHANGE naming "ImmersiveColorSet". Always false on Linux.
bool is_colour_scheme_change(const void* message);
