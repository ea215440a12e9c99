// The folder made for one user alone and the one for administrators alone: new every time,
// never one that was already there; and the administrators' folder's removal.
#include "sys/folders.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "scratch_folder.h"
#include "sys/files.h"
#include "sys/held_data_folder.h"

#ifndef _WIN32
#include <sys/stat.h>
#endif

TEST(PrivateFolder, MadeNewForTheUserAlone) {
    ScratchFolder scratch;
    const std::string folder = scratch.file("private");
    ASSERT_TRUE(create_private_folder(folder));
    EXPECT_EQ(path_kind(folder), PathKind::Folder);
    // One already there (left behind, or put there by another program) is refused.
    EXPECT_FALSE(create_private_folder(folder));
    EXPECT_FALSE(create_private_folder(scratch.file("missing-parent/private")));
#ifndef _WIN32
    struct stat st {};
    ASSERT_EQ(::stat(folder.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
#endif
}

// The administrators' folder is new every time too (under Wine and Linux its security is not
// what Windows gives it; see PrivateFolderOnWindows).
TEST(AdministratorsFolder, MadeNewNeverTakenOver) {
    ScratchFolder scratch;
    const std::string folder = scratch.file("admins");
    ASSERT_TRUE(create_administrators_folder(folder));
    EXPECT_EQ(path_kind(folder), PathKind::Folder);
    EXPECT_FALSE(create_administrators_folder(folder));
}

// Removing the installer's folder deletes the one file and then the folder once empty: nothing
// else, never by going through the folder's contents, and nothing at all through a link.
TEST(RemoveFileAndFolder, TheOneFileThenTheEmptyFolder) {
    ScratchFolder scratch;
    const std::string folder = scratch.file("setup");
    ASSERT_TRUE(create_folders(folder));
    write_bytes(join_path(folder, "setup.exe"), "MZ");
    EXPECT_TRUE(remove_file_and_folder(folder, "setup.exe"));
    EXPECT_EQ(path_kind(folder), PathKind::Missing);
    EXPECT_TRUE(remove_file_and_folder(folder, "setup.exe"));  // nothing there is success

    // Anything else in it stays, and so does the folder.
    ASSERT_TRUE(create_folders(join_path(folder, "sub")));
    write_bytes(join_path(folder, "setup.exe"), "MZ");
    write_bytes(join_path(folder, "version.dll"), "MZ");
    write_bytes(join_path(folder, "sub/kept.txt"), "kept");
    EXPECT_FALSE(remove_file_and_folder(folder, "setup.exe"));
    EXPECT_EQ(path_kind(join_path(folder, "setup.exe")), PathKind::Missing);
    EXPECT_EQ(read_bytes(join_path(folder, "version.dll")), "MZ");
    EXPECT_EQ(read_bytes(join_path(folder, "sub/kept.txt")), "kept");

    // The folder given as a link to another: what it points at is left whole.
    std::error_code error;
    std::filesystem::create_directory_symlink(fs_path(folder), fs_path(scratch.file("alias")), error);
    if (error || !std::filesystem::is_symlink(fs_path(scratch.file("alias"))))
        GTEST_SKIP() << "no folder link can be made here (Wine makes host links that read as folders)";
    write_bytes(join_path(folder, "setup.exe"), "MZ");
    EXPECT_FALSE(remove_file_and_folder(scratch.file("alias"), "setup.exe"));
    EXPECT_EQ(read_bytes(join_path(folder, "setup.exe")), "MZ");
    EXPECT_TRUE(std::filesystem::is_symlink(fs_path(scratch.file("alias"))));
}
