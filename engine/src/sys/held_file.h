#pragma once
// A file kept open so that nobody else changes it meanwhile: written by this process alone, or
// held for reading between a check of its bytes and their use. Windows enforces it with share
// modes; Linux has no such lock, so there the file is merely open.

#include <cstdint>
#include <string>
#include <string_view>

#include "base/result.h"

class HeldFile {
public:
    HeldFile() = default;
    HeldFile(HeldFile&& other) noexcept;
    HeldFile& operator=(HeldFile&& other) noexcept;
    HeldFile(const HeldFile&) = delete;
    HeldFile& operator=(const HeldFile&) = delete;
    ~HeldFile() { close(); }

    // Creates the file, or empties it, for writing; others may only read it while it is open.
    // Refused when its folder's own name is a link or junction (HeldFolder).
    static Result<HeldFile> create_for_writing(const std::string& path);
    // Opens the file for reading; while it is open nobody may write, rename or delete it.
    static Result<HeldFile> hold_for_reading(const std::string& path);

    // Writes all of bytes at the current end.
    Result<void> write(std::string_view bytes);
    // The whole file from its start; a file longer than max_bytes fails.
    Result<std::string> read_all(uint64_t max_bytes);
    // The file's size now.
    Result<uint64_t> size();

    bool is_open() const { return handle_ != -1; }
    void close();

private:
    intptr_t handle_ = -1;  // a HANDLE on Windows, a descriptor elsewhere
    std::string path_;
};
