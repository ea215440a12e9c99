#pragma once
// A program file's icon as plain RGBA pixels, for the rows that show a program's own icon.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

struct IconImage {
    std::vector<uint8_t> pixels;  // red, green, blue, alpha per pixel; rows from the top
    uint32_t width = 0;
    uint32_t height = 0;
};

// The file's first icon at about size × size pixels (1 to 256), or none: no icon, an unreadable
// file, a path longer than 259 UTF-16 units, or an icon with no visible pixel. The image is the
// icon bitmap's own size. None on Linux. Safe on any thread.
std::optional<IconImage> icon_pixels(const std::string& path, uint32_t size);

// ---- Plain logic behind icon_pixels ----

// The path as the zero-ended UTF-16 text a 260-unit buffer holds, or none when the size is
// outside 1..256 or the path needs more than 259 units.
std::optional<std::u16string> icon_request_path(std::string_view path, uint32_t size);

// Turns a top-down 32-bit bitmap read as blue-green-red-alpha into the image: red and blue
// swapped; without any alpha, the mask (same layout; a pixel whose first byte is 0 is opaque)
// gives it, or every pixel becomes opaque when there is no mask. None when no pixel is visible.
std::optional<IconImage> icon_from_bitmap(std::vector<uint8_t> bgra, uint32_t width, uint32_t height,
                                          const std::optional<std::vector<uint8_t>>& mask);
