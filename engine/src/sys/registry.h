#pragma once
// Reading one registry value. Every failure of a read gives none: callers leave the datum out.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

enum class RegistryRoot { CurrentUser, LocalMachine };

// A REG_SZ value of up to 511 UTF-16 units, cut at its first NUL and trimmed of white space;
// none when it is missing, of another type, longer, or blank.
std::optional<std::string> reg_get_string(RegistryRoot root, std::string_view subkey, std::string_view name);

// A REG_DWORD value under HKEY_LOCAL_MACHINE; none when it is missing or of another type.
std::optional<uint32_t> reg_get_dword(std::string_view subkey, std::string_view name);

// The text of a string value's buffer: the units before the first NUL (all when there is
// none), as UTF-8, trimmed of white space; none when that leaves nothing.
std::optional<std::string> registry_text(std::u16string_view units);

// ---- Text values that the program's own switches write ----

// A REG_SZ value (name none: the key's default value) read into a zero-filled buffer of
// buffer_bytes, with invalid UTF-16 replaced and NULs at its end dropped; none on any failure,
// including a value longer than the buffer or of another type.
std::optional<std::string> reg_read_text(RegistryRoot root, std::string_view key, std::optional<std::string_view> name,
                                         size_t buffer_bytes = 4096);

// Creates the key when needed and sets the value as REG_SZ with its terminating NUL; true when
// it failed.
bool reg_write_text(RegistryRoot root, std::string_view key, std::optional<std::string_view> name,
                    std::string_view text);

// Deletes a value; a missing key or value counts as success. True when it failed.
bool reg_delete_value(RegistryRoot root, std::string_view key, std::string_view name);
