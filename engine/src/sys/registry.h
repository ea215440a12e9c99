#pragma once
// Reading and writing registry values. Every failure of a read gives none: callers leave the
// datum out.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "base/result.h"
#include "sys/registry_root.h"

// A REG_SZ value of up to 511 UTF-16 units, cut at its first NUL and trimmed of white space;
// none when it is missing, of another type, longer, or blank.
std::optional<std::string> reg_get_string(RegistryRoot root, std::string_view subkey, std::string_view name);

// A REG_DWORD value under HKEY_LOCAL_MACHINE; none when it is missing or of another type.
std::optional<uint32_t> reg_get_dword(std::string_view subkey, std::string_view name);

// The text of a string value's buffer: the units before the first NUL (all when there is
// none), as UTF-8, trimmed of white space; none when that leaves nothing.
std::optional<std::string> registry_text(std::u16string_view units);

// The text values of the program's own switches. `name` none means the key's default value.
//
// A REG_SZ value that fits in `buffer_bytes` (its NUL included), its ending NULs dropped and
// invalid UTF-16 replaced; none when the key or value is missing, of another type or longer.
std::optional<std::string> reg_read_text(RegistryRoot root, std::string_view key,
                                         std::optional<std::string_view> name, size_t buffer_bytes = 4096);
// Whether the value exists at all, of any type and size.
bool reg_value_exists(RegistryRoot root, std::string_view key, std::optional<std::string_view> name);
// Creates the key when missing and sets the value as REG_SZ.
Result<void> reg_write_text(RegistryRoot root, std::string_view key, std::optional<std::string_view> name,
                            std::string_view text);
// Creates the key when missing and sets the value as REG_DWORD.
Result<void> reg_write_dword(RegistryRoot root, std::string_view key, std::string_view name, uint32_t value);

// Deletes one value; a missing key or value counts as deleted.
Result<void> reg_delete_value(RegistryRoot root, std::string_view key, std::string_view name);
// Deletes the key with everything below it; a missing key counts as deleted.
Result<void> reg_delete_key(RegistryRoot root, std::string_view key);

// The text of a REG_SZ value's bytes as reg_read_text gives it: the whole UTF-16 units, less
// the NULs at their end.
std::string registry_value_text(std::u16string_view units);
