#include "sys/registry.h"

// Linux has no registry: every value reads as missing, every write fails and every delete
// finds nothing left to delete.

std::optional<std::string> reg_get_string(RegistryRoot, std::string_view, std::string_view) {
    return std::nullopt;
}

std::optional<uint32_t> reg_get_dword(std::string_view, std::string_view) { return std::nullopt; }

std::optional<std::string> reg_read_text(RegistryRoot, std::string_view, std::optional<std::string_view>, size_t) {
    return std::nullopt;
}

bool reg_value_exists(RegistryRoot, std::string_view, std::optional<std::string_view>) { return false; }

namespace {
Error no_registry() { return Error{"This PC has no Windows registry.", 0}; }
}  // namespace

Result<void> reg_write_text(RegistryRoot, std::string_view, std::optional<std::string_view>, std::string_view) {
    return no_registry();
}

Result<void> reg_write_dword(RegistryRoot, std::string_view, std::string_view, uint32_t) { return no_registry(); }

// Nothing is there, so nothing is left to delete.
Result<void> reg_delete_value(RegistryRoot, std::string_view, std::string_view) { return {}; }

Result<void> reg_delete_key(RegistryRoot, std::string_view) { return {}; }
