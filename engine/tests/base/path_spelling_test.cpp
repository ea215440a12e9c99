/*
 * Checks that lexical_path tidies a path from its text alone, in Windows or Posix style, without
 * looking at the disk.
 */
#include "base/path_spelling.h"

#include <gtest/gtest.h>

TEST(PathSpelling, OneSpellingFromTheTextAlone) {
    struct Case {
        const char* in;
        PathStyle style;
        const char* out;
    };
    constexpr PathStyle win = PathStyle::Windows;
    constexpr PathStyle posix = PathStyle::Posix;
    const Case cases[] = {
        {"C:\\Data\\Varnoke", win, "C:\\Data\\Varnoke"},
        {"C:/Data/Varnoke/", win, "C:\\Data\\Varnoke"},
        {"C:\\Data\\\\Varnoke", win, "C:\\Data\\Varnoke"},
        {"C:\\Data\\.\\Varnoke\\.", win, "C:\\Data\\Varnoke"},
        {"C:\\Data\\Other\\..\\Varnoke", win, "C:\\Data\\Varnoke"},
        {"C:\\..\\..\\Data", win, "C:\\Data"},  // never above the root
        {"C:\\", win, "C:\\"},
        {"C:/", win, "C:\\"},
        {"C:Data\\..\\..", win, "C:.."},  // relative to the drive's current folder
        {"\\\\server\\share\\.\\Data\\..\\..", win, "\\\\server\\share"},
        {"//server/share//Data", win, "\\\\server\\share\\Data"},
        {"\\Data\\\\x", win, "\\Data\\x"},
        {"..\\a\\..\\..\\b", win, "..\\..\\b"},
        {"a\\..", win, "."},
        {"\\\\?\\C:\\Data\\..\\x", win, "\\\\?\\C:\\Data\\..\\x"},  // taken as written
        {"", win, ""},
        {"/home/ann//.local/./share/../Varnoke/", posix, "/home/ann/.local/Varnoke"},
        {"/../x", posix, "/x"},
        {"//x", posix, "/x"},
        {"/", posix, "/"},
        {"a\\b/../c", posix, "c"},  // "\" is a letter of a name on Linux
        {"./a/./b", posix, "a/b"},
        {"../a", posix, "../a"},
    };
    for (const Case& c : cases) EXPECT_EQ(lexical_path(c.in, c.style), c.out) << c.in;
}
