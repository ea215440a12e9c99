#pragma once
// The data folder, held open for the whole run. Other programs of the user may write in it, and
// an elevated copy works there: a link or junction in its place, or in place of a folder under
// it, would send that copy's writes and deletes anywhere. So the folder is opened once, refused
// when it is a link, and held: on Windows without delete sharing, so that it cannot be renamed
// away and replaced; each file opened in it is then checked by its handle to lie where its name
// says. On Linux the file layer opens every name under it relative to the held descriptor,
// never following a link on the way. Folders are made here too (create_folders), since making
// one under the held folder goes through it.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "base/result.h"

// The part of path below folder, without a leading separator ("history\fine-1.vnh"); none when
// path does not lie below it. Names compare as spelled, separators of either kind match.
std::optional<std::string> path_below(std::string_view path, std::string_view folder);

// Whether final_path, the path Windows gives for an open file (GetFinalPathNameByHandleW), names
// rest inside the folder whose own final path is folder_final_path. Letters compare without
// case, as NTFS names do.
bool final_path_lies_at(std::string_view final_path, std::string_view folder_final_path, std::string_view rest);

// The sentence that says a data folder is a link and nothing is kept in it.
std::string linked_data_folder_sentence(const std::string& folder);

// Makes folder when missing (its parents too), opens it and holds it until the run ends or
// release_data_folder. Fails with linked_data_folder_sentence when it is a link or junction:
// nothing is then written, made or deleted under it for the rest of the run.
Result<void> hold_data_folder(const std::string& folder);

// Lets go of any held folder and refuses folder as hold_data_folder refuses a link: nothing is
// written, made or deleted under it for the rest of the run.
void refuse_data_folder(const std::string& folder);

// Makes the folder name (one name, "history") in the held data folder when missing and holds it
// as well; fails when it is a link, when no data folder is held, or when it cannot be made.
Result<void> hold_data_subfolder(std::string_view name);

// Creates the folder and any missing parents; success when it exists already. Refused under the
// data folder refused as a link, and through a link below the held one: there each folder is
// made from the one above it (Linux) or checked to lie where its name says once made (Windows).
Result<void> create_folders(const std::string& folder);

// Whether the user's own lower rights may add a file to the held data folder, as its own security
// says now, read through the hold; true without a split token or a held folder (Linux: true).
bool held_data_folder_user_may_add();

// The user id that owns the folder at path (its own name, a link not followed), or the held
// data folder; none when nothing is there or held, and on Windows.
std::optional<uint32_t> folder_owner(const std::string& path);
std::optional<uint32_t> held_data_folder_owner();

// The path the system gives for the held data folder, every link and ".." on the way it was
// reached resolved; none when none is held, and on Windows.
std::optional<std::string> held_data_folder_real_path();

// Whether a data folder is held and its path no longer leads to it: the folder was moved,
// renamed or deleted while held (or another put in its place). The program goes on in the held
// folder, wherever it now is.
bool held_data_folder_moved();

// The sentence that says the data folder no longer lies at its path.
std::string moved_data_folder_sentence(const std::string& folder);

// Lets go of the held folders (tests; a run holds them to its end).
void release_data_folder();

// Whether path is the data folder that was refused as a link, or lies under it.
bool under_linked_data_folder(const std::string& path);

// Whether path, or a folder on its way below the held data folder, is a link or junction; false
// for a path not under the held folder.
bool link_below_data_folder(const std::string& path);

#ifdef _WIN32
// Whether the open handle (a HANDLE) lies where path says, when path lies under the held data
// folder: its final path is the held folder's own, as it is now, followed by the rest of path.
// True for any other path.
bool opened_in_place(void* handle, const std::string& path);
// Whether the open handle lies under name (one name, or names joined by separators) in the folder
// that folder_handle stands for, wherever that folder now is.
bool opened_in_folder(void* handle, void* folder_handle, std::string_view name);
// Deletes the file of an open handle (one with DELETE access) through the handle itself, so that
// no name is looked up again: it goes when its last handle closes.
bool delete_by_handle(void* handle);
#else
// folder, when it is the held data folder or lies under it, opened (O_PATH) from the held one
// name at a time without following a link, each missing name made first when make is set: a
// descriptor the caller closes, or -1 with errno set (ELOOP for a link). None for other folders.
std::optional<int> open_held_data_folder_part(const std::string& folder, bool make);
#endif
