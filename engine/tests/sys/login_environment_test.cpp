// The environment root gives a program it starts as another user: that user's own, with only
// the desktop's and the language's variables of ours.
#include "sys/login_environment.h"

#include <gtest/gtest.h>

namespace {

using Variables = std::vector<std::string>;

// What root's environment holds when it was started from a desktop through sudo.
const Variables root_environment = {
    "HOME=/root",          "USER=root",       "LOGNAME=root",         "SHELL=/bin/bash",
    "PATH=/root/bin:/usr/sbin:/usr/bin:/sbin:/bin",                    "MAIL=/var/mail/root",
    "SUDO_USER=ann",       "LD_PRELOAD=/root/hook.so",                "XDG_CONFIG_HOME=/root/.config",
    "XDG_RUNTIME_DIR=/run/user/0",                                    "DBUS_SESSION_BUS_ADDRESS=unix:path=/run/user/0/bus",
    "DISPLAY=:0",          "WAYLAND_DISPLAY=wayland-0",                "XAUTHORITY=/run/user/1000/gdm/Xauthority",
    "LANG=de_DE.UTF-8",    "LC_TIME=en_GB.UTF-8", "TZ=Europe/Berlin", "NOVALUE",
};

}  // namespace

TEST(LoginEnvironment, TheUsersOwnAndOnlyTheDesktopsOfOurs) {
    const LoginEntry ann{"ann", "/home/ann", "/bin/zsh"};
    const std::string path = "PATH=/usr/local/bin:/usr/bin:/bin:/usr/local/games:/usr/games";
    const Variables desktop = {"DISPLAY=:0", "WAYLAND_DISPLAY=wayland-0"};
    const Variables language = {"LANG=de_DE.UTF-8", "LC_TIME=en_GB.UTF-8", "TZ=Europe/Berlin"};
    const auto joined = [](std::initializer_list<Variables> parts) {
        Variables out;
        for (const Variables& part : parts) out.insert(out.end(), part.begin(), part.end());
        return out;
    };
    const struct Case {
        const char* name;
        LoginReadings readings;
        Variables expected;
    } cases[] = {
        {"a user of the desktop",
         {1000, ann, root_environment, true, true},
         joined({{"HOME=/home/ann", "USER=ann", "LOGNAME=ann", "SHELL=/bin/zsh", path,
                  "XDG_RUNTIME_DIR=/run/user/1000", "DISPLAY=:0", "WAYLAND_DISPLAY=wayland-0",
                  "XAUTHORITY=/run/user/1000/gdm/Xauthority"},
                 language})},
        // Another user's X authority file would keep the program from the user's own.
        {"a service user without a runtime folder",
         {65534, LoginEntry{"nobody", "/nonexistent", "/usr/sbin/nologin"}, root_environment, false, false},
         joined({{"HOME=/nonexistent", "USER=nobody", "LOGNAME=nobody", "SHELL=/usr/sbin/nologin", path}, desktop,
                 language})},
        {"an entry without a home or shell",
         {1001, LoginEntry{"bob", "", ""}, {}, false, false},
         {"HOME=/", "USER=bob", "LOGNAME=bob", "SHELL=/bin/sh", path}},
        {"no entry at all",
         {4242, std::nullopt, {"HOME=/root", "USER=root", "LANG=C.UTF-8"}, true, false},
         {"HOME=/", "SHELL=/bin/sh", path, "XDG_RUNTIME_DIR=/run/user/4242", "LANG=C.UTF-8"}},
    };
    for (const Case& c : cases) EXPECT_EQ(login_environment(c.readings), c.expected) << c.name;
}
