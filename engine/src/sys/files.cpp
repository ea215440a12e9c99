#include "sys/files.h"

#include <utility>

#include <fmt/format.h>

#include "base/unicode.h"
#include "sys/env.h"

std::string parent_folder(std::string_view path) {
    const size_t cut = path.find_last_of(path_separators());
    return cut == std::string_view::npos ? std::string() : std::string(path.substr(0, cut));
}

std::string sibling_with_extension(std::string_view path, std::string_view extension) {
    const size_t cut = path.find_last_of(path_separators());
    const size_t name_start = cut == std::string_view::npos ? 0 : cut + 1;
    const size_t dot = path.rfind('.');
    std::string sibling(path);
    if (dot != std::string_view::npos && dot > name_start && !ascii_iequals(path.substr(dot), extension)) {
        sibling.resize(dot);
    }
    return sibling + std::string(extension);
}

FileLock::FileLock(FileLock&& other) noexcept
    : handle_(std::exchange(other.handle_, -1)), path_(std::move(other.path_)) {}

FileLock& FileLock::operator=(FileLock&& other) noexcept {
    if (this != &other) {
        release();
        handle_ = std::exchange(other.handle_, -1);
        path_ = std::move(other.path_);
    }
    return *this;
}

std::string new_sibling_name(std::string_view path, int attempt) { return fmt::format("{}.{}.tmp", path, attempt); }
