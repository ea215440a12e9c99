/*
 * Extracts a program file's first icon on Windows and reads its colour and mask bitmaps as raw
 * pixels for icon_from_bitmap. icon_pixels checks the path through icon_request_path and asks for
 * one icon at the requested size. It then reads both bitmaps through a memory device context, and
 * releases every handle it got before returning.
 */
#include "sys/icons.h"

#include <cstring>

#include "sys/win.h"

namespace {

// Reads a bitmap as a 32-bit top-down DIB; none when fewer lines than its height come back.
std::optional<std::vector<uint8_t>> read_bitmap(HDC dc, HBITMAP bitmap, uint32_t width, uint32_t height) {
    BITMAPINFO info;
    std::memset(&info, 0, sizeof info);
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = static_cast<LONG>(width);
    // A negative height asks GetDIBits for rows from the top, the order icon_from_bitmap expects.
    info.bmiHeader.biHeight = -static_cast<LONG>(height);
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    std::vector<uint8_t> pixels(size_t{width} * height * 4, 0);
    const int lines = GetDIBits(dc, bitmap, 0, height, pixels.data(), &info, DIB_RGB_COLORS);
    if (lines < static_cast<int>(height)) return std::nullopt;
    return pixels;
}

}  // namespace

std::optional<IconImage> icon_pixels(const std::string& path, uint32_t size) {
    const std::optional<std::u16string> wide = icon_request_path(path, size);
    if (!wide) return std::nullopt;
    wchar_t buffer[260];
    std::memset(buffer, 0, sizeof buffer);
    // The zero-filled buffer supplies the ending zero, since icon_request_path kept the text to
    // 259 units or fewer.
    std::memcpy(buffer, wide->data(), wide->size() * sizeof(wchar_t));

    HICON icon = nullptr;
    UINT id = 0;
    const UINT got = PrivateExtractIconsW(buffer, 0, static_cast<int>(size), static_cast<int>(size), &icon, &id, 1, 0);
    if (got != 1 || !icon) {
        if (icon) DestroyIcon(icon);
        return std::nullopt;
    }
    ICONINFO parts;
    std::memset(&parts, 0, sizeof parts);
    const bool have_parts = GetIconInfo(icon, &parts) != 0;
    std::optional<IconImage> image;
    if (have_parts && parts.hbmColor) {
        BITMAP bitmap;
        std::memset(&bitmap, 0, sizeof bitmap);
        // Only colour bitmaps of 1 to 512 pixels on each side are read; an icon with only a mask
        // yields none.
        if (GetObjectW(parts.hbmColor, sizeof bitmap, &bitmap) == sizeof bitmap && bitmap.bmWidth >= 1 &&
            bitmap.bmWidth <= 512 && bitmap.bmHeight >= 1 && bitmap.bmHeight <= 512) {
            const auto width = static_cast<uint32_t>(bitmap.bmWidth);
            const auto height = static_cast<uint32_t>(bitmap.bmHeight);
            if (HDC dc = CreateCompatibleDC(nullptr)) {
                if (std::optional<std::vector<uint8_t>> colour = read_bitmap(dc, parts.hbmColor, width, height)) {
                    std::optional<std::vector<uint8_t>> mask;
                    // The mask is read at the colour bitmap's size. If that read fails, mask stays
                    // empty, and icon_from_bitmap treats the icon as having no mask.
                    if (parts.hbmMask) mask = read_bitmap(dc, parts.hbmMask, width, height);
                    image = icon_from_bitmap(std::move(*colour), width, height, mask);
                }
                DeleteDC(dc);
            }
        }
    }
    // GetIconInfo hands the caller its own bitmaps to delete. parts was zeroed beforehand, so
    // nothing is deleted when that call failed.
    if (parts.hbmColor) DeleteObject(parts.hbmColor);
    if (parts.hbmMask) DeleteObject(parts.hbmMask);
    DestroyIcon(icon);
    return image;
}
