// A report opened from an elevated copy is read as text by Windows' own editor, started under
// the desktop shell: a report saved under a script's name never runs. Wine runs every program
// elevated, and its desktop has no shell window: a helper stands in.
#include <gtest/gtest.h>

#include "base/unicode.h"
#include "child_process.h"
#include "scratch_folder.h"
#include "sys/elevation.h"
#include "sys/process_control.h"
#include "sys/process_facts.h"
#include "sys/shell.h"
#include "sys/win.h"
#include "wait_until.h"

TEST(ShellOpen, AReportSavedAsAScriptIsReadAsTextUnderTheShell) {
    ScratchFolder folder;
    const std::string marker = folder.file("ran.txt");
    const std::string report = folder.file("report.bat");
    write_bytes(report, "echo ran> \"" + marker + "\"\r\n");
    ASSERT_TRUE(is_elevated());

    // With no desktop shell to start it under, nothing starts with our rights.
    ASSERT_EQ(GetShellWindow(), nullptr) << "a shell window is there already";
    const Result<uint32_t> refused = shell_open(OpenKind::Text, report);
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().message, "Windows could not open it with your own rights.");

    const std::string helper = helper_program("window_helper.exe");
    RunningChild shell(helper, {helper, "shell"});
    ASSERT_TRUE(wait_until([] { return GetShellWindow() != nullptr; }));
    const Result<uint32_t> opened = shell_open(OpenKind::Text, report);
    ASSERT_TRUE(opened) << opened.error().message << " " << opened.error().code;
    const CheckedProcess editor = open_process_checked(*opened, 0, process_terminate | process_query_limited_information);
    ASSERT_TRUE(editor);
    const std::optional<std::string> image = process_image_path(editor.handle);
    ASSERT_TRUE(image);
    EXPECT_TRUE(ascii_iends_with(*image, "\\notepad.exe")) << *image;
    const std::optional<std::string> line = process_command_line(editor.handle);
    ASSERT_TRUE(line);
    EXPECT_NE(line->find("\"" + report + "\""), std::string::npos) << *line;
    // The editor runs and the script did not: nothing else was started for it.
    EXPECT_FALSE(exists(marker));
    (void)terminate_process(editor.handle, 0);
}
