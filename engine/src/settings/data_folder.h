#pragma once
// The data folder that the window and the console modes keep their files in.

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "sys/program_file.h"

// The argument after the first "--data-dir", taken as given; otherwise, and when that names no
// folder, "Varnoke" under the folder that LOCALAPPDATA names, or under the user's temporary folder
// when it is not set. Creates nothing.
std::string data_folder(const std::vector<std::string>& args);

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

// Holds the data folder while it lives (sys/held_data_folder.h), making it when missing: a run holds
// one from its start to its end, a console mode while it writes. A folder it made is removed again
// when nothing was written into it, so a launch that hands over and ends leaves none behind.
class DataFolderHold {
public:
    // With a refusal, the folder is refused (refuse_data_folder) and that sentence shown instead.
    explicit DataFolderHold(const std::string& folder, std::optional<std::string> refusal = std::nullopt);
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
