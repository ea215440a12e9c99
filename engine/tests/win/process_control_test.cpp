// The current folder read from a child's process parameters, under Wine.
#include "sys/process_control.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <thread>

#include "base/unicode.h"
#include "child_process.h"

namespace {

std::string spinner_path() {
    std::string path = "Z:" VARNOKE_SPINNER;
    std::replace(path.begin(), path.end(), '/', '\\');
    return path;
}

std::optional<std::string> folder_of_child_in(const std::string& folder) {
    RunningChild child(spinner_path(), {spinner_path(), "30"}, folder);
    EXPECT_NE(child.pid(), 0u);
    // Wine fills in a new process's parameters as it starts: wait for them.
    for (int i = 0; i < 500; ++i) {
        const CheckedProcess reader =
            open_process_checked(child.pid(), 0, process_query_information | process_vm_read);
        if (!reader) break;
        if (auto folder = read_process_parameters(reader.handle)) return folder;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return std::nullopt;
}

}  // namespace

TEST(ProcessControlWin, CurrentFolderOfAChild) {
    struct Case {
        std::string given;
        std::string read;
    };
    const Case cases[] = {
        {"C:\\", "C:\\"},                  // a drive root stays a root
        {"C:\\windows\\", "C:\\windows"},  // given with a trailing backslash
        {"C:\\windows\\system32", "C:\\windows\\system32"},
    };
    for (const Case& c : cases) {
        const auto folder = folder_of_child_in(c.given);
        ASSERT_TRUE(folder.has_value()) << c.given;
        EXPECT_TRUE(ascii_iequals(*folder, c.read)) << *folder;
    }
}

TEST(ProcessControlWin, OwnProcessReadsAsElevatedUnderWine) {
    // Wine runs every program as administrator; the token read gives the same for a child.
    RunningChild child(spinner_path(), {spinner_path(), "30"});
    const CheckedProcess opened = open_process_checked(child.pid(), 0, process_query_limited_information);
    ASSERT_TRUE(opened);
    EXPECT_EQ(process_is_elevated(opened.handle), is_elevated());
}
