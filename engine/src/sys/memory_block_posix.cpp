#include "sys/memory_block.h"

#include <sys/mman.h>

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
    MemoryBlock block = allocate(bytes);
    // Where Linux backs every large block with large pages, keep this one out of them.
    if (block) madvise(block.data_, block.size_, MADV_NOHUGEPAGE);
    return block;
}

void MemoryBlock::release() {
    if (data_) munmap(data_, size_);
    data_ = nullptr;
    size_ = 0;
}
