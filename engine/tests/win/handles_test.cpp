// Handle naming on handles this test opens, and the handle list as Wine answers it.
#include <windows.h>

#include <gtest/gtest.h>

#include <fmt/format.h>

#include <fstream>

#include "activity/handles.h"
#include "base/unicode.h"
#include "scratch_folder.h"
#include "sys/elevation.h"
#include "sys/process_control.h"
#include "sys/win.h"

TEST(WinHandles, NamesOfOwnHandles) {
    ScratchFolder scratch;
    const std::string path = scratch.file("held.txt");
    std::ofstream(fs_path(path)) << "x";
    UniqueHandle file(CreateFileW(to_wide(path).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr));
    ASSERT_TRUE(file);
    EXPECT_TRUE(ascii_iequals(file_handle_name(file.get()), path)) << file_handle_name(file.get());
    EXPECT_TRUE(ascii_iends_with(object_name(file.get()), "held.txt"));

    HANDLE read_end = nullptr, write_end = nullptr;
    ASSERT_TRUE(CreatePipe(&read_end, &write_end, nullptr, 0));
    const UniqueHandle r(read_end), w(write_end);
    EXPECT_EQ(file_handle_name(read_end), "Pipe");

    const UniqueHandle event(CreateEventW(nullptr, TRUE, FALSE, L"VarnokeHandleTestEvent"));
    EXPECT_TRUE(ascii_iends_with(named_handle(event.get(), "Event"), "\\VarnokeHandleTestEvent"));

    HKEY key = nullptr;
    ASSERT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, L"Software", 0, KEY_READ, &key), ERROR_SUCCESS);
    EXPECT_TRUE(ascii_iequals(named_handle(key, "Key"), "HKLM\\Software")) << named_handle(key, "Key");
    RegCloseKey(key);

    const UniqueHandle thread(OpenThread(THREAD_QUERY_LIMITED_INFORMATION, FALSE, GetCurrentThreadId()));
    EXPECT_EQ(named_handle(thread.get(), "Thread"),
              fmt::format("Thread {} of process {}", GetCurrentThreadId(), GetCurrentProcessId()));
    EXPECT_EQ(named_handle(thread.get(), "Token"), "");
}

TEST(WinHandles, WineRefusesTheSnapshot) {
    // Wine refuses class 51 and runs elevated: the administrator sentence.
    const HandlesAnswer answer = list_open_handles(GetCurrentProcessId(), 100000);
    if (std::holds_alternative<HandleList>(answer)) GTEST_SKIP() << "this Windows gives the handle list";
    EXPECT_EQ(std::get<std::string>(answer), handles_denied_text("the handles", is_elevated()));
    EXPECT_EQ(std::get<std::string>(answer), "Windows does not show the handles for this process, even to an administrator.");
}
