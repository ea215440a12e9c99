#pragma once
// Test helper: a full disk for the program's file writes.

#include <cstdint>

#include "sys/files.h"

// While it lives, the file writes of this process find room for only room more bytes in all,
// then fail as on a full disk.
class FullDisk {
public:
    explicit FullDisk(uint64_t room = 0) { set_disk_room_for_tests(room); }
    FullDisk(const FullDisk&) = delete;
    FullDisk& operator=(const FullDisk&) = delete;
    ~FullDisk() { set_disk_room_for_tests(std::nullopt); }
};

// While it lives, the next close after an append fails as on a disk that says it is full only
// then (a network share).
class FullDiskAtClose {
public:
    FullDiskAtClose() { set_close_failure_for_tests(); }
    FullDiskAtClose(const FullDiskAtClose&) = delete;
    FullDiskAtClose& operator=(const FullDiskAtClose&) = delete;
    ~FullDiskAtClose() { (void)close_fails_for_tests(); }
};
