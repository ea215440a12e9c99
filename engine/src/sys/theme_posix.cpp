#include "sys/theme.h"

// Linux has no registry: no accent palette, no Windows fonts, no scheme of its own.

std::optional<std::vector<uint8_t>> reg_get_binary(RegistryRoot, std::string_view, std::string_view, size_t) {
    return std::nullopt;
}

std::optional<uint32_t> reg_value_size(RegistryRoot, std::string_view, std::string_view) { return std::nullopt; }

std::optional<uint32_t> reg_get_dword_value(RegistryRoot, std::string_view, std::string_view) { return std::nullopt; }

bool is_colour_scheme_change(const void*) { return false; }
