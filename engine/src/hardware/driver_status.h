#pragma once
// How far the sensor driver, its processor module and the board chip got, and their text forms
// for the --sensors driver line.

#include <cstdint>
#include <string>
#include <string_view>

struct DriverStatus {
    enum class Kind { Unknown, NotInstalled, NeedsAdmin, Ready, Refused };
    Kind kind = Kind::Unknown;
    std::string reason;  // Refused only
    bool operator==(const DriverStatus&) const = default;
};

struct ModuleStatus {
    enum class Kind { NotTried, Ready, NotCovered, Failed };
    Kind kind = Kind::NotTried;
    std::string text;  // Ready: the module's name; Failed: the reason
    bool operator==(const ModuleStatus&) const = default;
};

struct SuperIoStatus {
    enum class Kind { NotTried, NoChip, UnknownChip, Found, Failed };
    Kind kind = Kind::NotTried;
    uint16_t chip_id = 0;  // UnknownChip only
    std::string text;      // Found: the chip's name; Failed: the reason
    bool operator==(const SuperIoStatus&) const = default;
};

// The text between double quotes with \" \\ \t \r \n \0 escaped and other control or
// non-printing characters as \u{hex}; everything else unchanged.
std::string quoted_text(std::string_view text);

// "Ready", "Refused(\"its library would not load\")"; expanded puts the text on its own
// indented line followed by a comma.
std::string driver_status_text(const DriverStatus& status, bool expanded = false);
std::string module_status_text(const ModuleStatus& status, bool expanded = false);
// "NoChip", "UnknownChip(54314)", "Found(\"Nuvoton NCT6798D\")".
std::string superio_status_text(const SuperIoStatus& status, bool expanded = false);

// A driver HRESULT (or a wrapped NTSTATUS) as a reason fragment: "access was denied",
// "error 8000FFFF".
std::string driver_error_text(uint32_t hresult);

// The NTSTATUS inside a wrapped HRESULT (0xD0000000 to 0xDFFFFFFF); other values unchanged.
constexpr uint32_t unwrap_ntstatus(uint32_t value) {
    return value >= 0xD0000000u && value <= 0xDFFFFFFFu ? value & ~0x10000000u : value;
}
