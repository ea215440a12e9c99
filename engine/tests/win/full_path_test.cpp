// The data folder's one spelling on Windows: short (8.3) names become long ones, and letter
// case names one copy.
#include "sys/env.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "scratch_folder.h"
#include "settings/instance.h"
#include "sys/held_data_folder.h"
#include "sys/win.h"

TEST(FullPathOnWindows, ShortNamesAndLetterCaseNameOneFolder) {
    ScratchFolder scratch;
    const std::string folder = scratch.file("A folder with a long name");
    ASSERT_TRUE(create_folders(folder));
    std::wstring buffer(32768, L'\0');
    const DWORD got = GetShortPathNameW(to_wide(folder).c_str(), buffer.data(), static_cast<DWORD>(buffer.size()));
    ASSERT_GT(got, 0u);
    const std::string short_form = from_wide(std::wstring_view(buffer.data(), got));
    if (short_form == folder) GTEST_SKIP() << "this volume keeps no short names";
    const std::string full = full_path(folder);
    EXPECT_EQ(full_path(short_form), full);
    // The part that exists is made long; the rest is kept as written.
    EXPECT_EQ(full_path(short_form + "\\.\\missing\\..\\more"), full + "\\more");
    std::string upper = folder;
    std::transform(upper.begin(), upper.end(), upper.begin(),
                   [](char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c; });
    EXPECT_EQ(instance_object_names(short_form).mutex, instance_object_names(folder).mutex);
    EXPECT_EQ(instance_object_names(upper).mutex, instance_object_names(folder).mutex);
}
