// The Start menu shortcut as Windows' shell reads it back.
#include "sys/shortcut.h"

#include <windows.h>

#include <gtest/gtest.h>

#include "scratch_folder.h"
#include "sys/app_identity.h"

TEST(Shortcut, CarriesItsTargetAndTheAppId) {
    const ScratchFolder folder;
    const std::string target = folder.file("varnoke.exe");
    write_bytes(target, "MZ");
    const std::string shortcut = folder.file("Varnoke.lnk");
    // Written twice: the second replaces the first whole.
    ASSERT_TRUE(write_start_menu_shortcut(shortcut, folder.file("old.exe"), app_user_model_id).ok());
    const Result<void> written = write_start_menu_shortcut(shortcut, target, app_user_model_id);
    ASSERT_TRUE(written.ok()) << written.error().message;
    const std::optional<StartMenuShortcut> reading = read_start_menu_shortcut(shortcut);
    ASSERT_TRUE(reading);
    EXPECT_EQ(reading->target, target);
    // Wine's shell keeps no properties in a shortcut: it takes the id and drops it.
    if (!GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "wine_get_version")) {
        EXPECT_EQ(reading->app_id, app_user_model_id);
    }
    // Nothing of the write is left beside it.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(fs_path(folder.path())), {}), 2);
}

TEST(Shortcut, TheStartMenuFolderIsNamed) {
    const std::optional<std::string> folder = start_menu_programs_folder();
    ASSERT_TRUE(folder);
    EXPECT_TRUE(folder->ends_with("\\Programs")) << *folder;
}
