#pragma once
// What a copy with administrator rights takes from its command line and its environment. Any
// program of the user can start the program with any arguments and any LOCALAPPDATA, and the
// user then answers the usual permission prompt: so the restart as administrator passes on only
// the options a user gives, and a copy elevated from the user's own lower rights takes a test
// option only where those rights reach, and never one that makes it talk to another server.

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "sys/elevation.h"

// The options a user gives (the page, tab, search, selection, the locked path and the like),
// each with its value, in the order of their first occurrence; every other argument, an action
// armed at start, and the words in `except`, left out.
std::vector<std::string> user_options(const std::vector<std::string>& args,
                                      const std::vector<std::string_view>& except = {});

// What the user's own lower rights reach, as Windows tells it.
struct UserRights {
    std::function<bool(const std::string& folder)> may_write_folder;
    std::function<bool(const std::string& key)> may_write_key;  // under HKEY_CURRENT_USER
};
UserRights windows_user_rights();

// The arguments a copy takes, and the test options it left out (each occurrence of such a word
// is blanked, so that every other option reads as before).
struct TakenArguments {
    std::vector<std::string> args;
    std::vector<std::string> refused;
};

// Whether a path reaches another host or a device: "\\host\share", "\\?\...", "\\.\..." and
// "\??\..." (either separator), a part that is a device's name (CON, NUL, COM1, LPT1.txt, COM¹ ...), or
// a drive letter that stands for another host or a device, as Windows reads it now
// (path_on_network_drive: a mapped network drive, a subst of "\\host\share").
bool remote_or_device_path(std::string_view path);

// Elevated, a path option, --locked or --locked-check naming another host or a device is refused. With lower
// rights apart (Split): --update-feed and --speedtest-host are refused; --data-dir, --update-root,
// --taskmgr-copy-folder and --sensors-download-test (folders), --report-to and --report-file (the
// folder each is written into) and --autostart-key, --explorer-root, --taskmgr-root and
// --startup-root (keys) only where the user's own rights may write; an empty --data-dir, which
// names no folder, is left to data_folder. Otherwise, everything is taken. The program applies
// it before every road (window, console modes, hooks).
TakenArguments taken_arguments(AdminKind kind, const std::vector<std::string>& args, const UserRights& rights);

// The sentence that says which options were left out; empty when none.
std::string refused_options_sentence(const std::vector<std::string>& refused);

// The line a console mode or hook prints instead of running when options were left out: a road
// that names a place of its own does not run elsewhere.
std::string refused_road_sentence(const std::vector<std::string>& refused);

// With a split token, the sentence that says the data folder is one the user's own rights cannot
// write, and that nothing is kept there; none when it is kept.
std::optional<std::string> data_folder_refusal(AdminKind kind, const std::string& folder, const UserRights& rights);

// The sentence that says the data folder is one the user's own rights cannot write, and that
// nothing is kept there.
std::string beyond_user_folder_sentence(const std::string& folder);
