#include "sys/theme.h"

#include <gtest/gtest.h>

#ifndef _WIN32
// The Linux stand-ins: no registry, so every reading is absent and the theme keeps its defaults.
TEST(Theme, LinuxReadsNothing) {
    EXPECT_EQ(read_accent_palette(), std::nullopt);
    EXPECT_FALSE(fluent_icon_font_installed());
    EXPECT_EQ(read_apps_use_light_theme(), std::nullopt);
    const RegistryKey scratch{RegistryRoot::CurrentUser, "Software\\VarnokeTest"};
    EXPECT_EQ(read_accent_palette(scratch), std::nullopt);
    EXPECT_FALSE(fluent_icon_font_installed(scratch));
    EXPECT_EQ(read_apps_use_light_theme(scratch), std::nullopt);
}
#endif
