// What both halves of HeldFile share; opening and closing are in held_file_win.cpp and
// held_file_posix.cpp.
#include "sys/held_file.h"

#include <utility>

HeldFile::HeldFile(HeldFile&& other) noexcept : handle_(other.handle_), path_(std::move(other.path_)) {
    other.handle_ = -1;
}

HeldFile& HeldFile::operator=(HeldFile&& other) noexcept {
    if (this != &other) {
        close();
        handle_ = other.handle_;
        path_ = std::move(other.path_);
        other.handle_ = -1;
    }
    return *this;
}
