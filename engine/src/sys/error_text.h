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

// The system's description of a failed file operation's code: Windows' message (the C
// library's for an errno on the stand-in); "error {code}" when there is none.
std::string system_error_text(uint32_t code);

// A sentence about a failed file operation followed by the system's description of its code and
// the code ("Could not add to D:\Varnoke\actions.log. There is not enough space on the disk. (error 112)");
// the sentence alone for code 0.
std::string with_system_reason(std::string_view sentence, uint32_t code);
