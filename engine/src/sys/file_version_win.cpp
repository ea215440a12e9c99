#include "sys/file_version.h"

#include <cstring>

#include <fmt/format.h>

#include "sys/win.h"

VersionStrings file_version_strings(const std::string& path) {
    const std::wstring wide_path = to_wide(path);
    DWORD ignored = 0;
    const DWORD size = GetFileVersionInfoSizeW(wide_path.c_str(), &ignored);
    if (size == 0) return {};
    std::vector<std::byte> block(size);
    if (!GetFileVersionInfoW(wide_path.c_str(), 0, size, block.data())) return {};

    std::vector<VersionTranslation> listed;
    void* value = nullptr;
    UINT length = 0;  // bytes
    if (VerQueryValueW(block.data(), L"\\VarFileInfo\\Translation", &value, &length)) {
        const auto pairs = value_in_block(block, value, length);
        listed.resize(pairs.size() / sizeof(VersionTranslation));
        if (!listed.empty()) std::memcpy(listed.data(), pairs.data(), listed.size() * sizeof(VersionTranslation));
    }
    const VersionQuery query = [&](const std::u16string& sub_block) -> std::optional<std::u16string> {
        void* text = nullptr;
        UINT units = 0;  // UTF-16 units
        if (!VerQueryValueW(block.data(), reinterpret_cast<const wchar_t*>(sub_block.c_str()), &text, &units)) {
            return std::nullopt;
        }
        const auto bytes = value_in_block(block, text, size_t{units} * 2);
        if (bytes.size() < 2) return std::nullopt;
        std::u16string value_text(bytes.size() / 2, u'\0');
        std::memcpy(value_text.data(), bytes.data(), value_text.size() * 2);
        return value_text;
    };
    return pick_version_strings(version_translations(listed), query);
}

std::optional<std::string> file_fixed_version(const std::string& path) {
    const std::wstring wide_path = to_wide(path);
    DWORD ignored = 0;
    const DWORD size = GetFileVersionInfoSizeW(wide_path.c_str(), &ignored);
    if (size == 0) return std::nullopt;
    std::vector<std::byte> block(size);
    if (!GetFileVersionInfoW(wide_path.c_str(), 0, size, block.data())) return std::nullopt;
    void* value = nullptr;
    UINT bytes = 0;
    if (!VerQueryValueW(block.data(), L"\\", &value, &bytes) ||
        value_in_block(block, value, bytes).size() < sizeof(VS_FIXEDFILEINFO))
        return std::nullopt;
    VS_FIXEDFILEINFO info{};
    std::memcpy(&info, value, sizeof info);
    if (info.dwSignature != VS_FFI_SIGNATURE) return std::nullopt;
    return fmt::format("{}.{}.{}.{}", HIWORD(info.dwFileVersionMS), LOWORD(info.dwFileVersionMS),
                       HIWORD(info.dwFileVersionLS), LOWORD(info.dwFileVersionLS));
}
