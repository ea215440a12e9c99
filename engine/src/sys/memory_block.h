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
    // The same, for a device's transfers: in small pages only, as Windows gives them. Over large
    // pages a 1 MB request can reach a disk as one request instead of two, and the drive seems
    // faster than the same drive under Windows.
    static MemoryBlock allocate_for_transfers(size_t bytes);

    explicit operator bool() const { return data_ != nullptr; }
    unsigned char* data() const { return data_; }
    size_t size() const { return size_; }

private:
    void release();
    unsigned char* data_ = nullptr;
    size_t size_ = 0;
};
