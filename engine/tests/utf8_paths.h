#pragma once
// Test helpers that keep paths in UTF-8 on both trees: a folder named "é" must reach a test as it
// reaches the program, never through the ANSI code page (std::getenv, narrow std::fstream and
// std::filesystem::path from narrow strings all use it on Windows).

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <string_view>

#include "sys/env.h"
#ifdef _WIN32
#include "base/wide.h"
#endif

// A UTF-8 path as std::filesystem and the file streams want it.
inline std::filesystem::path fs_path(std::string_view utf8) {
    return std::filesystem::path(std::u8string(utf8.begin(), utf8.end()));
}

inline std::ifstream open_for_reading(std::string_view utf8, std::ios::openmode mode = std::ios::binary) {
    return std::ifstream(fs_path(utf8), mode | std::ios::in);
}

// A Linux path as Wine shows it to a Windows program (Z:\...); any other path as it is.
inline std::string wine_path(std::string path) {
#ifdef _WIN32
    if (path.starts_with('/')) path = "Z:" + path;
    for (char& c : path)
        if (c == '/') c = '\\';
#endif
    return path;
}

// A file in the folder that a variable ctest sets names, as the system names it; empty when the
// variable is not set.
inline std::string file_in_folder_of(const char* variable, std::string_view name) {
    const std::optional<std::string> folder = env_var(variable);
    if (!folder || folder->empty()) return {};
    return wine_path(*folder + "/" + std::string(name));
}

// Sets (or, with no value, clears) an environment variable for one test and puts it back after.
class EnvOverride {
public:
    EnvOverride(const char* name, const char* value) : name_(name), old_(env_var(name)) { set(value); }
    EnvOverride(const EnvOverride&) = delete;
    EnvOverride& operator=(const EnvOverride&) = delete;
    ~EnvOverride() { set(old_ ? old_->c_str() : nullptr); }

private:
    void set(const char* value) {
#ifdef _WIN32
        const auto wide = [](std::string_view text) {
            const std::u16string u = utf8_to_utf16(text);
            return std::wstring(u.begin(), u.end());
        };
        _wputenv_s(wide(name_).c_str(), value ? wide(value).c_str() : L"");
#else
        if (value) ::setenv(name_, value, 1); else ::unsetenv(name_);
#endif
    }
    const char* name_;
    std::optional<std::string> old_;
};
