#include "sys/memory_block.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>

namespace {

struct Allocation {
    const char* name;
    MemoryBlock (*allocate)(size_t);
    size_t alignment;  // the least the block starts on
};

#ifdef _WIN32
constexpr size_t transfer_alignment = 4096;
#else
constexpr size_t transfer_alignment = 2 * 1024 * 1024;  // where large pages can back it
#endif

}  // namespace

// Every size gives a whole, zero-filled, writable block on its alignment; none gives nothing.
TEST(MemoryBlock, BlocksAreWholeZeroFilledAndAligned) {
    const Allocation allocations[] = {
        {"allocate", &MemoryBlock::allocate, 4096},
        {"allocate_for_transfers", &MemoryBlock::allocate_for_transfers, transfer_alignment},
    };
    for (const Allocation& a : allocations) {
        EXPECT_FALSE(a.allocate(0)) << a.name;
        for (const size_t bytes : {size_t{1}, size_t{4096}, size_t{2'097'152}, size_t{2'097'153}, size_t{33'554'432}}) {
            MemoryBlock block = a.allocate(bytes);
            ASSERT_TRUE(block) << a.name << " " << bytes;
            EXPECT_GE(block.size(), bytes) << a.name << " " << bytes;
            EXPECT_EQ(reinterpret_cast<uintptr_t>(block.data()) % a.alignment, 0u) << a.name << " " << bytes;
            EXPECT_TRUE(std::all_of(block.data(), block.data() + block.size(), [](unsigned char b) { return b == 0; }))
                << a.name << " " << bytes;
            std::fill_n(block.data(), block.size(), static_cast<unsigned char>(0xA5));
            EXPECT_EQ(block.data()[block.size() - 1], 0xA5) << a.name << " " << bytes;
        }
    }
}
