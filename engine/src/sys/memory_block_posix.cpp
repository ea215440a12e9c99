#include "sys/memory_block.h"

#include <sys/mman.h>

#include <cstdint>

MemoryBlock MemoryBlock::allocate(size_t bytes) {
    MemoryBlock block;
    if (bytes == 0) return block;
    // Anonymous pages read as zero.
    void* pages = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (pages == MAP_FAILED) return block;
    block.data_ = static_cast<unsigned char*>(pages);
    block.size_ = bytes;
    return block;
}

MemoryBlock MemoryBlock::allocate_for_transfers(size_t bytes) {
    constexpr size_t large_page = 2 * 1024 * 1024;
    MemoryBlock block;
    if (bytes == 0) return block;
    // Large pages must start on a large page: map one more and give back the ends.
    const size_t kept = (bytes + large_page - 1) / large_page * large_page;
    void* pages = mmap(nullptr, kept + large_page, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (pages == MAP_FAILED) return block;
    auto* const mapped = static_cast<unsigned char*>(pages);
    const size_t head = (large_page - reinterpret_cast<uintptr_t>(mapped) % large_page) % large_page;
    if (head > 0) munmap(mapped, head);
    munmap(mapped + head + kept, large_page - head);
    block.data_ = mapped + head;
    block.size_ = kept;
    // Advice only: where the kernel keeps no large pages the block stays in small ones.
    madvise(block.data_, kept, MADV_HUGEPAGE);
    return block;
}

void MemoryBlock::release() {
    if (data_) munmap(data_, size_);
    data_ = nullptr;
    size_ = 0;
}
