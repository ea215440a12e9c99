#pragma once
// Conversions between UTF-8 (the program's text) and UTF-16 (Windows' text).

#include <string>
#include <string_view>

// UTF-16 to UTF-8; an unpaired surrogate becomes U+FFFD.
std::string utf16_to_utf8(std::u16string_view text);

// UTF-8 to UTF-16; each invalid UTF-8 sequence becomes one U+FFFD.
// The result's c_str() is the NUL-terminated form that Windows wants.
std::u16string utf8_to_utf16(std::string_view text);

// Appends one code point as UTF-8.
void append_utf8(std::string& out, char32_t cp);

// Decodes the code point at text[pos] and advances pos past it; an invalid sequence gives
// U+FFFD and advances past its longest valid prefix (at least one byte).
char32_t next_code_point(std::string_view text, size_t& pos);

// Fills a fixed UTF-16 array of a Windows record: the first capacity − 1 code units of text,
// then a zero; the rest of the array is left as it was. Nothing is written when capacity is 0.
void copy_wide_truncated(char16_t* destination, size_t capacity, std::string_view text);
