#include "settings/data_folder.h"

#include <fmt/format.h>

#include <algorithm>

#include "base/option_value.h"
#include "base/unicode.h"
#include "settings/admin_options.h"
#include "sys/accounts.h"
#include "sys/env.h"
#include "sys/files.h"
#include "sys/folders.h"
#include "sys/held_data_folder.h"

namespace {

// The user's folder in the temporary folder, named for the user: one of another user's name is
// never taken for it.
std::string temp_data_folder(const std::string& temp, uint32_t user) {
    return join_path(temp, fmt::format("Varnoke-{}", user));
}

bool full_path_in(const std::optional<std::string>& value) { return value && value->starts_with('/'); }

// Linux's own place for a user's data, as LOCALAPPDATA is Windows'.
std::string own_data_folder(const DataFolderReadings& readings, uint32_t user) {
    if (full_path_in(readings.xdg_data_home)) return join_path(*readings.xdg_data_home, "Varnoke");
    if (full_path_in(readings.home) && readings.home_is_folder)
        return join_path(join_path(join_path(*readings.home, ".local"), "share"), "Varnoke");
    return temp_data_folder(readings.temp_folder, user);
}

}  // namespace

DataFolderReadings data_folder_readings(const std::vector<std::string>& args) {
    DataFolderReadings readings;
    readings.local_app_data = env_var("LOCALAPPDATA");
    readings.temp_folder = temp_folder();
    readings.user = own_user_id();
    if (!readings.user) return readings;
    readings.xdg_data_home = env_var("XDG_DATA_HOME");
    readings.home = env_var("HOME");
    readings.home_is_folder = readings.home && path_kind(*readings.home) == PathKind::Folder;
    const std::string* given = path_option_value(args, "--data-dir");
    const std::string chosen = full_path(given ? *given : own_data_folder(readings, *readings.user));
    readings.owner = folder_owner(chosen);
    for (std::string at = parent_folder(chosen); !at.empty(); at = parent_folder(at))
        if (const std::optional<uint32_t> owner = folder_owner(at)) readings.way_owners.push_back(*owner);
    // Read from the data folder, or from the folder it would be made in.
    for (std::string at = chosen; !at.empty(); at = parent_folder(at)) {
        if (const std::optional<std::vector<OwnerReading>> way = read_way_owners(at)) {
            const size_t close = at == chosen ? 1 : 0;
            readings.others_may_write = others_on_way(*way, close, *readings.user, own_group_id()).may_write;
            break;
        }
    }
    return readings;
}

DataFolder choose_data_folder(const std::vector<std::string>& args, const DataFolderReadings& readings) {
    const std::string* given = path_option_value(args, "--data-dir");
    if (given && !readings.user) return {*given, {}, {}};
    if (!given && readings.local_app_data && !readings.local_app_data->empty())
        return {join_path(*readings.local_app_data, "Varnoke"), {}, {}};
    if (!readings.user) return {join_path(readings.temp_folder, "Varnoke"), {}, {}};
    // Another user's folder is refused wherever it lies, and so is one on a way that another user
    // than root could change: root given a user's HOME (sudo -E), or a user's folder with
    // --data-dir, makes and reads nothing there.
    DataFolder folder{given ? *given : own_data_folder(readings, *readings.user), readings.user, {}};
    const auto foreign = std::find_if(readings.way_owners.begin(), readings.way_owners.end(),
                                      [&](uint32_t owner) { return owner != *readings.user && owner != 0; });
    folder.refusal =
        foreign_data_folder_refusal(folder, foreign != readings.way_owners.end() ? *foreign : readings.owner);
    if (!folder.refusal && readings.others_may_write) folder.refusal = open_data_folder_refusal(folder.path);
    return folder;
}

DataFolder run_data_folder(const std::vector<std::string>& args) {
    DataFolder folder = choose_data_folder(args, data_folder_readings(args));
    if (folder.refusal) refuse_data_folder(folder.path);
    return folder;
}

std::string data_folder(const std::vector<std::string>& args) {
    return choose_data_folder(args, data_folder_readings(args)).path;
}

std::optional<std::string> foreign_data_folder_refusal(const DataFolder& folder, std::optional<uint32_t> owner) {
    if (!folder.owner || !owner || *owner == *folder.owner) return std::nullopt;
    const std::optional<std::string> name = account_name(*owner);
    const std::string who = name ? fmt::format("{}, user id {}", *name, *owner) : fmt::format("user id {}", *owner);
    return fmt::format(
        "Varnoke keeps nothing in its data folder {}: another user of this PC owns it or a folder on its way ({}), "
        "and could change what Varnoke keeps there. Your settings, rules, action log and history are not saved this "
        "time; --data-dir names a folder of your own.",
        folder.path, who);
}

std::string open_data_folder_refusal(const std::string& path) {
    return fmt::format(
        "Varnoke keeps nothing in its data folder {}: other users of this PC may write in it or rename it, and could "
        "change what Varnoke keeps there. Your settings, rules, action log and history are not saved this time; "
        "--data-dir names a folder of your own.",
        path);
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

std::string_view without_trailing_separators(std::string_view path) {
    while (path.size() > 1 && path_separators().find(path.back()) != std::string_view::npos) path.remove_suffix(1);
    return path;
}

// Whether path names the data folder where it is still to be made: a file saved there would take
// its place. Names are compared without case, as Windows does.
bool names_folder_to_be(const std::string& path, const std::string& folder, const FolderReadings& read) {
    const std::string file(without_trailing_separators(path));
    const std::string data(without_trailing_separators(folder));
    const auto last_name = [](const std::string& at) {
        const size_t cut = at.find_last_of(path_separators());
        return unicode_lower(cut == std::string::npos ? at : at.substr(cut + 1));
    };
    if (last_name(file) != last_name(data)) return false;
    const std::optional<FileIdentity> holder = read.identity(folder_holding(data));
    const std::optional<FileIdentity> file_holder = read.identity(folder_holding(file));
    return holder && file_holder && same_identity(*holder, *file_holder);
}

}  // namespace

bool in_data_folder(const std::string& path, const std::string& folder, const FolderReadings& read) {
    const std::optional<FileIdentity> data = read.identity(folder);
    if (!data) return names_folder_to_be(path, folder, read);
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

std::optional<std::string> report_in_data_folder(const std::string& path, const std::string& folder,
                                                 const FolderReadings& read) {
    if (!in_data_folder(path, folder, read)) return std::nullopt;
    return fmt::format("{} is in Varnoke's data folder, {}, which holds Varnoke's own files. Save the report in "
                       "another folder.",
                       path, folder);
}

DataFolderHold::DataFolderHold(const DataFolder& folder) {
    if (folder.refusal) {
        refuse_data_folder(folder.path);
        refused_ = folder.refusal;
        return;
    }
    folder_ = folder.path;
    made_ = path_kind(folder_) == PathKind::Missing;
    // The user's own folder is theirs alone to open: other users share the temporary folder.
    if (made_ && folder.owner) (void)create_private_folder(folder_);
    const Result<void> held = hold_data_folder(folder_);
    if (!held && under_linked_data_folder(folder_)) refused_ = held.error().message;
    if (!held) return;
    // Checked again on the held folder itself: its path may have led elsewhere before the hold.
    std::optional<std::string> refusal = foreign_data_folder_refusal(folder, held_data_folder_owner());
    if (!refusal && !held_data_folder_user_may_add()) refusal = beyond_user_folder_sentence(folder_);
    // And on the way the system took to it: a link or ".." in its path may lead through a folder
    // another user owns or may write, which the path as spelt does not show.
    const std::optional<std::string> real = folder.owner ? held_data_folder_real_path() : std::nullopt;
    const std::optional<std::vector<OwnerReading>> way = real ? read_way_owners(*real) : std::nullopt;
    if (!refusal && way) {
        const OthersOnWay others = others_on_way(*way, 1, *folder.owner, own_group_id());
        if (others.owner) refusal = foreign_data_folder_refusal(folder, others.owner);
        else if (others.may_write) refusal = open_data_folder_refusal(folder_);
    }
    if (refusal) {
        refuse_data_folder(folder_);
        refused_ = std::move(refusal);
    }
}

DataFolderHold::~DataFolderHold() {
    release_data_folder();
    if (made_) (void)remove_empty_folder(folder_);
}
