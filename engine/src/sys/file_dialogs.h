#pragma once
// The shell's file dialogs: picking a file or folder to check, and choosing where to save the
// report. Each dialog is prepared (its settings, which tests read back) and then shown; a dialog
// that cannot be made (no display, or the Linux stand-in) answers as a cancel.

#include <cstdint>
#include <optional>
#include <string>

// The dialog option bits that the pick dialog adds.
inline constexpr uint32_t dialog_pick_folders = 0x20;       // FOS_PICKFOLDERS
inline constexpr uint32_t dialog_force_file_system = 0x40;  // FOS_FORCEFILESYSTEM

// What a prepared dialog holds, read back from it before it would be shown.
struct PreparedDialog {
    bool created = false;   // the dialog was made and took its options
    bool titled = false;    // it took its title
    bool typed = false;     // it took its file type and default extension (save only)
    bool in_folder = false;  // it took a folder to open in (save only)
    std::string folder;      // that folder
    uint32_t options = 0;
    std::string file_name;  // the name it suggests (save only)
};

// The pick dialog ("Choose a file to check" or "Choose a folder to check") and the save dialog
// ("Save the report", one type "Text file" *.txt, suffix "txt", the suggested name, opening in
// start_folder when one is given and can be opened, else in Documents),
// prepared and read back, never shown. Sets up COM on the calling thread for the call.
PreparedDialog prepare_pick_dialog_for_check(bool folder);
PreparedDialog prepare_save_dialog_for_check(const std::string& suggested_name, const std::string& start_folder = {});

// Shows the dialog owned by `owner` (a window handle; 0 for none) and gives the chosen item's
// file-system path: none for a cancel, an item without one or any failure. Blocks until the
// user answers: call on a thread of its own, which gets its own COM apartment for the call.
std::optional<std::string> pick_path_dialog(uintptr_t owner, bool folder);
std::optional<std::string> save_path_dialog(uintptr_t owner, const std::string& suggested_name,
                                            const std::string& start_folder);

// The user's Documents folder; none when Windows does not give it.
std::optional<std::string> documents_folder();

// The file-system path of the shell item that a parsing name (a path, or "::{GUID}" for a
// virtual folder) names; none when it has none.
std::optional<std::string> shell_item_path_of(const std::string& parsing_name);
