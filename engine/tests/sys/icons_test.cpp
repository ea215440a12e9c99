#include "sys/icons.h"

#include <gtest/gtest.h>

TEST(Icons, RequestGuards) {
    struct Case {
        size_t units;
        uint32_t size;
        bool accepted;
    };
    const Case cases[] = {
        {10, 0, false}, {10, 257, false}, {10, 256, true}, {10, 1, true}, {259, 32, true}, {260, 32, false},
    };
    for (const Case& c : cases) {
        const std::string path(c.units, 'a');
        EXPECT_EQ(icon_request_path(path, c.size).has_value(), c.accepted) << c.units << " units, size " << c.size;
    }
    // A character above U+FFFF takes two units: 129 of them and one more unit make 259.
    std::string wide;
    for (int i = 0; i < 129; ++i) wide += "\U0001F600";
    EXPECT_TRUE(icon_request_path(wide + "a", 16));
    EXPECT_FALSE(icon_request_path(wide + "ab", 16));
}

TEST(Icons, BitmapToImage) {
    using Bytes = std::vector<uint8_t>;
    struct Case {
        const char* label;
        Bytes bgra;  // two pixels
        std::optional<Bytes> mask;
        std::optional<Bytes> rgba;
    };
    const Case cases[] = {
        {"alpha kept, red and blue swapped", {1, 2, 3, 128, 4, 5, 6, 0}, std::nullopt, Bytes{3, 2, 1, 128, 6, 5, 4, 0}},
        {"no alpha, no mask: opaque", {1, 2, 3, 0, 4, 5, 6, 0}, std::nullopt, Bytes{3, 2, 1, 255, 6, 5, 4, 255}},
        {"no alpha: the mask decides", {1, 2, 3, 0, 4, 5, 6, 0}, Bytes{0, 0, 0, 0, 255, 255, 255, 0},
         Bytes{3, 2, 1, 255, 6, 5, 4, 0}},
        {"unreadable mask counts as none", {1, 2, 3, 0, 4, 5, 6, 0}, Bytes{}, Bytes{3, 2, 1, 255, 6, 5, 4, 255}},
        {"mask hides everything", {1, 2, 3, 0, 4, 5, 6, 0}, Bytes{9, 0, 0, 0, 9, 0, 0, 0}, std::nullopt},
        {"too few bytes", {1, 2, 3, 4}, std::nullopt, std::nullopt},
    };
    for (const Case& c : cases) {
        const std::optional<IconImage> image = icon_from_bitmap(c.bgra, 2, 1, c.mask);
        ASSERT_EQ(image.has_value(), c.rgba.has_value()) << c.label;
        if (!image) continue;
        EXPECT_EQ(image->pixels, *c.rgba) << c.label;
        EXPECT_EQ(image->width, 2u);
        EXPECT_EQ(image->height, 1u);
    }
}

#ifndef _WIN32
TEST(Icons, NoneOnLinux) { EXPECT_FALSE(icon_pixels("/usr/bin/env", 32)); }
#endif
