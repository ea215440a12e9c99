#pragma once
// The data folder that the window and the console modes keep their files in.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "sys/program_file.h"

// What the usual data folder is chosen from.
struct DataFolderReadings {
    std::optional<std::string> local_app_data = {};  // LOCALAPPDATA
    std::optional<std::string> xdg_data_home = {};   // XDG_DATA_HOME
    std::optional<std::string> home = {};            // HOME
    bool home_is_folder = false;                     // HOME names a folder that is there
    std::string temp_folder = {};
    std::optional<uint32_t> user = {};        // this process's user id (own_user_id); none on Windows
    std::optional<uint32_t> owner = {};  // who owns the Linux data folder these readings choose, when it is there
    std::vector<uint32_t> way_owners = {};  // who owns each folder (or link) on its way that is there
    // Another user may write in that folder, or rename it in a folder on its way (others_on_way).
    bool others_may_write = false;
};
// The readings for the folder that args choose: the one --data-dir names, else the usual one.
DataFolderReadings data_folder_readings(const std::vector<std::string>& args);

// The data folder of a run.
struct DataFolder {
    std::string path;
    std::optional<uint32_t> owner;       // the user it must belong to: on Linux, when no folder was given
    std::optional<std::string> refusal;  // why nothing is kept in it this run
};

// The argument after the first "--data-dir", taken as given; otherwise, and when that names no
// folder, "Varnoke" under the folder that LOCALAPPDATA names. Without one, on Windows "Varnoke"
// under the user's temporary folder; on Linux the user's own data folder: "Varnoke" under
// XDG_DATA_HOME when that is a full path, else under ~/.local/share, and only with no home
// folder "Varnoke-<user id>" in the temporary folder, which every user shares. On Linux any of
// these, the one --data-dir names too, that another user owns or may write is refused, and so is
// one on a way that another user than root owns or may change. Creates nothing.
DataFolder choose_data_folder(const std::vector<std::string>& args, const DataFolderReadings& readings);

// choose_data_folder over this process's readings. A refused folder is refused at once for the
// rest of the run (refuse_data_folder), so that nothing reads it either.
DataFolder run_data_folder(const std::vector<std::string>& args);

// The path of choose_data_folder over this process's readings, refused or not.
std::string data_folder(const std::vector<std::string>& args);

// The sentence that refuses the folder when owner, the user who owns it as read (none: nothing
// there yet), is not the one it must belong to; none otherwise. It names that user.
std::optional<std::string> foreign_data_folder_refusal(const DataFolder& folder, std::optional<uint32_t> owner);

// The sentence that refuses the folder at path because other users may write in it or on its way.
std::string open_data_folder_refusal(const std::string& path);

// Whether the first "--data-dir" names no folder: it is the last argument, or what follows it is
// empty, only spaces or another option (path_option_value). A console mode refuses it.
bool data_dir_without_folder(const std::vector<std::string>& args);

// What the window says when --data-dir names no folder and the usual one is used; none otherwise.
std::optional<std::string> data_dir_without_folder_sentence(const std::vector<std::string>& args);

// What in_data_folder reads of the file system: an identity that follows links, and the real
// path (sys/program_file.h).
struct FolderReadings {
    std::function<std::optional<FileIdentity>(const std::string&)> identity;
    std::function<std::optional<std::string>(const std::string&)> real_path;
};
FolderReadings system_folder_readings();

// Whether path is the data folder named by folder, or lies in it, however either is spelt: path,
// the real path of the folder that holds it and each folder above that are told from the data
// folder by identity, so a link or junction, "..", a short name, another case or separator, or
// another way to the same folder is no way around it. False when folder cannot be read.
bool in_data_folder(const std::string& path, const std::string& folder,
                    const FolderReadings& read = system_folder_readings());

// Why a report is not saved at path: it is in the data folder (in_data_folder), where it could
// replace the action log, the rules or the settings; none when it is not.
std::optional<std::string> report_in_data_folder(const std::string& path, const std::string& folder,
                                                 const FolderReadings& read = system_folder_readings());

// Holds the data folder while it lives (sys/held_data_folder.h), making it when missing (only the
// user may open one it makes on Linux): a run holds one from its start to its end,
// a console mode while it writes. A folder it made is removed again when nothing was written into
// it, so a launch that hands over and ends leaves none behind.
class DataFolderHold {
public:
    // With a refusal, the folder is refused (refuse_data_folder) and that sentence shown instead;
    // so is a held folder that another user than its owner owns, or that the user's own lower
    // rights cannot add to, or (Linux) whose way as the system resolved it another user owns or
    // may change.
    explicit DataFolderHold(const DataFolder& folder);
    ~DataFolderHold();
    DataFolderHold(const DataFolderHold&) = delete;
    DataFolderHold& operator=(const DataFolderHold&) = delete;

    // The sentence to show the user once when the folder is refused, and nothing is kept in it.
    const std::optional<std::string>& refused() const { return refused_; }

private:
    std::string folder_;
    bool made_ = false;
    std::optional<std::string> refused_;
};
