// What an open starts: Windows' own program by its full path, and the target only where it
// cannot be read as anything but the one argument.
#include "sys/shell.h"

#include <gtest/gtest.h>

TEST(ShellOpen, WindowsOwnProgramByFullPathForEachKindOfTarget) {
    const std::string windows = "D:\\Win";
    const std::string system = "D:\\Win\\System32";
    const std::string explorer = "D:\\Win\\explorer.exe";
    const std::string notepad = "D:\\Win\\System32\\notepad.exe";
    const struct {
        OpenKind kind;
        std::string target;
        std::optional<OpenCommand> command;
    } cases[] = {
        // A saved report is read as text, a script's name notwithstanding.
        {OpenKind::Text, "C:\\My Reports\\report.bat", OpenCommand{notepad, "\"" + notepad + "\" \"C:\\My Reports\\report.bat\""}},
        {OpenKind::Folder, "C:\\Users\\Ann\\AppData\\Local\\Varnoke",
         OpenCommand{explorer, "\"" + explorer + "\" \"C:\\Users\\Ann\\AppData\\Local\\Varnoke\""}},
        {OpenKind::InFolder, "C:\\My Reports\\r.txt", OpenCommand{explorer, "\"" + explorer + "\" /select,\"C:\\My Reports\\r.txt\""}},
        {OpenKind::WebAddress, "https://www.qt.io/", OpenCommand{explorer, "\"" + explorer + "\" \"https://www.qt.io/\""}},
        {OpenKind::WebAddress, "HTTP://quembyware.example/n", OpenCommand{explorer, "\"" + explorer + "\" \"HTTP://quembyware.example/n\""}},
        // Only web addresses with a host go to the browser.
        {OpenKind::WebAddress, "file:///C:/Windows/System32/calc.exe", std::nullopt},
        {OpenKind::WebAddress, "C:\\report.bat", std::nullopt},
        {OpenKind::WebAddress, "https:///path", std::nullopt},
        {OpenKind::WebAddress, "https://", std::nullopt},
        {OpenKind::WebAddress, "https://a.example/x y", std::nullopt},
        // A quotation mark or a line break could end the argument and start options.
        {OpenKind::Text, "C:\\a\" /p \"C:\\b", std::nullopt},
        {OpenKind::InFolder, "C:\\a\n.txt", std::nullopt},
        {OpenKind::Folder, "", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(open_command(c.kind, c.target, windows, system), c.command) << c.target;
}
