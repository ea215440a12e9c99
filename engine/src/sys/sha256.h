#pragma once
// SHA-256 of bytes (Windows: BCrypt; Linux: OpenSSL).

#include <string>
#include <string_view>

// The digest as 64 lower-case hex digits; empty when the system could not compute it.
std::string sha256_hex(std::string_view bytes);
