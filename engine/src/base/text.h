#pragma once
// Plain text helpers over UTF-8.

#include <charconv>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The parts joined by separator; a separator follows only a non-empty start, so leading
// empty parts leave no separator behind.
std::string join_texts(const std::vector<std::string>& parts, std::string_view separator);

// The non-empty parts joined by separator, so an unknown part leaves no gap in a sentence.
std::string join_present(const std::vector<std::string_view>& parts, std::string_view separator);

// The first n characters (code points) of text, never splitting an encoded character.
std::string truncate_chars(std::string_view text, size_t n);

// The number of characters (code points) of text; an invalid sequence counts as one.
size_t char_count(std::string_view text);

// The bytes as UTF-8, each invalid sequence replaced by U+FFFD.
std::string valid_utf8(std::string_view bytes);

// True when the bytes are well-formed UTF-8 (no overlong forms, surrogates or stray bytes).
bool is_valid_utf8(std::string_view bytes);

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
