#include "settings/about_page.h"

#include <gtest/gtest.h>

#include "scratch_folder.h"

namespace {

const std::string rule = "\n" + std::string(72, '=') + "\n";

}  // namespace

TEST(AboutPage, CountsTheOtherParts) {
    const struct {
        std::string_view notices;
        uint64_t count;
    } cases[] = {
        {"Title\n301 parts. Each licence", 300},
        {"Title\r\n0 parts", 0},
        {"Title\n+5 parts", 4},
        {"Title\n-5 parts", 0},
        {"Title\n+ parts", 0},
        {"Title\nAbout 5 parts", 0},
        {"Title\n  7\tparts", 6},
        {"Title\n18446744073709551616 parts", 0},
        {"Title only", 0},
        {"Title\n", 0},
    };
    for (const auto& c : cases) EXPECT_EQ(other_parts_count(c.notices), c.count) << c.notices;
}

TEST(AboutPage, SplitsTheNoticesIntoRows) {
    const std::string notices = "Varnoke parts\n3 parts. Each licence.\n\n  A paragraph.\n" + rule +
                                "  fmt 9.1.0, toml++ 3.3.0\nMIT\n\n\nPermission is granted.\n\n" + rule +
                                "Qt 6.4.2\nLGPL-3.0-only" + rule + "Lone heading";
    const std::vector<LicenceSection> rows = licence_sections(notices);
    const std::vector<LicenceSection> want = {
        {"Varnoke parts", "3 parts. Each licence.", "A paragraph."},
        {"  fmt 9.1.0, toml++ 3.3.0", "MIT", "Permission is granted."},
        {"Qt 6.4.2", "LGPL-3.0-only", ""},
        {"Lone heading", "", ""},
    };
    EXPECT_EQ(rows, want);
    EXPECT_EQ(licence_sections("No separators\nat all").size(), 1u);
}

TEST(AboutPage, TheBuiltInNoticesHaveTheirForm) {
    const std::string_view notices = built_in_notices();
    const auto rows = licence_sections(notices);
    ASSERT_GE(rows.size(), 2u);
    EXPECT_EQ(rows[0].heading, "Varnoke, by Quembyware: the open-source parts it is built with");
    EXPECT_TRUE(rows[0].subheading.ends_with(" parts. Each licence text is written once, under the parts that use it."))
        << rows[0].subheading;
    EXPECT_TRUE(rows[0].body.ends_with(" Where a part offers a choice of licences, the first text below it is the one taken."))
        << rows[0].body;
    EXPECT_EQ(notices.find('\r'), std::string_view::npos);
    EXPECT_GE(other_parts_count(notices) + 1, rows.size() - 1);  // parts that share a text share a row
    for (size_t i = 1; i < rows.size(); ++i) {
        EXPECT_FALSE(rows[i].subheading.empty()) << rows[i].heading;
        EXPECT_FALSE(rows[i].body.empty()) << rows[i].heading;
    }
}

TEST(AboutPage, TextsAndThePromoLine) {
    Settings settings;
    const AboutPage page = about_page(settings, "Qt", "Title\n4 parts.\n", true);
    EXPECT_EQ(page.credits,
              "Built with Qt and 3 other open-source parts; their notices are here and in THIRD-PARTY-NOTICES.txt.");
    EXPECT_EQ(page.maker_line, "By Quembyware. Free, with nothing locked away.");
    EXPECT_EQ(page.privacy_lines.size(), 6u);
    // A build that cannot set the sensor driver up does not name its button.
    EXPECT_NE(page.privacy_lines[3].find("Set up sensors"), std::string::npos);
    EXPECT_EQ(about_page(settings, "Qt", "", false).privacy_lines[3].find("Set up sensors"), std::string::npos);
    EXPECT_EQ(page.promo, "Also from Quembyware: Moss Beacon.");

    ScratchFolder folder;
    settings = load_settings(folder.path());
    dismiss_promo(settings);
    EXPECT_TRUE(settings.promo_dismissed);
    EXPECT_EQ(about_page(settings, "Qt", "", true).promo, "");
    EXPECT_TRUE(load_settings(folder.path()).promo_dismissed);

    write_bytes(folder.file("plain-file"), "");
    settings.path = join_path(folder.file("plain-file"), "settings.txt");  // its folder is a file
    settings.promo_dismissed = false;
    dismiss_promo(settings);  // a failed save still hides the line for this run
    EXPECT_EQ(promo_line(settings), "");
}
