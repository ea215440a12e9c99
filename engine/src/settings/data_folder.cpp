#include "settings/data_folder.h"

#include <fmt/format.h>

#include <algorithm>

#include "base/option_value.h"
#include "settings/admin_options.h"
#include "sys/env.h"
#include "sys/files.h"
#include "sys/folders.h"
#include "sys/held_data_folder.h"

std::string data_folder(const std::vector<std::string>& args) {
    if (const std::string* given = path_option_value(args, "--data-dir")) return *given;
    const std::optional<std::string> local = env_var("LOCALAPPDATA");
    return join_path(local && !local->empty() ? *local : temp_folder(), "Varnoke");
}

bool data_dir_without_folder(const std::vector<std::string>& args) {
    return std::find(args.begin(), args.end(), "--data-dir") != args.end() && !path_option_value(args, "--data-dir");
}

std::optional<std::string> data_dir_without_folder_sentence(const std::vector<std::string>& args) {
    if (!data_dir_without_folder(args)) return std::nullopt;
    return fmt::format("--data-dir was given no folder, so Varnoke keeps its files in {}.", data_folder(args));
}

FolderReadings system_folder_readings() { return {read_file_identity, real_path}; }

namespace {

// The folder that holds path as the system opens it: the drive's root for "C:\name", its current
// folder for "C:name", "." for a bare name.
std::string folder_holding(const std::string& path) {
    const std::string holder = parent_folder(path);
    if (holder.size() == 2 && holder[1] == ':' && path.size() > 2) return holder + path[2];
    if (!holder.empty()) return holder;
    if (!path.empty() && path_separators().find(path.front()) != std::string_view::npos) return path.substr(0, 1);
    if (path.size() > 2 && path[1] == ':') return path.substr(0, 2);
    return ".";
}

// The folder above a real path, up to its root ("C:\", "/", a share's "\\server\share"); none
// above that.
std::optional<std::string> folder_above(const std::string& real) {
    const std::string above = folder_holding(real);
    if (above.size() >= real.size() || above == "\\") return std::nullopt;
    return above;
}

}  // namespace

bool in_data_folder(const std::string& path, const std::string& folder, const FolderReadings& read) {
    const std::optional<FileIdentity> data = read.identity(folder);
    if (!data) return false;
    const auto is_data = [&](const std::string& at) {
        const std::optional<FileIdentity> identity = read.identity(at);
        return identity && same_identity(*identity, *data);
    };
    if (is_data(path)) return true;
    for (std::optional<std::string> at = read.real_path(folder_holding(path)); at; at = folder_above(*at)) {
        if (is_data(*at)) return true;
    }
    return false;
}

DataFolderHold::DataFolderHold(const std::string& folder, std::optional<std::string> refusal) {
    if (refusal) {
        refuse_data_folder(folder);
        refused_ = std::move(refusal);
        return;
    }
    folder_ = folder;
    made_ = path_kind(folder) == PathKind::Missing;
    const Result<void> held = hold_data_folder(folder);
    if (!held && under_linked_data_folder(folder)) refused_ = held.error().message;
    // Checked again on the held folder itself: its path may have led elsewhere before the hold.
    if (held && !held_data_folder_user_may_add()) {
        refuse_data_folder(folder);
        refused_ = beyond_user_folder_sentence(folder);
    }
}

DataFolderHold::~DataFolderHold() {
    release_data_folder();
    if (made_) (void)remove_empty_folder(folder_);
}
