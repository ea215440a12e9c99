#include "hardware/firmware_tables.h"

#include <cstring>

#include <gtest/gtest.h>

namespace {

// Builds SMBIOS structures from their public layout: a formatted area and a string set.
struct Table {
    std::vector<std::byte> bytes;

    // `area` starts with the type and length bytes, which are filled in here.
    Table& add(uint8_t type, std::vector<uint8_t> area, std::vector<std::string> strings = {}) {
        area[0] = type;
        area[1] = static_cast<uint8_t>(area.size());
        for (uint8_t b : area) bytes.push_back(std::byte{b});
        if (strings.empty()) {
            bytes.push_back(std::byte{0});
            bytes.push_back(std::byte{0});
        } else {
            for (const std::string& s : strings) {
                for (char c : s) bytes.push_back(static_cast<std::byte>(c));
                bytes.push_back(std::byte{0});
            }
            bytes.push_back(std::byte{0});
        }
        return *this;
    }
    Table& raw(std::string_view text) {
        for (char c : text) bytes.push_back(static_cast<std::byte>(c));
        return *this;
    }
    // With Windows' 8-byte header in front.
    std::vector<std::byte> windows() const {
        std::vector<std::byte> out(8);
        const auto length = static_cast<uint32_t>(bytes.size());
        std::memcpy(out.data() + 4, &length, 4);
        out.insert(out.end(), bytes.begin(), bytes.end());
        return out;
    }
};

std::vector<uint8_t> area(size_t length) { return std::vector<uint8_t>(length, 0); }

void put16(std::vector<uint8_t>& a, size_t at, uint16_t v) {
    a[at] = static_cast<uint8_t>(v);
    a[at + 1] = static_cast<uint8_t>(v >> 8);
}
void put32(std::vector<uint8_t>& a, size_t at, uint32_t v) {
    put16(a, at, static_cast<uint16_t>(v));
    put16(a, at + 2, static_cast<uint16_t>(v >> 16));
}

// A type-17 memory device of the given length and Size field.
std::vector<uint8_t> stick(size_t length, uint16_t size) {
    auto a = area(length);
    put16(a, 0x0C, size);
    return a;
}

}  // namespace

TEST(SmbiosWalk, TextsOfTheLaterBoardAndTheFirmware) {
    auto firmware = area(24);
    firmware[4] = 1;
    firmware[5] = 2;
    firmware[8] = 3;
    auto system = area(8);
    system[4] = 1;
    system[5] = 2;
    auto board = area(8);
    board[4] = 1;
    board[5] = 2;
    Table t;
    t.add(0, firmware, {"  Vendor Inc. ", "1.20", "03/15/2023"})
        .add(1, system, {"Maker", "Model X"})
        .add(2, board, {"First", "Board 1"})
        .add(2, board, {"Second", "Board 2"})
        .add(127, area(4))
        .add(2, board, {"After", "the end"});
    const FirmwareFacts facts = parse_raw_smbios(t.windows());
    EXPECT_EQ(facts.firmware_vendor, "Vendor Inc.");
    EXPECT_EQ(facts.firmware_version, "1.20");
    EXPECT_EQ(facts.firmware_date, "15 March 2023");
    EXPECT_EQ(facts.system_maker, "Maker");
    EXPECT_EQ(facts.system_model, "Model X");
    EXPECT_EQ(facts.board_maker, "Second");
    EXPECT_EQ(facts.board_model, "Board 2");
}

TEST(SmbiosWalk, MemorySizesAndSpeeds) {
    auto kib = stick(40, 0x8000 | 512);
    auto extended = stick(34, 0x7FFF);
    put32(extended, 0x1C, 0x8000'0000u | 16'384);
    auto extended_short = stick(30, 0x7FFF);  // too short for the Extended Size: skipped
    auto empty_slot = stick(40, 0);
    auto zero_kib = stick(40, 0x8000);  // a size of 0 KiB is no stick either
    auto unknown = stick(40, 0xFFFF);
    auto full = stick(92, 8192);
    full[0x10] = 1;
    full[0x11] = 2;
    full[0x12] = 0x1A;
    put16(full, 0x15, 0xFFFF);
    put32(full, 0x54, 3200);
    full[0x17] = 3;
    full[0x1A] = 9;  // beyond the set: empty
    full[0x1B] = 0x32;
    put16(full, 0x20, 0xFFFF);
    put32(full, 0x58, 3000);
    put16(full, 0x26, 1200);
    auto speed_84 = stick(84, 4096);
    put16(speed_84, 0x15, 0xFFFF);  // the Extended Speed needs 88 bytes

    Table t;
    t.add(17, kib).add(17, extended).add(17, extended_short).add(17, empty_slot).add(17, unknown).add(17, zero_kib);
    t.add(17, full, {"DIMM_A1", "BANK 0", "Kingston"}).add(17, speed_84);
    const FirmwareFacts facts = parse_smbios_structures(t.bytes);
    ASSERT_EQ(facts.memory_sticks.size(), 4u);
    EXPECT_EQ(facts.memory_sticks[0].size_bytes, 512u * 1024);
    EXPECT_EQ(facts.memory_sticks[1].size_bytes, 16'384ull << 20);
    const MemoryStick& s = facts.memory_sticks[2];
    EXPECT_EQ(s.size_bytes, 8192ull << 20);
    EXPECT_EQ(s.slot, "DIMM_A1");
    EXPECT_EQ(s.bank, "BANK 0");
    EXPECT_EQ(s.kind, "DDR4");
    EXPECT_EQ(s.speed_mts, 3200u);
    EXPECT_EQ(s.maker, "Kingston");
    EXPECT_EQ(s.part_number, "");
    EXPECT_EQ(s.rank, 2u);
    EXPECT_EQ(s.configured_mts, 3000u);
    EXPECT_EQ(s.voltage_mv, 1200u);
    EXPECT_EQ(facts.memory_sticks[3].speed_mts, 0u);
}

TEST(SmbiosWalk, SlotsAndProcessorClocks) {
    auto array2 = area(15);
    array2[5] = 3;
    put16(array2, 0x0D, 2);
    auto array4 = array2;
    put16(array4, 0x0D, 4);
    auto video = array2;
    video[5] = 4;  // not system memory
    auto cpu_without_max = area(26);
    put16(cpu_without_max, 0x16, 1000);
    auto cpu = area(26);
    put16(cpu, 0x14, 5000);
    put16(cpu, 0x16, 20'000);  // out of range
    auto later_cpu = area(26);
    put16(later_cpu, 0x14, 4000);
    put16(later_cpu, 0x16, 3000);
    Table t;
    t.add(16, array2).add(16, video).add(16, array4).add(4, cpu_without_max).add(4, cpu).add(4, later_cpu);
    const FirmwareFacts facts = parse_smbios_structures(t.bytes);
    EXPECT_EQ(facts.memory_slots, 6u);
    EXPECT_EQ(facts.max_mhz, 5000u);
    EXPECT_EQ(facts.rated_mhz, std::nullopt);
}

TEST(SmbiosWalk, BrokenLayoutsKeepWhatCameBefore) {
    auto system = area(8);
    system[4] = 1;
    system[5] = 2;
    {
        Table t;  // the second string runs to the end without its NUL
        t.add(2, system, {"Board maker"});
        t.bytes.pop_back();  // drop the set's closing NUL
        t.raw("No NUL");
        const FirmwareFacts facts = parse_smbios_structures(t.bytes);
        EXPECT_EQ(facts.board_maker, "Board maker");
        EXPECT_EQ(facts.board_model, "");
    }
    {
        Table t;  // a length below 4 stops the walk
        t.add(1, system, {"Kept", "Too"});
        t.bytes.insert(t.bytes.end(), {std::byte{2}, std::byte{3}, std::byte{0}, std::byte{0}});
        const FirmwareFacts facts = parse_smbios_structures(t.bytes);
        EXPECT_EQ(facts.system_maker, "Kept");
    }
    EXPECT_EQ(parse_raw_smbios(std::vector<std::byte>(7)).system_maker, "");
}

TEST(SmbiosWalk, WineLikeTableWithoutStrings) {
    Table t;
    t.add(0, area(24)).add(1, area(27)).add(3, area(22)).add(2, area(15)).add(32, area(11)).add(127, area(4));
    const FirmwareFacts facts = parse_raw_smbios(t.windows());
    EXPECT_TRUE(facts.memory_sticks.empty());
    EXPECT_EQ(facts.memory_slots, std::nullopt);
    EXPECT_EQ(facts.board_maker, "");
    EXPECT_EQ(facts.firmware_date, "");
    EXPECT_EQ(facts.max_mhz, std::nullopt);
}

TEST(FirmwareDate, Forms) {
    const std::pair<const char*, const char*> cases[] = {
        {"03/15/2023", "15 March 2023"}, {"12/31/99", "31 December 1999"}, {"01/02/79", "2 January 2079"},
        {" +1/+2/2020 ", "2 January 2020"}, {"2023-05-01", "2023-05-01"},  {"13/01/2020", "13/01/2020"},
        {"1/1/2020/x", "1/1/2020/x"},    {"1/32/2020", "1/32/2020"},      {"", ""},
    };
    for (const auto& [text, expected] : cases) EXPECT_EQ(firmware_date_text(text), expected) << text;
}
