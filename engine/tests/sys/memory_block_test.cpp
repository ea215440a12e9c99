#include "sys/memory_block.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>

#ifdef __linux__
#include <sys/mman.h>

#include <cinttypes>
#include <cstdio>
#include <fstream>
#include <optional>
#include <string>
#endif

namespace {

struct Allocation {
    const char* name;
    MemoryBlock (*allocate)(size_t);
};

#ifdef __linux__
// Whether the kernel may put the mapping that holds this address in large pages ("THPeligible"
// in its entry of /proc/self/smaps); none where the kernel does not say.
std::optional<bool> large_pages_allowed(const void* address) {
    const auto at = reinterpret_cast<uintptr_t>(address);
    std::ifstream smaps("/proc/self/smaps");
    bool holds = false;
    for (std::string line; std::getline(smaps, line);) {
        uintptr_t low = 0, high = 0;
        if (line.empty()) continue;
        if (line.substr(0, line.find(' ')).back() != ':') {  // a mapping's first line: "low-high perms ..."
            holds = std::sscanf(line.c_str(), "%" SCNxPTR "-%" SCNxPTR, &low, &high) == 2 && low <= at && at < high;
            continue;
        }
        unsigned eligible = 0;
        if (holds && std::sscanf(line.c_str(), "THPeligible: %u", &eligible) == 1) return eligible != 0;
    }
    return std::nullopt;
}
#endif

}  // namespace

// Every size gives a whole, zero-filled, writable, page-aligned block; none gives nothing.
TEST(MemoryBlock, BlocksAreWholeZeroFilledAndAligned) {
    const Allocation allocations[] = {
        {"allocate", &MemoryBlock::allocate},
        {"allocate_for_transfers", &MemoryBlock::allocate_for_transfers},
    };
    for (const Allocation& a : allocations) {
        EXPECT_FALSE(a.allocate(0)) << a.name;
        for (const size_t bytes : {size_t{1}, size_t{4096}, size_t{2'097'152}, size_t{2'097'153}, size_t{33'554'432}}) {
            MemoryBlock block = a.allocate(bytes);
            ASSERT_TRUE(block) << a.name << " " << bytes;
            EXPECT_GE(block.size(), bytes) << a.name << " " << bytes;
            EXPECT_EQ(reinterpret_cast<uintptr_t>(block.data()) % 4096, 0u) << a.name << " " << bytes;
            EXPECT_TRUE(std::all_of(block.data(), block.data() + block.size(), [](unsigned char b) { return b == 0; }))
                << a.name << " " << bytes;
            std::fill_n(block.data(), block.size(), static_cast<unsigned char>(0xA5));
            EXPECT_EQ(block.data()[block.size() - 1], 0xA5) << a.name << " " << bytes;
        }
    }
}

#ifdef __linux__
// Transfer buffers stay in small pages, as on Windows, even where the system would put a large
// block in large pages; a mapping asked into large pages shows this system gives them at all.
TEST(MemoryBlock, TransferBlocksStayInSmallPages) {
    constexpr size_t bytes = 33'554'432;
    void* const asked = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    ASSERT_NE(asked, MAP_FAILED);
    const bool advised = madvise(asked, bytes, MADV_HUGEPAGE) == 0;
    const std::optional<bool> given = large_pages_allowed(asked);
    munmap(asked, bytes);
    if (!advised || !given || !*given) GTEST_SKIP() << "this system puts no mapping in large pages";

    const MemoryBlock block = MemoryBlock::allocate_for_transfers(bytes);
    ASSERT_TRUE(block);
    EXPECT_EQ(large_pages_allowed(block.data()), false);
}
#endif
