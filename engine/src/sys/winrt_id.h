#pragma once
// The interface id of a parameterized Windows Runtime interface or delegate, computed from its
// type signature as the Windows Runtime type system defines it (a name-based UUID, version 5,
// over the signature's UTF-8 bytes in the runtime's own namespace).
#include <array>
#include <cstdint>
#include <string_view>

struct WinrtId {
    uint32_t data1 = 0;
    uint16_t data2 = 0;
    uint16_t data3 = 0;
    std::array<uint8_t, 8> data4{};
    bool operator==(const WinrtId&) const = default;
};

// e.g. "pinterface({faa585ea-6214-4217-afda-7f46de5869b3};string)" gives IIterable<String>'s id.
WinrtId winrt_signature_id(std::string_view signature);

// The 20-byte SHA-1 digest of the bytes (the id's hash; nothing here relies on it for security).
std::array<uint8_t, 20> sha1_digest(std::string_view bytes);
