/*
 * Turns a string value's UTF-16 units into UTF-8 in two ways: registry_text cuts at the first NUL
 * and trims, giving none when nothing is left, while registry_value_text keeps inner NULs and
 * white space and drops only the NULs at the end.
 */
#include "sys/registry.h"

#include "base/unicode.h"
#include "base/wide.h"

std::optional<std::string> registry_text(std::u16string_view units) {
    const size_t nul = units.find(u'\0');
    if (nul != std::u16string_view::npos) units = units.substr(0, nul);
    const std::string text = utf16_to_utf8(units);
    const std::string_view trimmed = trim_white_space(text);
    if (trimmed.empty()) return std::nullopt;
    return std::string(trimmed);
}

std::string registry_value_text(std::u16string_view units) {
    while (!units.empty() && units.back() == u'\0') units.remove_suffix(1);
    return utf16_to_utf8(units);
}
