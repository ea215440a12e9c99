/*
 * Checks the plain-English wording helpers for hardware parts: size, clock, count and link-speed
 * text, placeholder detection, PCIe connection rows, maker short names, list joining, and drive
 * and network notes. Each test compares exact strings, so any change to wording, rounding or unit
 * choice shows up here.
 */
#include "hardware/part_wording.h"

#include <gtest/gtest.h>

TEST(PartWording, Sizes) {
    // capacity_text uses binary units. Megabytes are cut down, not rounded: 1,073,741,823 bytes is
    // 1023.99 MiB and reads 1023 MB. Gigabytes and terabytes round to one decimal and drop a
    // trailing .0: 8,540,000,000 bytes is 7.95 GiB and reads 8 GB.
    const std::pair<uint64_t, const char*> capacities[] = {
        {0, "0 MB"},
        {1'048'575, "0 MB"},
        {1'073'741'823, "1023 MB"},
        {1'073'741'824, "1 GB"},
        {8'540'000'000, "8 GB"},
        {17'070'000'000, "15.9 GB"},
        {2'000'398'934'016, "1.8 TB"},
        {1'099'511'627'776, "1 TB"},
    };
    for (const auto& [bytes, text] : capacities) EXPECT_EQ(capacity_text(bytes), text) << bytes;
    // decimal_size_text counts in powers of 1000 and shows whole gigabytes. 999,600,000,000 bytes
    // stays in gigabytes and rounds to 1000 GB rather than becoming 1 TB.
    const std::pair<uint64_t, const char*> decimals[] = {
        {512'110'190'592, "512 GB"},  {999'600'000'000, "1000 GB"},   {1'000'204'886'016, "1 TB"},
        {1'500'000'000'000, "1.5 TB"}, {10'000'000'000'000, "10 TB"},
    };
    for (const auto& [bytes, text] : decimals) EXPECT_EQ(decimal_size_text(bytes), text) << bytes;
    EXPECT_EQ(card_memory_text(uint64_t{8} << 30), "8 GB");
    EXPECT_EQ(card_memory_text(8'482'560'000), "8 GB");           // 7.9 GiB is within 4 % of 8
    EXPECT_EQ(card_memory_text(6'979'321'856), "6.5 GB");         // 6.5 GiB is not
}

TEST(PartWording, ClocksCountsAndLinks) {
    // Below 1000 MHz the value stays in megahertz. From 1000 up it is shown in gigahertz with one
    // decimal, kept even when it is zero, so 4750 rounds to 4.8 GHz.
    EXPECT_EQ(clock_text(999), "999 MHz");
    EXPECT_EQ(clock_text(1000), "1.0 GHz");
    EXPECT_EQ(clock_text(4750), "4.8 GHz");
    EXPECT_EQ(clock_text(3600), "3.6 GHz");
    EXPECT_EQ(grouped_count_text(0), "0");
    EXPECT_EQ(grouped_count_text(999), "999");
    EXPECT_EQ(grouped_count_text(1000), "1,000");
    // The largest uint64_t value checks that grouping handles all twenty digits.
    EXPECT_EQ(grouped_count_text(18'446'744'073'709'551'615ull), "18,446,744,073,709,551,615");
    // 999,999,999 bits per second is cut to 999 Mbps, not rounded up. 1,040,000,000 rounds to 1.0
    // and loses its .0.
    const std::pair<uint64_t, const char*> speeds[] = {
        {0, "0 Mbps"},           {100'000'000, "100 Mbps"},   {999'999'999, "999 Mbps"},
        {1'000'000'000, "1 Gbps"}, {1'040'000'000, "1 Gbps"}, {2'500'000'000, "2.5 Gbps"},
    };
    for (const auto& [bits, text] : speeds) EXPECT_EQ(link_speed_text(bits), text) << bits;
}

TEST(PartWording, Placeholders) {
    for (const char* filler : {"To Be Filled By O.E.M.", "Default string", "", "System Product Name", "UNKNOWN",
                               "Phoenix OEM"})
        EXPECT_TRUE(is_placeholder(filler)) << filler;
    // A string of spaces is not a placeholder, though the empty string is.
    for (const char* genuine : {"   ", "Kingston", "ASRock"}) EXPECT_FALSE(is_placeholder(genuine)) << genuine;
}

TEST(PartWording, PcieConnection) {
    struct Case {
        PcieLink link;
        const char* value;
        int32_t tone;
    };
    // The fields are current generation, current lanes, then the generation and lanes the link can
    // do. Tone 2 goes with a link below its best, 0 with full speed. Generations 7 and 0 print as
    // ?, and then no comparison is made even when a maximum is known.
    const Case cases[] = {
        {{4, 4, 4, 4}, "PCIe 4.0, 4 lanes", 0},
        {{3, 16, 4, 16}, "PCIe 3.0, 16 lanes (it can do PCIe 4.0, 16 lanes)", 2},
        {{4, 2, 4, 4}, "PCIe 4.0, 2 lanes (it can do PCIe 4.0, 4 lanes)", 2},
        {{7, 4, 0, 0}, "PCIe ?, 4 lanes", 0},
        {{0, 8, 4, 16}, "PCIe ?, 8 lanes", 0},
    };
    for (const Case& c : cases) {
        const PartRow row = pcie_connection_row(c.link, "the graphics card");
        EXPECT_EQ(row.label, "Connection");
        EXPECT_EQ(row.value, c.value);
        EXPECT_EQ(row.tone, c.tone);
    }
    // The subject is passed in lower case and is capitalised where it starts the note.
    EXPECT_TRUE(pcie_connection_row({3, 16, 4, 16}, "the graphics card")
                    .note.starts_with("The graphics card runs on a slower connection"));
    EXPECT_EQ(pcie_connection_row({4, 4, 4, 4}, "the drive").note,
              "How fast the drive talks to the processor. It runs at full speed.");
}

TEST(PartWording, MakersAndPhrases) {
    EXPECT_EQ(board_maker_name("ASUSTeK COMPUTER INC."), "ASUS");
    EXPECT_EQ(board_maker_name("Micro-Star International Co., Ltd."), "MSI");
    EXPECT_EQ(board_maker_name("  Framework  "), "Framework");
    EXPECT_EQ(join_with_and({}), "");
    EXPECT_EQ(join_with_and({"a"}), "a");
    EXPECT_EQ(join_with_and({"a", "b", "c"}), "a, b and c");
    // ß has no single capital letter, so it becomes SS.
    EXPECT_EQ(capitalize_first("ßtraße"), "SStraße");
    EXPECT_EQ(capitalize_first(""), "");
}

TEST(PartWording, DriveNotes) {
    const auto drive = [](std::string model, uint64_t size, std::optional<DriveHealth> health) {
        DriveInfo d;
        d.model = std::move(model);
        d.size_bytes = size;
        d.health = std::move(health);
        return d;
    };
    const DriveHealth good{false, std::nullopt, std::nullopt};
    const DriveHealth warns{true, std::nullopt, std::nullopt};
    const auto worn = [](uint32_t p) { return DriveHealth{false, p, std::nullopt}; };
    HardwareInfo info;
    info.drives = {drive("Samsung SSD 980", 1'000'204'886'016, worn(3)),
                   drive("WDC WDS500G2B0A", 500'107'862'016, worn(12)),
                   drive("ST2000DM008", 2'000'398'934'016, warns)};
    // Index 7 has no drive and is skipped. Models are cut to the maker (WDC becomes WD), and sizes
    // use decimal units.
    EXPECT_EQ(drive_list_text(info, {0, 1, 7}), "Samsung 1 TB and WD 500 GB");
    EXPECT_EQ(drive_health_note(info.drives, {0, 1, 2}),
              "The Seagate drive warns of a problem. Copy anything you care about to another drive soon.");
    EXPECT_EQ(drive_health_note(info.drives, {2}),
              "The drive warns of a problem. Copy anything you care about to another drive soon.");
    // Wear figures are given in index order. If one drive lacks a wear figure the note is just
    // Both healthy; if one has no health at all the note is empty.
    EXPECT_EQ(drive_health_note(info.drives, {0, 1}), "Both healthy: 3% and 12% of their rated life used.");
    info.drives[1].health = good;
    EXPECT_EQ(drive_health_note(info.drives, {0, 1}), "Both healthy.");
    info.drives[1].health.reset();
    EXPECT_EQ(drive_health_note(info.drives, {0, 1}), "");
}

TEST(PartWording, NetworkLink) {
    const auto adapter = [](AdapterKind kind, bool connected, uint64_t bits) {
        NetworkAdapter a;
        a.kind = kind;
        a.connected = connected;
        a.link_bits_per_second = bits;
        return a;
    };
    // The disconnected adapter is passed over, and the slow wired link gets the remark while Wi-Fi
    // does not. A connected link of speed 0 yields no text.
    EXPECT_EQ(network_link_text({adapter(AdapterKind::Wired, false, 0), adapter(AdapterKind::Wired, true, 100'000'000)}),
              "Ethernet at 100 Mbps, slower than most cables can carry");
    EXPECT_EQ(network_link_text({adapter(AdapterKind::WiFi, true, 2'500'000'000)}), "Wi-Fi at 2.5 Gbps");
    EXPECT_EQ(network_link_text({adapter(AdapterKind::Wired, true, 0)}), "");
}
