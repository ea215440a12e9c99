#pragma once
// Test helper: the file a spinner started with "--append" grows by a line every 5 ms while it
// runs; these tell whether it runs by waiting for the file to change, never for a fixed time.

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <string>
#include <thread>

#include "scratch_folder.h"
#include "wait_until.h"

// The file's size; 0 when it is not there yet.
inline uint64_t ticking_file_size(const std::string& path) {
    std::error_code error;
    const auto size = std::filesystem::file_size(fs_path(path), error);
    return error ? 0 : size;
}

// Waits for the file to grow past `size`: the child runs.
inline bool ticking_file_grows_past(const std::string& path, uint64_t size) {
    return wait_until([&] { return ticking_file_size(path) > size; });
}

// Waits for the file to keep one size for 300 ms, a span in which a running child adds many
// lines: the child no longer runs. A write under way when it was stopped may still land first.
inline bool ticking_file_stops_growing(const std::string& path) {
    return wait_until([&] {
        const uint64_t before = ticking_file_size(path);
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        return ticking_file_size(path) == before;
    });
}
