#pragma once
// Test helpers (Windows only) for the release files that the run's fixture made
// (cmake/release-test-files): this version's and the next version's, as Windows paths, and a
// program file's version resource as Windows reads it.

#include <windows.h>

#include <algorithm>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/wide.h"
#include "sys/file_version.h"
#include "sys/win.h"
#include "utf8_paths.h"

// This version's release files, as the release step makes them.
inline std::string release_file(const std::string& name) { return file_in_folder_of("VARNOKE_RELEASE_FILES", name); }

// The next version's: its program is the release objects linked again as the next version.
inline std::string next_release_file(const std::string& name) {
    return file_in_folder_of("VARNOKE_NEXT_RELEASE_FILES", name);
}

// The file's version resource as Windows gives it; empty when it has none.
inline std::vector<std::byte> version_block(const std::string& path) {
    const std::wstring wide = to_wide(path);
    DWORD ignored = 0;
    const DWORD size = GetFileVersionInfoSizeW(wide.c_str(), &ignored);
    std::vector<std::byte> block(size);
    if (size == 0 || !GetFileVersionInfoW(wide.c_str(), 0, size, block.data())) return {};
    return block;
}

// One string of the English (United States), Unicode table.
inline std::optional<std::string> version_string(std::vector<std::byte>& block, std::u16string_view name) {
    const std::u16string path = version_string_path({0x0409, 0x04B0}, name);
    void* text = nullptr;
    UINT units = 0;
    if (!VerQueryValueW(block.data(), reinterpret_cast<const wchar_t*>(path.c_str()), &text, &units) || units == 0)
        return std::nullopt;
    const std::u16string_view value(static_cast<const char16_t*>(text), units);
    return utf16_to_utf8(value.substr(0, std::min(value.find(u'\0'), value.size())));
}

// The fixed file version as "major.minor.patch.build".
inline std::string fixed_file_version(std::vector<std::byte>& block) {
    void* value = nullptr;
    UINT bytes = 0;
    if (!VerQueryValueW(block.data(), L"\\", &value, &bytes) || bytes < sizeof(VS_FIXEDFILEINFO)) return {};
    const auto* info = static_cast<const VS_FIXEDFILEINFO*>(value);
    return std::to_string(HIWORD(info->dwFileVersionMS)) + "." + std::to_string(LOWORD(info->dwFileVersionMS)) + "." +
           std::to_string(HIWORD(info->dwFileVersionLS)) + "." + std::to_string(LOWORD(info->dwFileVersionLS));
}
