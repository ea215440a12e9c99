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
