#include "sys/env.h"

#include <cstdlib>
#include <filesystem>

#include "base/path_spelling.h"
#include "base/text.h"

std::optional<std::string> env_var(const char* name) {
    const char* value = std::getenv(name);
    if (!value) return std::nullopt;
    return std::string(value);
}

std::string temp_folder() {
    const char* tmp = std::getenv("TMPDIR");
    std::string folder = tmp && *tmp ? tmp : "/tmp";
    while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
    return folder;
}

std::string join_path(std::string_view folder, std::string_view name) {
    std::string path(folder);
    if (!path.empty() && path.back() != '/') path += '/';
    path += name;
    return path;
}

PathStyle own_path_style() { return PathStyle::Posix; }

std::string_view path_separators() { return "/"; }

std::string full_path(std::string_view path) {
    if (path.empty()) return {};
    std::string full(path);
    if (full.front() != '/') {
        // getcwd's answer names no link.
        std::error_code error;
        const std::filesystem::path current = std::filesystem::current_path(error);
        if (!error) full = current.string() + "/" + full;
    }
    return lexical_path(full, PathStyle::Posix);
}

std::string program_file_path() {
    std::error_code error;
    const std::filesystem::path path = std::filesystem::read_symlink("/proc/self/exe", error);
    if (error) return {};
    return valid_utf8(path.string());
}

std::optional<std::string> machine_programs_folder() { return std::nullopt; }
