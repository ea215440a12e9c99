/*
 * Backs the registry header on Windows with the Reg* calls, with names and text converted to
 * UTF-16 by to_wide. Reads turn every failing status into none and pass the units they got to
 * registry_text or registry_value_text. Writes and deletes turn a failing status into an Error
 * whose code is the LSTATUS. Where a name is optional, none reaches Windows as a null pointer,
 * which means the key's default value.
 */
#include "sys/registry.h"

#include <algorithm>
#include <vector>

#include "sys/win.h"

namespace {

// The value name as Windows wants it: null for the key's default value.
const wchar_t* value_name(const std::optional<std::wstring>& name) { return name ? name->c_str() : nullptr; }

// Kept optional so that none survives the conversion and value_name can pass null instead of an
// empty string.
std::optional<std::wstring> wide_name(std::optional<std::string_view> name) {
    if (!name) return std::nullopt;
    return to_wide(*name);
}

Error refused(std::string_view what, LSTATUS status) {
    return Error{std::string("Windows would not ") + std::string(what) + ".", static_cast<uint32_t>(status)};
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
    // All 512 units go to registry_text, not size: the buffer was zeroed and a REG_SZ read comes
    // back NUL-terminated, so the cut at the first NUL ends the text where the value ends, and
    // "ok" gives "ok".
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

std::optional<std::string> reg_read_text(RegistryRoot root, std::string_view key,
                                         std::optional<std::string_view> name, size_t buffer_bytes) {
    const std::wstring wkey = to_wide(key);
    const auto wname = wide_name(name);
    // RRF_NOEXPAND: an expandable string is another type, never read as its expansion.
    std::vector<char16_t> buffer(buffer_bytes / sizeof(char16_t), u'\0');
    // An odd buffer_bytes drops a byte: 4097 gives 2048 units and a 4096-byte capacity. A longer
    // value fails with ERROR_MORE_DATA.
    DWORD size = static_cast<DWORD>(buffer.size() * sizeof(char16_t));
    const LSTATUS status = RegGetValueW(root_key(root), wkey.c_str(), value_name(wname), RRF_RT_REG_SZ | RRF_NOEXPAND,
                                        nullptr, buffer.data(), &size);
    if (status != ERROR_SUCCESS) return std::nullopt;
    // size counts the bytes written, NUL included, so "abc" gives 8 bytes and 4 units, and the
    // trailing NUL is then dropped. The min keeps the view inside the buffer.
    return registry_value_text(std::u16string_view(buffer.data(), std::min<size_t>(size / sizeof(char16_t), buffer.size())));
}

bool reg_value_exists(RegistryRoot root, std::string_view key, std::optional<std::string_view> name) {
    const std::wstring wkey = to_wide(key);
    const auto wname = wide_name(name);
    DWORD size = 0;
    // With no data buffer the call reports only the size, and RRF_RT_ANY lets any type through.
    const LSTATUS status =
        RegGetValueW(root_key(root), wkey.c_str(), value_name(wname), RRF_RT_ANY, nullptr, nullptr, &size);
    return status == ERROR_SUCCESS || status == ERROR_MORE_DATA;
}

Result<void> reg_write_text(RegistryRoot root, std::string_view key, std::optional<std::string_view> name,
                            std::string_view text) {
    const std::wstring wkey = to_wide(key);
    const auto wname = wide_name(name);
    const std::wstring data = to_wide(text);
    UniqueKey opened;
    // Opens the key, or creates it along with any missing parents; only the right to set values is
    // asked for.
    LSTATUS status = RegCreateKeyExW(root_key(root), wkey.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE,
                                     KEY_SET_VALUE, nullptr, opened.out(), nullptr);
    if (status != ERROR_SUCCESS) return refused("open that registry key", status);
    // The length counts the NUL that c_str guarantees: "ab" is written as 6 bytes.
    status = RegSetValueExW(opened.get(), value_name(wname), 0, REG_SZ, reinterpret_cast<const BYTE*>(data.c_str()),
                            static_cast<DWORD>((data.size() + 1) * sizeof(wchar_t)));
    if (status != ERROR_SUCCESS) return refused("change that registry value", status);
    return {};
}

Result<void> reg_write_dword(RegistryRoot root, std::string_view key, std::string_view name, uint32_t value) {
    const std::wstring wkey = to_wide(key);
    const std::wstring wname = to_wide(name);
    UniqueKey opened;
    LSTATUS status = RegCreateKeyExW(root_key(root), wkey.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE,
                                     KEY_SET_VALUE, nullptr, opened.out(), nullptr);
    if (status != ERROR_SUCCESS) return refused("open that registry key", status);
    const DWORD data = value;
    status = RegSetValueExW(opened.get(), wname.c_str(), 0, REG_DWORD, reinterpret_cast<const BYTE*>(&data), sizeof(data));
    if (status != ERROR_SUCCESS) return refused("change that registry value", status);
    return {};
}

Result<void> reg_delete_value(RegistryRoot root, std::string_view key, std::string_view name) {
    const std::wstring wkey = to_wide(key);
    const std::wstring wname = to_wide(name);
    const LSTATUS status = RegDeleteKeyValueW(root_key(root), wkey.c_str(), wname.c_str());
    // ERROR_FILE_NOT_FOUND, whether for a missing key or a missing value, counts as deleted; a
    // denial or any other status is an error.
    if (status != ERROR_SUCCESS && status != ERROR_FILE_NOT_FOUND) return refused("delete that registry value", status);
    return {};
}

Result<void> reg_delete_key(RegistryRoot root, std::string_view key) {
    const std::wstring wkey = to_wide(key);
    LSTATUS status = RegDeleteTreeW(root_key(root), wkey.c_str());
    if (status != ERROR_SUCCESS && status != ERROR_FILE_NOT_FOUND) return refused("delete that registry key", status);
    // The key itself goes second. Not-found is accepted again, so the pair succeeds whether or not
    // RegDeleteTreeW already took the key.
    status = RegDeleteKeyW(root_key(root), wkey.c_str());
    if (status != ERROR_SUCCESS && status != ERROR_FILE_NOT_FOUND) return refused("delete that registry key", status);
    return {};
}
