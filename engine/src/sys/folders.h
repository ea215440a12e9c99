#pragma once
// Folders of the program's binary files: deleting, appending whole records, private folders.

#include <optional>
#include <string>
#include <string_view>

#include "base/result.h"

// Deletes a file; succeeds even while another handle holds it open with delete sharing.
Result<void> delete_file(const std::string& path);

// Which file append_creating may add to.
enum class AppendTo {
    any_file,       // the one at path, made when missing
    new_file,       // only one this call makes: fails when anything is at path (never appends to it)
    existing_file,  // only one already at path: fails when none is
};

// Appends bytes to path, creating it when missing (as `to` allows); the file is opened for
// appending only, shared for reading, writing and deleting, written until all is written, and
// closed.
Result<void> append_creating(const std::string& path, std::string_view bytes, AppendTo to = AppendTo::any_file);

// Deletes a folder with everything in it. A link or junction met on the way (or given) is
// removed itself, never followed; success when nothing is left at folder.
Result<void> remove_folder_tree(const std::string& folder);

// Deletes a folder only when it is empty, as one step (a link in its place is never followed).
Result<void> remove_empty_folder(const std::string& folder);

// Makes a folder that only the current user can open, besides SYSTEM and administrators
// (Windows: a protected list of full access for the user, SYSTEM and the Administrators group,
// inherited by what is made inside; Linux: mode 0700). Other programs of the user can still
// put files in it. Fails when anything is already at that path, so the folder is always the
// program's own and new.
Result<void> create_private_folder(const std::string& folder);

// The security that create_private_folder gives the folder, as Windows' SDDL text for the
// current user; none when the user cannot be read (and on Linux, where the mode says it).
std::optional<std::string> private_folder_security();

// A folder only administrators can change: owned by the Administrators group, a protected list
// of full access for SYSTEM and the Administrators group alone, inherited by what is made inside.
// An unelevated program of an administrator holds the group only to deny with it, so it cannot
// write there either.
constexpr const char* administrators_folder_security = "O:BAG:SYD:P(A;OICI;FA;;;SY)(A;OICI;FA;;;BA)";

// Makes a folder with that security (Linux: mode 0700). Fails when anything is already at that
// path, a link or junction included.
Result<void> create_administrators_folder(const std::string& folder);

// Deletes the one file name in folder, then folder itself once it is empty, never anything
// else: nothing at all when folder's name is a link or junction. Success when neither is left
// (nothing there is success too).
Result<void> remove_file_and_folder(const std::string& folder, std::string_view name);
