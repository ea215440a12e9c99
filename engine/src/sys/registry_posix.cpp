#include "sys/registry.h"

// Linux has no registry: every value reads as missing.

std::optional<std::string> reg_get_string(RegistryRoot, std::string_view, std::string_view) {
    return std::nullopt;
}

std::optional<uint32_t> reg_get_dword(std::string_view, std::string_view) { return std::nullopt; }

std::optional<std::string> reg_read_text(RegistryRoot, std::string_view, std::optional<std::string_view>, size_t) {
    return std::nullopt;
}

// Nothing can be written; a value that is not there is already deleted.
bool reg_write_text(RegistryRoot, std::string_view, std::optional<std::string_view>, std::string_view) { return true; }

bool reg_delete_value(RegistryRoot, std::string_view, std::string_view) { return false; }
