#include "sys/registry.h"

#include <algorithm>
#include <vector>

#include "sys/win.h"

namespace {

HKEY root_key(RegistryRoot root) {
    switch (root) {
        case RegistryRoot::CurrentUser: return HKEY_CURRENT_USER;
        case RegistryRoot::LocalMachine: return HKEY_LOCAL_MACHINE;
    }
    return HKEY_CURRENT_USER;
}

}  // namespace

std::optional<std::string> reg_get_string(RegistryRoot root, std::string_view subkey, std::string_view name) {
    const std::wstring wsubkey = to_wide(subkey);
    const std::wstring wname = to_wide(name);
    // One read into a fixed buffer: a longer value gives ERROR_MORE_DATA and reads as none.
    char16_t buffer[512] = {};
    DWORD size = sizeof(buffer);
    const LSTATUS status = RegGetValueW(root_key(root), wsubkey.c_str(), wname.c_str(), RRF_RT_REG_SZ,
                                        nullptr, buffer, &size);
    if (status != ERROR_SUCCESS) return std::nullopt;
    return registry_text(std::u16string_view(buffer, 512));
}

std::optional<uint32_t> reg_get_dword(std::string_view subkey, std::string_view name) {
    const std::wstring wsubkey = to_wide(subkey);
    const std::wstring wname = to_wide(name);
    DWORD value = 0;
    DWORD size = sizeof(value);
    const LSTATUS status = RegGetValueW(HKEY_LOCAL_MACHINE, wsubkey.c_str(), wname.c_str(), RRF_RT_REG_DWORD,
                                        nullptr, &value, &size);
    if (status != ERROR_SUCCESS) return std::nullopt;
    return value;
}

std::optional<std::string> reg_read_text(RegistryRoot root, std::string_view key, std::optional<std::string_view> name,
                                         size_t buffer_bytes) {
    const std::wstring wkey = to_wide(key);
    const std::wstring wname = name ? to_wide(*name) : std::wstring();
    std::vector<char16_t> buffer(buffer_bytes / 2 + 1, u'\0');
    DWORD size = static_cast<DWORD>(buffer_bytes);
    // Without RRF_NOEXPAND a REG_EXPAND_SZ value would be expanded and pass as REG_SZ.
    if (RegGetValueW(root_key(root), wkey.c_str(), name ? wname.c_str() : nullptr, RRF_RT_REG_SZ | RRF_NOEXPAND,
                     nullptr, buffer.data(), &size) != ERROR_SUCCESS) {
        return std::nullopt;
    }
    std::u16string_view units(buffer.data(), std::min<size_t>(size / 2, buffer_bytes / 2));
    while (!units.empty() && units.back() == u'\0') units.remove_suffix(1);
    return utf16_to_utf8(units);
}

bool reg_write_text(RegistryRoot root, std::string_view key, std::optional<std::string_view> name,
                    std::string_view text) {
    UniqueKey opened;
    if (RegCreateKeyExW(root_key(root), to_wide(key).c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_SET_VALUE,
                        nullptr, opened.out(), nullptr) != ERROR_SUCCESS) {
        return true;
    }
    const std::wstring wname = name ? to_wide(*name) : std::wstring();
    const std::wstring data = to_wide(text);
    return RegSetValueExW(opened.get(), name ? wname.c_str() : nullptr, 0, REG_SZ,
                          reinterpret_cast<const BYTE*>(data.c_str()),
                          static_cast<DWORD>((data.size() + 1) * sizeof(wchar_t))) != ERROR_SUCCESS;
}

bool reg_delete_value(RegistryRoot root, std::string_view key, std::string_view name) {
    const LSTATUS status = RegDeleteKeyValueW(root_key(root), to_wide(key).c_str(), to_wide(name).c_str());
    return status != ERROR_SUCCESS && status != ERROR_FILE_NOT_FOUND;
}
