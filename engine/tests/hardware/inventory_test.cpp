/*
 * Checks three naming helpers. drive_maker picks a maker from a model string by its first word or
 * by a model-number prefix. drive_label builds a short drive label from maker, size and device
 * number. decimal_size_text prints byte counts in decimal GB or TB.
 */
#include "hardware/inventory.h"

#include <gtest/gtest.h>

TEST(DriveMaker, WordsAndPrefixes) {
    const struct {
        const char* model;
        const char* maker;
    } cases[] = {
        {"WDC WD10EZEX-08WN4A0", "WD"}, {"  samsung SSD 980 PRO", "Samsung"}, {"CT1000P5SSD8", "Crucial"},
        {"CTX drive", "CTX"},          {"ST2000DM008-2FR102", "Seagate"},     {"MZVL2512HCJQ", "Samsung"},
        {"SNV2S1000G", "Kingston"},    {"HFM512GDJTNG", "SK hynix"},          {"Acme Disk", "Acme"},
        {"", ""},                      {"   ", ""},
    };
    // Leading spaces are skipped, an unrecognised first word is kept as it stands, and an empty or
    // blank model gives no maker.
    for (const auto& c : cases) EXPECT_EQ(drive_maker(c.model), c.maker) << c.model;
}

TEST(DriveLabel, SizeOnlyWhenTheMakerRepeats) {
    std::vector<DriveInfo> drives(3);
    drives[0].model = "Samsung SSD 980";
    drives[0].size_bytes = 1'000'204'886'016;
    drives[1].model = "Samsung SSD 870";
    drives[1].size_bytes = 2'000'000'000'000;
    drives[2].model = "";
    drives[2].device_number = 4;
    EXPECT_EQ(drive_label(drives, 0), "Samsung 1 TB");
    EXPECT_EQ(drive_label(drives, 1), "Samsung 2 TB");
    EXPECT_EQ(drive_label(drives, 2), "Drive 4");
    // An index past the end of the list yields an empty label rather than failing.
    EXPECT_EQ(drive_label(drives, 3), "");
    drives.pop_back();
    drives.pop_back();
    EXPECT_EQ(drive_label(drives, 0), "Samsung");
}

TEST(DecimalSizeText, GigabytesAndTerabytes) {
    EXPECT_EQ(decimal_size_text(512'110'190'592), "512 GB");
    EXPECT_EQ(decimal_size_text(1'500'000'000'000), "1.5 TB");
    EXPECT_EQ(decimal_size_text(4'000'787'030'016), "4 TB");
    EXPECT_EQ(decimal_size_text(0), "0 GB");
}
