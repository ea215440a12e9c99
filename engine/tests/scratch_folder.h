#pragma once
// Test helpers: a fresh folder per test, and whole-file reads and writes that bypass the code
// under test.

#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "sys/env.h"
#include "utf8_paths.h"

// A new folder under the temporary folder; removed, with everything in it, when the test ends.
class ScratchFolder {
public:
    ScratchFolder() {
        std::random_device random;
        path_ = join_path(temp_folder(), "varnoke-test-" + std::to_string(random()) + "-" + std::to_string(random()));
        std::filesystem::create_directories(fs_path(path_));
    }
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;
    ~ScratchFolder() {
        namespace fs = std::filesystem;
        std::error_code error;
        // Read-only files and folders left by a test must not stop the clean-up.
        fs::permissions(fs_path(path_), fs::perms::owner_all, fs::perm_options::add, error);
        for (const auto& item : fs::recursive_directory_iterator(fs_path(path_), error))
            fs::permissions(item.path(), fs::perms::owner_all, fs::perm_options::add, error);
        fs::remove_all(fs_path(path_), error);
    }

    const std::string& path() const { return path_; }
    std::string file(std::string_view name) const { return join_path(path_, name); }

private:
    std::string path_;
};

inline std::string read_bytes(const std::string& path) {
    std::ifstream in(fs_path(path), std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

inline void write_bytes(const std::string& path, std::string_view bytes) {
    std::ofstream out(fs_path(path), std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

inline bool exists(const std::string& path) {
    std::error_code error;
    return std::filesystem::exists(fs_path(path), error);
}

// The temporary siblings of the file name in a folder: the names that begin with its stem and a
// dot and end in ".tmp". (Wine's ReplaceFileW leaves files of its own beside them.)
inline std::vector<std::string> temporary_siblings(const std::string& folder, std::string_view name) {
    const std::string stem(name.substr(0, name.find('.')));
    std::vector<std::string> names;
    std::error_code error;
    for (const auto& item : std::filesystem::directory_iterator(fs_path(folder), error)) {
        const std::u8string found = item.path().filename().u8string();
        const std::string text(found.begin(), found.end());
        if (text.starts_with(stem + ".") && text.ends_with(".tmp")) names.push_back(text);
    }
    return names;
}
