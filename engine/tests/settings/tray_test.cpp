#include "settings/tray.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "base/wide.h"
#include "sys/tray.h"

TEST(Tray, RecentLoadPercent) {
    const struct {
        std::vector<double> values;
        std::optional<uint32_t> percent;
    } cases[] = {
        {{}, std::nullopt},
        {{0.2}, 20u},
        {{0.1, 0.2, 0.4, 0.6}, 40u},  // the last three only
        {{1.7}, 100u},
        {{-0.3}, 0u},
        {{0.125, 0.125}, 13u},  // 12.5 goes up
        {{0.5, NAN}, 0u},
    };
    for (const auto& c : cases) EXPECT_EQ(recent_load_percent(c.values), c.percent);
}

TEST(Tray, IconSizeAndChanges) {
    EXPECT_EQ(tray_icon_size(14), 16);
    EXPECT_EQ(tray_icon_size(24), 24);
    EXPECT_EQ(tray_icon_size(80), 64);
    const TrayChange same = tray_change("px", "tip", "px", "tip");
    EXPECT_FALSE(same.icon || same.tip);
    const TrayChange tip_only = tray_change("px", "tip", "px", "new tip");
    EXPECT_FALSE(tip_only.icon);
    EXPECT_TRUE(tip_only.tip);
    EXPECT_TRUE(tray_change("px", "tip", "pxx", "tip").icon);
}

TEST(Tray, TrimsAtMostEveryTenSeconds) {
    using namespace std::chrono;
    const steady_clock::time_point t0{};
    EXPECT_TRUE(memory_trim_due(std::nullopt, t0));
    EXPECT_FALSE(memory_trim_due(t0, t0 + seconds(9)));
    EXPECT_TRUE(memory_trim_due(t0, t0 + seconds(10)));
}

TEST(Tray, WideTextIsCutToItsField) {
    // A 200-character tooltip reaches Windows as its first 127 units; the rest of the field
    // stays as it was.
    std::vector<char16_t> field(130, u'#');
    copy_wide_truncated(field.data(), 128, std::string(200, 'a'));
    EXPECT_EQ(std::u16string(field.data()), std::u16string(127, u'a'));
    EXPECT_EQ(field[128], u'#');
    // A character outside the basic plane takes two units; a short text is copied whole.
    copy_wide_truncated(field.data(), 4, "a\xF0\x9F\x98\x80z");
    EXPECT_EQ(std::u16string(field.data()), u"a\U0001F600");
    copy_wide_truncated(field.data(), 64, "Varnoke");
    EXPECT_EQ(std::u16string(field.data()), u"Varnoke");
}
