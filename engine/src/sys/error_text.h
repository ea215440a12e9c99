#pragma once
// Windows' own message for an error code, for the action log's expert pane.

#include <cstdint>
#include <string>
#include <string_view>

// The system's message for the code, else ntdll's (for status codes), with its line breaks and
// runs of white space turned into single spaces; empty when neither knows it (and on Linux).
std::string windows_error_text(uint32_t code);

// The words of a text joined by single spaces.
std::string squeeze_white_space(std::string_view text);
