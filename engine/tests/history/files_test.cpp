#include "history/files.h"
#include "history/record_decoding.h"

#include <gtest/gtest.h>

namespace {

std::string varint(uint64_t value) {
    std::string out;
    put_history_varint(out, value);
    return out;
}

std::string file_with(std::string_view records, uint64_t number = 1000) {
    return history_file_header(HistoryKind::Fine, number) + std::string(records);
}

std::string definition(uint32_t id, std::string_view key, std::string_view name, std::string_view path) {
    std::string payload = varint(id);
    put_history_string(payload, key);
    put_history_string(payload, name);
    put_history_string(payload, path);
    std::string record;
    write_history_record(record, history_tag_definition, payload);
    return record;
}

// A sample payload: offset 5, seconds 5, processor 2,500, 100 MiB of 200, 3 KiB/s, no GPU, the
// started ids, no ended, one entry per started id, optionally the network part.
std::string sample_payload(const std::vector<uint32_t>& started, bool with_net = true) {
    std::string p = varint(5) + varint(5) + varint(2'500) + varint(100) + varint(200) + varint(3) + varint(0);
    p += varint(started.size());
    for (const uint32_t id : started) p += varint(id);
    p += varint(0);
    p += varint(started.size());
    for (const uint32_t id : started) p += varint(id) + varint(100) + varint(16) + varint(1) + varint(5'001);
    if (with_net) p += varint(17) + varint(3) + varint(1) + varint(0) + varint(9);
    return p;
}

std::string file_sample(const std::vector<uint32_t>& started, bool with_net = true) {
    std::string record;
    write_history_record(record, history_tag_sample, sample_payload(started, with_net));
    return record;
}

struct Read {
    int definitions = 0;
    int samples = 0;
    bool damaged = false;
};

Read read_all(std::string_view bytes) {
    HistoryFileReader reader(bytes);
    Read read;
    for (;;) {
        const auto item = reader.next();
        if (item == HistoryFileReader::Item::End) break;
        if (item == HistoryFileReader::Item::Definition) ++read.definitions;
        else ++read.samples;
    }
    read.damaged = reader.damaged();
    return read;
}

}  // namespace

TEST(HistoryFiles, Varints) {
    struct Case {
        std::string bytes;
        std::optional<uint64_t> value;
        size_t left;  // bytes left after the read
    };
    const Case cases[] = {
        {std::string("\x00", 1), 0, 0},
        {"\x7F", 127, 0},
        {"\x80\x01", 128, 0},
        {"\xE5\x8E\x26\x99", 624'485, 1},
        {"\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF\x01", UINT64_MAX, 0},
        {"\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF\x7F", UINT64_MAX, 0},                  // bits above 63 dropped
        {std::string("\x80\x80\x80\x80\x80\x80\x80\x80\x80\x80\x00", 11), std::nullopt, 0},  // tenth byte continues
        {"\x80", std::nullopt, 0},                                                     // cut off
        {"", std::nullopt, 0},
    };
    for (const Case& c : cases) {
        // A field the cursor refuses ends the payload for good.
        HistoryFieldCursor cursor(c.bytes);
        const uint64_t value = cursor.varint();
        EXPECT_EQ(cursor.ok(), c.value.has_value()) << testing::PrintToString(c.bytes);
        EXPECT_EQ(value, c.value.value_or(0)) << testing::PrintToString(c.bytes);
        EXPECT_EQ(cursor.left(), c.left) << testing::PrintToString(c.bytes);
        if (!c.value) {
            EXPECT_EQ(cursor.varint(), 0u) << testing::PrintToString(c.bytes);
        }
    }
    EXPECT_EQ(varint(127), "\x7F");
    EXPECT_EQ(varint(128), std::string("\x80\x01"));
    for (const uint64_t value : {uint64_t{0}, uint64_t{300}, uint64_t{1} << 35, UINT64_MAX}) {
        const std::string bytes = varint(value);
        HistoryFieldCursor cursor(bytes);
        EXPECT_EQ(cursor.varint(), value);
        EXPECT_TRUE(cursor.ok() && cursor.empty());
    }
}

TEST(HistoryFiles, U32AndText) {
    const std::string largest = varint(4'294'967'295);
    HistoryFieldCursor in_range(largest);
    EXPECT_EQ(in_range.u32(), 4'294'967'295u);
    EXPECT_TRUE(in_range.ok());
    const std::string one_more = varint(4'294'967'296);
    HistoryFieldCursor too_big(one_more);
    too_big.u32();
    EXPECT_FALSE(too_big.ok());

    struct Case {
        std::string bytes;
        std::optional<std::string> text;
    };
    const Case cases[] = {
        {std::string("\x00", 1), ""},
        {"\x03" "abc" "!", "abc"},
        {"\x02" "\xC3\xA9", "\xC3\xA9"},
        {"\x04" "abc", std::nullopt},        // runs past the end
        {"\x02" "\xC3\x28", std::nullopt},   // not UTF-8
        {"\x03" "\xED\xA0\x80", std::nullopt},  // a surrogate
        {"\x80", std::nullopt},
    };
    for (const Case& c : cases) {
        HistoryFieldCursor cursor(c.bytes);
        const std::string_view text = cursor.text(false);
        EXPECT_EQ(cursor.ok() ? std::optional<std::string>(std::string(text)) : std::nullopt, c.text)
            << testing::PrintToString(c.bytes);
    }
    std::string payload;
    put_history_string(payload, "Zoë");
    EXPECT_EQ(payload, "\x04Zo\xC3\xAB");
}

TEST(HistoryFiles, CheckValue) {
    EXPECT_EQ(history_crc16("123456789"), 0x29B1);
    EXPECT_EQ(history_crc16(""), 0xFFFF);
    EXPECT_EQ(history_crc16("The quick brown fox jumps over the lazy dog"), 0x8FDD);
    std::string all_bytes;
    for (int round = 0; round < 4; ++round)
        for (int b = 0; b < 256; ++b) all_bytes += static_cast<char>(b);
    EXPECT_EQ(history_crc16(all_bytes), 0x758F);
    // Every length up to past two blocks of words, from several starts, so that each width of step,
    // every head and tail and the start value carried between blocks meet a bit-at-a-time check,
    // with and without carry-less multiplication.
    for (const size_t start : {size_t{0}, size_t{3}, size_t{100}}) {
        for (size_t length = 0; length <= 600; ++length) {
            const std::string_view bytes = std::string_view(all_bytes).substr(start, length);
            uint16_t expected = 0xFFFF;
            for (const char c : bytes) {
                expected ^= static_cast<uint16_t>(static_cast<unsigned char>(c) << 8);
                for (int bit = 0; bit < 8; ++bit)
                    expected = (expected & 0x8000) ? static_cast<uint16_t>((expected << 1) ^ 0x1021)
                                                   : static_cast<uint16_t>(expected << 1);
            }
            EXPECT_EQ(history_crc16(bytes), expected) << start << " " << length;
            EXPECT_EQ(history_crc16_by_table(bytes), expected) << start << " " << length;
        }
    }
    std::string record;
    write_history_record(record, 7, "abc");
    ASSERT_EQ(record.size(), 1 + 1 + 3 + 2u);
    const uint16_t check = history_crc16(std::string_view(record).substr(0, 5));
    EXPECT_EQ(static_cast<unsigned char>(record[5]), check & 0xFF);
    EXPECT_EQ(static_cast<unsigned char>(record[6]), check >> 8);
}

TEST(HistoryFiles, Header) {
    const std::string header = history_file_header(HistoryKind::Five, 0x0102030405060708ULL);
    EXPECT_EQ(header, std::string("VNH1\x02\x00\x00\x00\x08\x07\x06\x05\x04\x03\x02\x01", 16));
    EXPECT_EQ(HistoryFileReader(header).number(), 0x0102030405060708ULL);
    EXPECT_EQ(HistoryFileReader(header.substr(0, 15)).number(), std::nullopt);
    EXPECT_EQ(HistoryFileReader("VNH2" + header.substr(4)).number(), std::nullopt);
    const Read only_header = read_all(header);
    EXPECT_EQ(only_header.samples, 0);
    EXPECT_FALSE(only_header.damaged);
}

TEST(HistoryFiles, Names) {
    struct Case {
        const char* name;
        std::optional<HistoryKind> kind;
        uint64_t number;
    };
    const Case cases[] = {
        {"fine-+0000000001.vnh", HistoryKind::Fine, 1},
        {"fine-0000000001.vnh", HistoryKind::Fine, 1},
        {"minute-1700000000.vnh", HistoryKind::Minute, 1'700'000'000},
        {"five-18446744073709551615.vnh", HistoryKind::Five, UINT64_MAX},
        {"five-7.vnh", HistoryKind::Five, 7},
        {"Fine-+0000000001.vnh", std::nullopt, 0},
        {"fine-+0000000001.VNH", std::nullopt, 0},
        {"fine-00000-00001.vnh", std::nullopt, 0},
        {"fine-.vnh", std::nullopt, 0},
        {"fine-+.vnh", std::nullopt, 0},
        {"fine-++1.vnh", std::nullopt, 0},
        {"fine- 1.vnh", std::nullopt, 0},
        {"fine--1.vnh", std::nullopt, 0},
        {"fine-18446744073709551616.vnh", std::nullopt, 0},
        {"hour-1.vnh", std::nullopt, 0},
        {"fine1.vnh", std::nullopt, 0},
        {"fine-1.vnh.tmp", std::nullopt, 0},
    };
    for (const Case& c : cases) {
        const auto parsed = parse_history_file_name(c.name);
        ASSERT_EQ(parsed.has_value(), c.kind.has_value()) << c.name;
        if (!parsed) continue;
        EXPECT_EQ(parsed->kind, *c.kind) << c.name;
        EXPECT_EQ(parsed->number, c.number) << c.name;
    }
    EXPECT_EQ(history_file_name(HistoryKind::Fine, 1), "fine-0000000001.vnh");
    EXPECT_EQ(history_file_name(HistoryKind::Five, 12'345'678'901), "five-12345678901.vnh");
}

TEST(HistoryFiles, SampleDecodes) {
    const std::string bytes = file_with(definition(0, "c:\\apps\\edit.exe", "Editor", "=") +
                                        definition(1, "::windows", "Windows", "") + file_sample({0, 1}));
    HistoryFileReader reader(bytes);
    ASSERT_EQ(reader.next(), HistoryFileReader::Item::Definition);
    EXPECT_EQ(reader.definition().path, std::optional<std::string_view>("c:\\apps\\edit.exe"));
    ASSERT_EQ(reader.next(), HistoryFileReader::Item::Definition);
    EXPECT_EQ(reader.definition().path, std::nullopt);
    ASSERT_EQ(reader.next(), HistoryFileReader::Item::Sample);
    const HistoryRecord& s = reader.sample();
    EXPECT_EQ(s.time, 1005u);
    EXPECT_EQ(s.seconds, 5u);
    EXPECT_FLOAT_EQ(s.cpu, 0.25f);
    EXPECT_EQ(s.memory_used, 100u * 1'048'576);
    EXPECT_EQ(s.memory_total, 200u * 1'048'576);
    EXPECT_EQ(s.disk, 3 * 1024.0);
    EXPECT_EQ(s.gpu, std::nullopt);
    EXPECT_TRUE(s.net);
    EXPECT_EQ(s.net_down, 16 * 64.0);
    EXPECT_EQ(s.net_up, 2 * 64.0);
    ASSERT_EQ(s.entries.size(), 2u);
    EXPECT_FLOAT_EQ(s.entries[0].cpu, 0.01f);
    EXPECT_EQ(s.entries[0].memory, 16u * 65'536);
    EXPECT_EQ(s.entries[0].disk, 1024.0);
    EXPECT_FLOAT_EQ(*s.entries[0].gpu, 0.5f);
    EXPECT_EQ(s.entries[0].net, 8 * 64.0);
    EXPECT_EQ(s.entries[1].net, std::nullopt);
    EXPECT_EQ(reader.next(), HistoryFileReader::Item::End);
    EXPECT_FALSE(reader.damaged());
}

TEST(HistoryFiles, NetworkPartMayBeMissing) {
    const std::string bytes = file_with(definition(0, "a", "A", "") + file_sample({0}, false));
    HistoryFileReader reader(bytes);
    reader.next();
    ASSERT_EQ(reader.next(), HistoryFileReader::Item::Sample);
    EXPECT_FALSE(reader.sample().net);
    EXPECT_EQ(reader.sample().entries[0].net, std::nullopt);
}

TEST(HistoryFiles, ReadingStopsAtDamage) {
    const std::string good = definition(0, "a", "A", "") + file_sample({0});
    std::string wrong_check = file_sample({});
    wrong_check.back() ^= 1;
    std::string length_127;
    write_history_record(length_127, 9, std::string(127, 'x'));
    std::string length_1048577 = "\x02\x81\x80\x40";  // 1,048,577 in three bytes
    length_1048577 += std::string(1'048'577 + 2, '\0');
    std::string unknown_tag;
    write_history_record(unknown_tag, 9, "later");
    std::string repeated_id = definition(0, "b", "B", "");

    // An entry count above the cap: its ids must not be read as the fields after it.
    std::string over_cap_payload = varint(0) + varint(5) + varint(0) + varint(0) + varint(0) + varint(0) + varint(0) +
                                   varint(0) + varint(0) + varint(100'001);
    std::string over_cap;
    write_history_record(over_cap, history_tag_sample, over_cap_payload);
    std::string at_cap_payload = varint(0) + varint(5) + varint(0) + varint(0) + varint(0) + varint(0) + varint(0) +
                                 varint(0) + varint(0) + varint(0) + varint(0) + varint(0) + varint(0);
    std::string at_cap;
    write_history_record(at_cap, history_tag_sample, at_cap_payload);

    struct Case {
        const char* what;
        std::string records;
        int samples;
        bool damaged;
    };
    const Case cases[] = {
        {"whole", good + file_sample({}), 2, false},
        {"wrong check", good + wrong_check + file_sample({}), 1, true},
        {"undefined id", good + file_sample({1}), 1, true},
        {"cut off", good + file_sample({}).substr(0, 6), 1, true},
        {"one byte left", good + "\x02", 1, false},
        {"length 127 in one byte", good + length_127 + file_sample({}), 2, false},
        {"length 1,048,577 in three bytes", good + length_1048577, 1, true},
        {"unknown tag skipped", good + unknown_tag + file_sample({}), 2, false},
        {"repeated id", good + repeated_id + file_sample({}), 2, false},
        // Texts are checked whether or not the rest of the definition is plain ASCII.
        {"id in two bytes", good + definition(200, "b", "B", "") + file_sample({200}), 2, false},
        {"name not UTF-8", good + definition(1, "b", "\xC3\x28", "") + file_sample({}), 1, true},
        {"path not UTF-8", good + definition(200, "b", "B", "\xFF") + file_sample({}), 1, true},
        {"name in UTF-8", good + definition(1, "b", "Zo\xC3\xAB", "") + file_sample({1}), 2, false},
        {"count 100,001", good + over_cap + file_sample({}), 1, true},
        {"empty lists", good + at_cap, 2, false},
    };
    for (const Case& c : cases) {
        const Read read = read_all(file_with(c.records));
        EXPECT_EQ(read.samples, c.samples) << c.what;
        EXPECT_EQ(read.damaged, c.damaged) << c.what;
    }
}

TEST(HistoryFiles, TimeOverflowStopsTheFile) {
    std::string payload = varint(1) + sample_payload({}).substr(1);
    std::string record;
    write_history_record(record, history_tag_sample, payload);
    const Read read = read_all(file_with(record, UINT64_MAX));
    EXPECT_EQ(read.samples, 0);
    EXPECT_TRUE(read.damaged);
}

TEST(HistoryFiles, ScaledValuesSaturate) {
    std::string p = varint(0) + varint(5) + varint(99'999) + varint(UINT64_MAX) + varint(UINT64_MAX) + varint(0) +
                    varint(50'000) + varint(0) + varint(0) + varint(1) + varint(0) + varint(0) + varint(UINT64_MAX) +
                    varint(0) + varint(0);
    std::string record;
    write_history_record(record, history_tag_sample, p);
    const std::string bytes = file_with(definition(0, "a", "A", "") + record);
    HistoryFileReader reader(bytes);
    reader.next();
    ASSERT_EQ(reader.next(), HistoryFileReader::Item::Sample);
    const HistoryRecord& s = reader.sample();
    EXPECT_EQ(s.cpu, 1.0f);
    EXPECT_EQ(s.memory_used, UINT64_MAX);
    EXPECT_EQ(s.gpu, 1.0f);
    EXPECT_EQ(s.entries[0].memory, UINT64_MAX);
}
