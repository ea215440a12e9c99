// The setup over an installation whose program file another program of the user replaced, run
// with administrator rights apart from the user's and no desktop shell to start anything under
// (as Wine runs everything): the replaced file's hook never runs with the setup's rights, while
// what the setup wrote itself, held as it checked it, runs its hook and starts.
#include <gtest/gtest.h>

#include <filesystem>

#include "child_process.h"
#include "scratch_folder.h"
#include "settings/installer.h"
#include "sys/elevation.h"
#include "sys/env.h"
#include "sys/process_control.h"
#include "sys/registry.h"
#include "sys/sha256.h"
#include "utf8_paths.h"
#include "wait_until.h"

namespace {

// The lines the spinner wrote, one for each time it ran, with its arguments.
std::vector<std::string> recorded_lines(const std::string& path) {
    std::vector<std::string> lines;
    const std::string text = read_bytes(path);
    size_t start = 0;
    for (size_t end = text.find('\n'); end != std::string::npos; end = text.find('\n', start)) {
        lines.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return lines;
}

}  // namespace

TEST(SetupStart, AReplacedProgramsHookNeverRunsWithTheSetupsRights) {
    if (admin_kind() != AdminKind::Split || desktop_shell_runs())
        GTEST_SKIP() << "needs administrator rights apart from the user's and no desktop shell, as under Wine";
    const ScratchFolder folder;
    const std::string record = folder.file("started.txt");
    const EnvOverride recording("VARNOKE_SPINNER_RECORD", record.c_str());
    const InstallPlaces places{folder.file("Varnoke"), folder.file("Varnoke.lnk"),
                               "Software\\VarnokeTest\\SetupStart", folder.file("data")};
    struct DropsKey {
        const std::string& key;
        ~DropsKey() { (void)reg_delete_key(RegistryRoot::CurrentUser, key); }
    } const drops{places.uninstall_key};

    // The setup carries a spinner as the program; another program put a spinner of other bytes
    // in its place and registered it as older.
    const std::string program = read_bytes(spinner_path());
    ASSERT_FALSE(program.empty());
    const std::string updater = "MZ updater";
    const std::string image = program + updater;
    const SetupPayload payload{"1.2.0",
                               {{"varnoke.exe", 0, program.size(), sha256_hex(program)},
                                {"varnoke-updater.exe", program.size(), updater.size(), sha256_hex(updater)}}};
    const std::string installed = installed_program(places.root);
    std::filesystem::create_directories(fs_path(parent_folder(installed)));
    write_bytes(installed, program + "replaced");
    ASSERT_TRUE(reg_write_text(RegistryRoot::CurrentUser, places.uninstall_key, "DisplayVersion", "0.9.0").ok());

    const Result<SetupAction> done = run_setup(image, payload, places);
    ASSERT_TRUE(done) << done.error().message;
    EXPECT_EQ(*done, SetupAction::Update);
    EXPECT_EQ(read_bytes(installed), program);
    // The hooks were waited for before run_setup returned; the program's own start is seen once
    // it ran.
    ASSERT_TRUE(wait_until([&] { return recorded_lines(record).size() >= 2; })) << read_bytes(record);
    EXPECT_EQ(recorded_lines(record), (std::vector<std::string>{"--hook-updated", ""}));
}
