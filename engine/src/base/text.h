#pragma once
// Plain text helpers over UTF-8.

#include <charconv>
#include <optional>
#include <string>
#include <string_view>

// The first n characters (code points) of text, never splitting an encoded character.
std::string truncate_chars(std::string_view text, size_t n);

// The bytes as UTF-8, each invalid sequence replaced by U+FFFD.
std::string valid_utf8(std::string_view bytes);

// Decimal digits with one optional leading "+" (or "-" for a signed T), nothing else, fitting T.
template <class T>
std::optional<T> parse_whole_number(std::string_view text) {
    if (text.starts_with('+')) {
        text.remove_prefix(1);
        if (text.starts_with('-')) return std::nullopt;
    }
    T value{};
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return value;
}

// The one-character initial shown in place of a missing program icon: the first ASCII letter or
// digit, or alphabetic (from U+00AA) or numeric (from U+00B2) character, upper-cased (fully, so
// "ß" gives "SS"); "?" when there is none.
std::string name_initial(std::string_view name);
