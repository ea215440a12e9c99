/*
 * Checks an icon request's inputs and turns a raw 32-bit bitmap into the RGBA image the rows show.
 */
#include "sys/icons.h"

#include <utility>

#include "base/wide.h"

std::optional<std::u16string> icon_request_path(std::string_view path, uint32_t size) {
    if (size < 1 || size > 256) return std::nullopt;
    std::u16string wide = utf8_to_utf16(path);
    // Keeping the text to 259 units leaves room for the ending zero in the caller's 260-unit
    // buffer.
    if (wide.size() > 259) return std::nullopt;
    return wide;
}

std::optional<IconImage> icon_from_bitmap(std::vector<uint8_t> bgra, uint32_t width, uint32_t height,
                                          const std::optional<std::vector<uint8_t>>& mask) {
    // Multiplied in size_t so that width times height does not wrap in 32 bits; bytes beyond
    // count*4 are cut off below.
    const size_t count = size_t{width} * height;
    if (count == 0 || bgra.size() < count * 4) return std::nullopt;
    bgra.resize(count * 4);
    bool any_alpha = false;
    for (size_t i = 0; i < count; ++i) {
        std::swap(bgra[i * 4], bgra[i * 4 + 2]);
        any_alpha = any_alpha || bgra[i * 4 + 3] != 0;
    }
    if (!any_alpha) {
        const bool use_mask = mask && mask->size() >= count * 4;
        // For example, a 2×1 icon whose alpha is all 0, with mask first bytes 0 and 255, gets
        // alpha 255 and then 0.
        for (size_t i = 0; i < count; ++i) bgra[i * 4 + 3] = !use_mask || (*mask)[i * 4] == 0 ? 255 : 0;
    }
    bool visible = false;
    for (size_t i = 0; i < count && !visible; ++i) visible = bgra[i * 4 + 3] != 0;
    if (!visible) return std::nullopt;
    return IconImage{std::move(bgra), width, height};
}
