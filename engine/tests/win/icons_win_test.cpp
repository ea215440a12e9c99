#include <gtest/gtest.h>

#include <string>

#include "child_process.h"
#include "sys/icons.h"

namespace {

// The helper's path as Windows names it: on drive Z:, which maps to "/".
std::string helper_path() {
    std::string path = "Z:" VARNOKE_ICON_HELPER;
    for (char& c : path)
        if (c == '/') c = '\\';
    return path;
}

}  // namespace

TEST(IconsWin, ReadsAProgramsIcon) {
    const std::optional<IconImage> icon = icon_pixels(helper_path(), 32);
    ASSERT_TRUE(icon);
    ASSERT_EQ(icon->width, 32u);
    ASSERT_EQ(icon->height, 32u);
    ASSERT_EQ(icon->pixels.size(), 32u * 32u * 4u);
    const auto pixel = [&](size_t x, size_t y) {
        const size_t at = (y * 32 + x) * 4;
        return std::vector<uint8_t>(icon->pixels.begin() + static_cast<long>(at),
                                    icon->pixels.begin() + static_cast<long>(at + 4));
    };
    EXPECT_EQ(pixel(0, 0), (std::vector<uint8_t>{255, 0, 0, 255}));  // red, in RGBA order
    EXPECT_EQ(pixel(15, 31), (std::vector<uint8_t>{255, 0, 0, 255}));
    EXPECT_EQ(pixel(31, 0)[3], 0);
}

TEST(IconsWin, NoneWithoutAnIconOrAFile) {
    EXPECT_FALSE(icon_pixels(spinner_path(), 32));  // no icon resource
    EXPECT_FALSE(icon_pixels("C:\\no\\such\\file.exe", 32));
    EXPECT_FALSE(icon_pixels(helper_path(), 0));
    EXPECT_FALSE(icon_pixels(helper_path(), 257));
    EXPECT_FALSE(icon_pixels(std::string(260, 'a'), 32));
}
