// The AccentPalette registry value, fed any bytes: below 32 bytes it gives no colours; from 32
// it gives opaque colours read from entries 1, 0, 4 and 5 (red, green, blue; the fourth byte
// of each entry ignored), whatever else the value holds.
#include "settings/windows_theme.h"

#include <cstring>
#include <memory>

#include "fuzz_check.h"

namespace {

bool is_entry(const Rgb& colour, const uint8_t* palette, size_t index) {
    const uint8_t* e = palette + index * 4;
    return colour.red == e[0] && colour.green == e[1] && colour.blue == e[2] && colour.alpha == 255;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const auto block = std::make_unique<uint8_t[]>(size);
    if (size > 0) std::memcpy(block.get(), data, size);
    const auto colours = accent_colors_from_palette(std::span<const uint8_t>(block.get(), size));
    fuzz_check(colours.has_value() == (size >= 32), "colours come exactly from 32 bytes on");
    if (!colours) return 0;
    fuzz_check(is_entry(colours->dark_scheme, data, 1), "the dark scheme's accent is entry 1");
    fuzz_check(is_entry(colours->strong_dark_scheme, data, 0), "its strong accent is entry 0");
    fuzz_check(is_entry(colours->light_scheme, data, 4), "the light scheme's accent is entry 4");
    fuzz_check(is_entry(colours->strong_light_scheme, data, 5), "its strong accent is entry 5");
    return 0;
}
