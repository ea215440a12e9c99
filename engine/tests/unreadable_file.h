#pragma once
// Test helper: a file that exists but cannot be read while this object holds it.
//
// Linux: a link to itself stands in the file's place ("too many levels of links"). A rename still
// replaces it, as it replaces a file whose access list denies reading on Windows. Windows: the
// file is held open and shared with nobody; Wine keeps no access lists, so there a file that
// cannot be read cannot be replaced either.

#include <string>

#include "scratch_folder.h"
#include "sys/env.h"

#ifdef _WIN32
#include "sys/win.h"
#endif

class UnreadableFile {
public:
    explicit UnreadableFile(std::string path) : path_(std::move(path)), bytes_(read_bytes(path_)) {
#ifdef _WIN32
        held_ = UniqueHandle(CreateFileW(to_wide(path_).c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING,
                                         FILE_ATTRIBUTE_NORMAL, nullptr));
#else
        std::filesystem::remove(fs_path(path_));
        std::filesystem::create_symlink(fs_path(path_).filename(), fs_path(path_));
#endif
    }
    UnreadableFile(const UnreadableFile&) = delete;
    UnreadableFile& operator=(const UnreadableFile&) = delete;

    // Makes the file readable again with its old bytes; true when nothing replaced or changed it
    // meanwhile.
    bool restore() {
#ifdef _WIN32
        const bool held = static_cast<bool>(held_);
        held_.reset();
        return held && read_bytes(path_) == bytes_;
#else
        std::error_code error;
        const bool left_alone = std::filesystem::is_symlink(fs_path(path_), error) &&
                                std::filesystem::read_symlink(fs_path(path_), error) == fs_path(path_).filename();
        std::filesystem::remove(fs_path(path_), error);
        write_bytes(path_, bytes_);
        return left_alone;
#endif
    }

private:
    std::string path_;
    std::string bytes_;
#ifdef _WIN32
    UniqueHandle held_;
#endif
};
