#include "sys/handles.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

#ifndef _WIN32
#include <unistd.h>
#endif

namespace {

struct Bytes {
    std::vector<uint64_t> words;  // 8-byte aligned, like Windows' buffers
    explicit Bytes(size_t size) : words((size + 7) / 8, 0) {}
    std::byte* at(size_t offset) { return reinterpret_cast<std::byte*>(words.data()) + offset; }
    template <class T>
    void put(size_t offset, T value) {
        std::memcpy(at(offset), &value, sizeof value);
    }
    uint64_t base() const { return reinterpret_cast<uintptr_t>(words.data()); }
    std::span<const std::byte> span(size_t size) const { return std::as_bytes(std::span(words)).first(size); }
};

}  // namespace

TEST(ParseHandleSnapshot, Layout) {
    Bytes b(16 + 3 * 40);
    b.put<uint64_t>(0, 5);  // more than fit
    for (uint64_t i = 0; i < 3; ++i) {
        b.put<uint64_t>(16 + i * 40, 0x40 + i * 4);
        b.put<uint32_t>(16 + i * 40 + 24, 0x120189 + static_cast<uint32_t>(i));
        b.put<uint32_t>(16 + i * 40 + 28, 0x125 + static_cast<uint32_t>(i));
    }
    const auto entries = parse_handle_snapshot(b.span(16 + 3 * 40));
    ASSERT_EQ(entries.size(), 3u);
    EXPECT_EQ(entries[2], (HandleEntry{0x48, 0x12018B, 0x127}));
    EXPECT_EQ(parse_handle_snapshot(b.span(16 + 2 * 40 + 39)).size(), 2u);
    EXPECT_TRUE(parse_handle_snapshot(b.span(15)).empty());
    b.put<uint64_t>(0, 1);
    EXPECT_EQ(parse_handle_snapshot(b.span(16 + 3 * 40)).size(), 1u);
}

TEST(ParseTypeTable, EntriesNamesAndBounds) {
    // Two entries: "File" (index 37) with MaximumLength 10 (rounded to 16), then "Key" (index 44);
    // a third whose name points outside the buffer; a fourth that does not fit.
    const std::u16string file = u"File", key = u"Key";
    const size_t first = 8, second = first + 104 + 16, third = second + 104 + 8, names = third + 104;
    Bytes b(names + 64);
    b.put<uint32_t>(0, 4);
    b.put<uint16_t>(first, 8), b.put<uint16_t>(first + 2, 10), b.put<uint64_t>(first + 8, b.base() + names);
    b.put<uint8_t>(first + 90, 37);
    std::memcpy(b.at(names), file.data(), 8);
    b.put<uint16_t>(second, 6), b.put<uint16_t>(second + 2, 8), b.put<uint64_t>(second + 8, b.base() + names + 16);
    b.put<uint8_t>(second + 90, 44);
    std::memcpy(b.at(names + 16), key.data(), 6);
    b.put<uint16_t>(third, 10), b.put<uint16_t>(third + 2, 0), b.put<uint64_t>(third + 8, b.base() + names + 60);
    b.put<uint8_t>(third + 90, 45);
    const auto types = parse_type_table(b.span(names + 64), b.base());
    const std::map<uint8_t, std::string> expected = {{37, "File"}, {44, "Key"}, {45, ""}};
    EXPECT_EQ(types, expected);
    EXPECT_EQ(handle_type_text(types, 37), "File");
    EXPECT_EQ(handle_type_text(types, 0x125), "File");  // the low byte is the index
    EXPECT_EQ(handle_type_text(types, 9), "Type 9");
    EXPECT_TRUE(parse_type_table(b.span(3), b.base()).empty());
}

TEST(ParseObjectName, InsideOnly) {
    const std::u16string name = u"\\REGISTRY\\MACHINE\\SOFTWARE";
    Bytes b(16 + name.size() * 2);
    b.put<uint16_t>(0, static_cast<uint16_t>(name.size() * 2));
    b.put<uint64_t>(8, b.base() + 16);
    std::memcpy(b.at(16), name.data(), name.size() * 2);
    EXPECT_EQ(parse_object_name(b.span(16 + name.size() * 2), b.base()), "\\REGISTRY\\MACHINE\\SOFTWARE");
    EXPECT_EQ(parse_object_name(b.span(16 + name.size() * 2 - 1), b.base()), "");
    b.put<uint64_t>(8, b.base() - 2);
    EXPECT_EQ(parse_object_name(b.span(16 + name.size() * 2), b.base()), "");
    b.put<uint16_t>(0, 0);
    EXPECT_EQ(parse_object_name(b.span(16 + name.size() * 2), b.base()), "");
}

TEST(HandleNamingRules, Texts) {
    const std::pair<std::string_view, std::string_view> keys[] = {
        {"\\REGISTRY\\MACHINE\\SOFTWARE\\Classes", "HKLM\\SOFTWARE\\Classes"},
        {"\\REGISTRY\\USER\\S-1-5-21-x\\Software", "HKU\\S-1-5-21-x\\Software"},
        {"\\registry\\machine\\x", "HKLM\\x"},
        {"\\REGISTRY\\A\\{guid}", "App hive\\{guid}"},
        {"\\Other\\x", "\\Other\\x"},
        {"", ""},
    };
    for (const auto& [name, text] : keys) EXPECT_EQ(key_name_text(name), text);
    EXPECT_EQ(final_path_text("\\\\?\\UNC\\server\\share\\path"), "\\\\server\\share\\path");
    EXPECT_EQ(final_path_text("\\\\?\\C:\\Users\\a.txt"), "C:\\Users\\a.txt");
    EXPECT_EQ(final_path_text("C:\\a"), "C:\\a");
    for (const uint32_t a : {0x00100000u, 0x00120189u, 0x0012019Fu, 0x001A019Fu}) EXPECT_TRUE(is_skipped_file_access(a));
    EXPECT_FALSE(is_skipped_file_access(0x00120196));
    EXPECT_EQ(grown_handle_buffer(65536, 100), 131072u + 4096);
    EXPECT_EQ(grown_handle_buffer(65536, 200001), 200008u + 4096);
    EXPECT_EQ(grown_handle_buffer(size_t{64} << 20, 1), 0u);
}

#ifndef _WIN32
TEST(ReadOpenHandles, OwnPipe) {
    int ends[2];
    ASSERT_EQ(pipe(ends), 0);
    const auto list = read_open_handles(static_cast<uint32_t>(getpid()), 100000);
    close(ends[0]);
    close(ends[1]);
    ASSERT_TRUE(list);
    const auto row = std::find_if(list->rows.begin(), list->rows.end(),
                                  [&](const HandleRow& r) { return r.handle == static_cast<uint64_t>(ends[0]); });
    ASSERT_NE(row, list->rows.end());
    EXPECT_EQ(*row, (HandleRow{"File", "Pipe", static_cast<uint64_t>(ends[0]), 0}));
    EXPECT_EQ(list->total, list->rows.size());
    const auto limited = read_open_handles(static_cast<uint32_t>(getpid()), 1);
    ASSERT_TRUE(limited);
    EXPECT_EQ(limited->rows.size(), 1u);
    EXPECT_GT(limited->total, 1u);
    EXPECT_FALSE(read_open_handles(0xFFFFFFF0u, 10));
}
#endif
