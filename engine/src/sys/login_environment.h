#pragma once
// The environment of a program that root starts as another user (Linux): that user's own, as a
// login gives it, never root's.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// The user's entry in the user database.
struct LoginEntry {
    std::string name;
    std::string home;
    std::string shell;
};

// What the environment is made from, read before the program starts.
struct LoginReadings {
    uint32_t uid = 0;
    std::optional<LoginEntry> entry;  // none: the user has no entry
    std::vector<std::string> ours;    // our environment, "NAME=value" each
    bool runtime_folder = false;      // /run/user/<uid> exists and is the user's
    bool xauthority_users = false;    // the file our XAUTHORITY names is the user's
};

// The program's environment, "NAME=value" each: HOME, USER, LOGNAME and SHELL from the entry
// (without one: HOME "/" and SHELL "/bin/sh", as for a user without a home); the PATH a login
// gives; XDG_RUNTIME_DIR where the user's runtime folder is; and from ours only what names the
// desktop and the language, the same for every user: the display, the locale, the time zone,
// and XAUTHORITY where that file is the user's.
std::vector<std::string> login_environment(const LoginReadings& readings);

// The PATH a login gives a user who is not root.
inline constexpr const char* login_path = "/usr/local/bin:/usr/bin:/bin:/usr/local/games:/usr/games";
