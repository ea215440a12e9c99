// The console output code page a console mode sets is the user's own window's: it is put back.
// A console of the test's own needs a display under Wine (headless, its code page reads 0).
#include "sys/console.h"

#include <gtest/gtest.h>

#include "sys/win.h"

TEST(ConsoleCodePage, PutBackAfterAMode) {
    // A console of the test's own, as the user's window is to a console mode.
    FreeConsole();
    ASSERT_TRUE(AllocConsole());
    HANDLE console = CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                 nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(console, INVALID_HANDLE_VALUE);
    HANDLE earlier_output = GetStdHandle(STD_OUTPUT_HANDLE);
    SetStdHandle(STD_OUTPUT_HANDLE, console);
    ASSERT_TRUE(SetConsoleOutputCP(850));

    prepare_console_output();
    EXPECT_EQ(GetConsoleOutputCP(), static_cast<UINT>(CP_UTF8));
    restore_console_output();
    EXPECT_EQ(GetConsoleOutputCP(), 850u);
    restore_console_output();  // a second call changes nothing
    EXPECT_EQ(GetConsoleOutputCP(), 850u);

    SetStdHandle(STD_OUTPUT_HANDLE, earlier_output);
    CloseHandle(console);
    FreeConsole();
}
