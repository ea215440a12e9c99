#pragma once
// The Windows readings behind the window's theme: the accent palette and whether the Fluent
// icon font is installed. Every failure reads as absent; the theme then keeps its defaults.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "sys/registry.h"

// The bytes of a REG_BINARY value of at most max_bytes; none when it is missing, of another
// type, or longer.
std::optional<std::vector<uint8_t>> reg_get_binary(RegistryRoot root, std::string_view subkey, std::string_view name,
                                                   size_t max_bytes);

// The size in bytes of a value of any type; none when it is missing.
std::optional<uint32_t> reg_value_size(RegistryRoot root, std::string_view subkey, std::string_view name);

// The user's accent palette (HKCU ...\Explorer\Accent, AccentPalette), read into 64 bytes.
std::optional<std::vector<uint8_t>> read_accent_palette();

// Whether the "Segoe Fluent Icons" font is registered with a value of non-zero size.
bool fluent_icon_font_installed();
