#pragma once
// A large zero-filled block of whole pages taken straight from the system (so it is page
// aligned), given back when the object goes.

#include <cstddef>

class MemoryBlock {
public:
    MemoryBlock() = default;
    MemoryBlock(MemoryBlock&& other) noexcept;
    MemoryBlock& operator=(MemoryBlock&& other) noexcept;
    MemoryBlock(const MemoryBlock&) = delete;
    MemoryBlock& operator=(const MemoryBlock&) = delete;
    ~MemoryBlock();

    // An empty block when the system cannot give that much.
    static MemoryBlock allocate(size_t bytes);
    // The same, for a device's transfers: where the system allows, in large pages, so that a
    // request of up to a large page lies in one stretch of memory. Over small pages a 1 MB
    // request reaches the drive in hundreds of pieces, and may be split into two requests.
    static MemoryBlock allocate_for_transfers(size_t bytes);

    explicit operator bool() const { return data_ != nullptr; }
    unsigned char* data() const { return data_; }
    size_t size() const { return size_; }

private:
    void release();
    unsigned char* data_ = nullptr;
    size_t size_ = 0;
};
