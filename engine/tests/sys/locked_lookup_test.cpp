#include "sys/locked_lookup.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

std::vector<std::byte> pid_buffer(uint32_t count, std::vector<uint64_t> ids, size_t size = 8192) {
    std::vector<std::byte> b(size);
    std::memcpy(b.data(), &count, 4);
    for (size_t i = 0; i < ids.size() && 8 + i * 8 + 8 <= size; ++i) std::memcpy(b.data() + 8 + i * 8, &ids[i], 8);
    return b;
}

}  // namespace

TEST(ParsePidsUsingFile, Layout) {
    struct Case {
        std::vector<std::byte> buffer;
        std::vector<uint32_t> pids;
    };
    std::vector<uint64_t> many(1100, 9);
    const Case cases[] = {
        {pid_buffer(0, {}), {}},
        {pid_buffer(3, {0x1'0000'0010, 0, 42}), {0x10, 42}},  // high bits dropped, zero skipped
        {pid_buffer(5, {1, 2}, 24), {1, 2}},                  // count larger than the buffer
        {pid_buffer(2000, many, 8 + 1100 * 8), std::vector<uint32_t>(1023, 9)},
        {std::vector<std::byte>(3), {}},
    };
    for (const Case& c : cases) EXPECT_EQ(parse_pids_using_file(c.buffer), c.pids);
}

TEST(ParseRmProcessList, Entries) {
    std::vector<RmProcessInfo> entries(3, RmProcessInfo{});
    entries[0].pid = 1200;
    entries[0].start_low = 0x89abcdef;
    entries[0].start_high = 0x01234567;
    const std::u16string name = u"Notepad";
    std::memcpy(entries[0].app_name, name.data(), name.size() * 2);
    entries[0].app_type = 1;
    for (char16_t& c : entries[1].app_name) c = u'x';  // no NUL: all 256 units
    entries[1].service_name[0] = 0xD800;                // an unpaired surrogate
    entries[1].app_type = 3;
    const auto bytes = std::as_bytes(std::span(entries));
    const std::vector<RmHolder> holders = parse_rm_process_list(bytes, 2);
    ASSERT_EQ(holders.size(), 2u);
    EXPECT_EQ(holders[0], (RmHolder{"Notepad", "", 0x0123456789abcdefULL, 1200, 1}));
    EXPECT_EQ(holders[1].app_name, std::string(256, 'x'));
    EXPECT_EQ(holders[1].service_name, "\ufffd");
    EXPECT_EQ(parse_rm_process_list(bytes.first(sizeof(RmProcessInfo) * 2 - 1), 9).size(), 1u);
}
