/*
 * Reads registry values with RegGetValueW after converting the subkey and the name to wide
 * strings. Any status other than ERROR_SUCCESS reads as none. It also recognises the
 * settings-change message that names the colour scheme.
 */
#include "sys/theme.h"

#include "sys/win.h"

std::optional<std::vector<uint8_t>> reg_get_binary(RegistryRoot root, std::string_view subkey, std::string_view name,
                                                   size_t max_bytes) {
    const std::wstring wsubkey = to_wide(subkey);
    const std::wstring wname = to_wide(name);
    // One read into a buffer of max_bytes: a longer value gives ERROR_MORE_DATA and reads as none.
    std::vector<uint8_t> bytes(max_bytes);
    DWORD size = static_cast<DWORD>(bytes.size());
    // RRF_RT_REG_BINARY makes a value of any other type fail, so it reads as none.
    const LSTATUS status = RegGetValueW(root_key(root), wsubkey.c_str(), wname.c_str(), RRF_RT_REG_BINARY, nullptr,
                                        bytes.data(), &size);
    if (status != ERROR_SUCCESS) return std::nullopt;
    // size now holds the bytes actually written, so a 32-byte value leaves a vector of 32.
    bytes.resize(size);
    return bytes;
}

std::optional<uint32_t> reg_value_size(RegistryRoot root, std::string_view subkey, std::string_view name) {
    const std::wstring wsubkey = to_wide(subkey);
    const std::wstring wname = to_wide(name);
    DWORD size = 0;
    const LSTATUS status =
        RegGetValueW(root_key(root), wsubkey.c_str(), wname.c_str(), RRF_RT_ANY, nullptr, nullptr, &size);
    if (status != ERROR_SUCCESS) return std::nullopt;
    return size;
}

std::optional<uint32_t> reg_get_dword_value(RegistryRoot root, std::string_view subkey, std::string_view name) {
    const std::wstring wsubkey = to_wide(subkey);
    const std::wstring wname = to_wide(name);
    DWORD value = 0;
    DWORD size = sizeof(value);
    const LSTATUS status =
        RegGetValueW(root_key(root), wsubkey.c_str(), wname.c_str(), RRF_RT_REG_DWORD, nullptr, &value, &size);
    if (status != ERROR_SUCCESS) return std::nullopt;
    return value;
}

bool is_colour_scheme_change(const void* message) {
    const auto* msg = static_cast<const MSG*>(message);
    // lParam may be null for some setting changes; it is checked before it is read as a wide
    // string.
    if (!msg || msg->message != WM_SETTINGCHANGE || !msg->lParam) return false;
    // The comparison is exact and case-sensitive, against the whole string.
    return std::wstring_view(reinterpret_cast<const wchar_t*>(msg->lParam)) == L"ImmersiveColorSet";
}
