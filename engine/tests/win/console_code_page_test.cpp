// The console output code page a console mode sets is the user's own window's: it is put back.
#include "sys/console.h"

#include <gtest/gtest.h>

#include "sys/win.h"

TEST(ConsoleCodePage, PutBackAfterAMode) {
    AllocConsole();  // fails when the test already has one
    HANDLE console = CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                 nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(console, INVALID_HANDLE_VALUE);
    HANDLE earlier_output = GetStdHandle(STD_OUTPUT_HANDLE);
    SetStdHandle(STD_OUTPUT_HANDLE, console);
    const UINT users_page = GetConsoleOutputCP();
    ASSERT_TRUE(SetConsoleOutputCP(850));

    prepare_console_output();
    EXPECT_EQ(GetConsoleOutputCP(), static_cast<UINT>(CP_UTF8));
    restore_console_output();
    EXPECT_EQ(GetConsoleOutputCP(), 850u);
    restore_console_output();  // a second call changes nothing
    EXPECT_EQ(GetConsoleOutputCP(), 850u);

    SetConsoleOutputCP(users_page);
    SetStdHandle(STD_OUTPUT_HANDLE, earlier_output);
    CloseHandle(console);
}
