#pragma once
// The interface id of a parameterized Windows Runtime interface or delegate. Windows derives it
// from the type's signature (a name-based UUID, version 5, over the signature's UTF-8 bytes in
// the runtime's own namespace); the program keeps the ids it uses as constants.
#include <array>
#include <cstdint>

struct WinrtId {
    uint32_t data1 = 0;
    uint16_t data2 = 0;
    uint16_t data3 = 0;
    std::array<uint8_t, 8> data4{};
    bool operator==(const WinrtId&) const = default;
};
