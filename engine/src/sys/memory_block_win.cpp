#include "sys/memory_block.h"

#include "sys/win.h"

MemoryBlock MemoryBlock::allocate(size_t bytes) {
    MemoryBlock block;
    if (bytes == 0) return block;
    // Committed pages read as zero.
    void* pages = VirtualAlloc(nullptr, bytes, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE);
    if (!pages) return block;
    block.data_ = static_cast<unsigned char*>(pages);
    block.size_ = bytes;
    return block;
}

// VirtualAlloc gives large pages only when asked (and allowed to lock pages in memory).
MemoryBlock MemoryBlock::allocate_for_transfers(size_t bytes) { return allocate(bytes); }

void MemoryBlock::release() {
    if (data_) VirtualFree(data_, 0, MEM_RELEASE);
    data_ = nullptr;
    size_ = 0;
}
