#include "settings/admin_options.h"

#include <algorithm>
#include <array>
#include <string_view>

#include <fmt/format.h>

#include "base/option_value.h"
#include "sys/network_drive.h"

namespace {

// The page and view options. An action armed at start (--strip, --again, --confirm) never goes
// on: the prompt would give it administrator rights that nobody asked for.
constexpr std::array<std::string_view, 4> user_flags = {"--notices", "--show-hidden", "--nerd", "--no-tray"};
constexpr std::array<std::string_view, 20> user_valued = {
    "--theme",   "--expand", "--select",      "--select-pid",  "--history-app", "--scrub",
    "--nerd-tab", "--nerd-filter", "--point-window", "--search", "--page",     "--tab",         "--metric",
    "--sort",    "--history-range", "--traffic-tab", "--traffic-app", "--pick-window", "--locked", "--report-span"};

// Test options and the console modes' places, and what the user's own rights must reach for a
// split copy to take them.
enum class Reach { Never, Folder, FolderOfFile, UserKey };
struct TestOption {
    std::string_view word;
    Reach reach;
};
constexpr std::array<TestOption, 12> test_options = {{
    {"--update-feed", Reach::Never},
    {"--speedtest-host", Reach::Never},
    {"--data-dir", Reach::Folder},
    {"--update-root", Reach::Folder},
    {"--taskmgr-copy-folder", Reach::Folder},
    {"--report-to", Reach::FolderOfFile},
    {"--report-file", Reach::FolderOfFile},
    {"--sensors-download-test", Reach::Folder},
    {"--autostart-key", Reach::UserKey},
    {"--explorer-root", Reach::UserKey},
    {"--taskmgr-root", Reach::UserKey},
    {"--startup-root", Reach::UserKey},
}};

// The options whose value is a path an elevated copy opens or writes.
constexpr std::array<std::string_view, 8> path_options = {
    "--data-dir",   "--update-root",           "--taskmgr-copy-folder", "--report-to",
    "--report-file", "--sensors-download-test", "--locked",              "--locked-check"};

bool path_separator(char c) { return c == '\\' || c == '/'; }

// A port's number after COM or LPT: a digit, or the superscript ¹, ² or ³ (UTF-8).
bool port_number(std::string_view rest) {
    if (rest.size() == 1) return rest[0] >= '0' && rest[0] <= '9';
    return rest == "\xC2\xB9" || rest == "\xC2\xB2" || rest == "\xC2\xB3";
}

// CON, PRN, AUX, NUL, COM0-9, LPT0-9, COM¹-COM³, LPT¹-LPT³, CONIN$ and CONOUT$, whatever follows
// a dot or a colon ("NUL:") or trails in spaces: Windows opens the device by that name in any folder.
bool dos_device_name(std::string_view part) {
    part = part.substr(0, part.find_first_of(".:"));
    while (part.ends_with(' ')) part.remove_suffix(1);
    std::string upper(part);
    for (char& c : upper)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    if (upper == "CON" || upper == "PRN" || upper == "AUX" || upper == "NUL" || upper == "CONIN$" ||
        upper == "CONOUT$")
        return true;
    return (upper.starts_with("COM") || upper.starts_with("LPT")) && port_number(std::string_view(upper).substr(3));
}

template <size_t N>
bool listed(const std::array<std::string_view, N>& words, std::string_view word) {
    return std::find(words.begin(), words.end(), word) != words.end();
}

// The folder a file is written into, whichever separator its path uses; "." for a bare name.
std::string folder_of(const std::string& file) {
    const size_t cut = file.find_last_of("\\/");
    return cut == std::string::npos ? std::string(".") : file.substr(0, cut);
}

bool reached(const TestOption& option, const std::string& value, const UserRights& rights) {
    switch (option.reach) {
        case Reach::Never: return false;
        case Reach::Folder: return rights.may_write_folder(value);
        case Reach::FolderOfFile: return rights.may_write_folder(folder_of(value));
        case Reach::UserKey: return rights.may_write_key(value);
    }
    return false;
}

// "a, b and c".
std::string word_list(const std::vector<std::string>& words) {
    std::string list;
    for (size_t i = 0; i < words.size(); ++i) {
        if (i > 0) list += i + 1 == words.size() ? " and " : ", ";
        list += words[i];
    }
    return list;
}

}  // namespace

std::vector<std::string> user_options(const std::vector<std::string>& args,
                                      const std::vector<std::string_view>& except) {
    // The first occurrence of each option and the argument after it keep their places, so that
    // every kept option reads as it did.
    std::vector<bool> keep(args.size(), false);
    std::vector<std::string_view> seen = except;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& word = args[i];
        const bool flag = listed(user_flags, word);
        if ((!flag && !listed(user_valued, word)) || std::find(seen.begin(), seen.end(), word) != seen.end()) continue;
        seen.push_back(word);
        if (flag) {
            keep[i] = true;
        } else if (i + 1 < args.size()) {
            keep[i] = keep[i + 1] = true;
        }
    }
    std::vector<std::string> out;
    for (size_t i = 0; i < args.size(); ++i)
        if (keep[i]) out.push_back(args[i]);
    return out;
}

UserRights windows_user_rights() { return UserRights{user_may_write_folder, user_may_write_user_key}; }

bool remote_or_device_path(std::string_view path) {
    if (path.size() >= 2 && path_separator(path[0]) && path_separator(path[1])) return true;  // \\host, \\?\, \\.\ ...
    if (path.starts_with("\\??\\")) return true;                                       // the object manager's own
    size_t start = 0;
    while (start <= path.size()) {
        size_t end = start;
        while (end < path.size() && !path_separator(path[end])) ++end;
        if (dos_device_name(path.substr(start, end - start))) return true;
        start = end + 1;
    }
    return path_on_network_drive(path);
}

TakenArguments taken_arguments(AdminKind kind, const std::vector<std::string>& args, const UserRights& rights) {
    TakenArguments taken{args, {}};
    if (kind == AdminKind::None) return taken;
    const auto refuse = [&](std::string_view option) {
        taken.refused.emplace_back(option);
        for (std::string& word : taken.args)
            if (word == option) word.clear();
    };
    // Another host would be reached with the administrator's own credentials.
    for (const std::string_view option : path_options)
        if (const std::string* value = option_value(args, option); value && remote_or_device_path(*value))
            refuse(option);
    if (kind != AdminKind::Split) return taken;
    for (const TestOption& option : test_options) {
        const std::string* value = option_value(args, option.word);
        // A --data-dir that names no folder is not taken: the usual one is used and said (data_folder).
        const bool names_no_folder = option.word == "--data-dir" && !path_option_value(args, option.word);
        const bool refused = std::find(taken.refused.begin(), taken.refused.end(), option.word) != taken.refused.end();
        if (!value || names_no_folder || refused || reached(option, *value, rights)) continue;
        refuse(option.word);
    }
    return taken;
}

std::string refused_options_sentence(const std::vector<std::string>& refused) {
    if (refused.empty()) return {};
    return fmt::format("Varnoke runs as administrator, so it left out {}: test options are taken only where your "
                       "own rights reach, and never to talk to another server.",
                       word_list(refused));
}

std::string refused_road_sentence(const std::vector<std::string>& refused) {
    return fmt::format("Varnoke runs as administrator, so it did nothing: it takes {} only where your own rights "
                       "reach, and never to talk to another server.\n",
                       word_list(refused));
}

std::optional<std::string> data_folder_refusal(AdminKind kind, const std::string& folder, const UserRights& rights) {
    if (kind != AdminKind::Split || rights.may_write_folder(folder)) return std::nullopt;
    return beyond_user_folder_sentence(folder);
}

std::string beyond_user_folder_sentence(const std::string& folder) {
    return fmt::format("Varnoke runs as administrator and your own rights cannot change the folder {}, so it keeps "
                       "nothing there this time.",
                       folder);
}
