#include "sys/file_dialogs.h"

// Linux has no shell dialogs here: the window uses its toolkit's own.

PreparedDialog prepare_pick_dialog_for_check(bool) { return {}; }
PreparedDialog prepare_save_dialog_for_check(const std::string&, const std::string&) { return {}; }
std::optional<std::string> pick_path_dialog(uintptr_t, bool) { return std::nullopt; }
std::optional<std::string> save_path_dialog(uintptr_t, const std::string&, const std::string&) { return std::nullopt; }
std::optional<std::string> documents_folder() { return std::nullopt; }
std::optional<std::string> shell_item_path_of(const std::string&) { return std::nullopt; }
