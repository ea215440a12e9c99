// Held files and removing a folder tree without following links.
#include "sys/held_file.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "scratch_folder.h"
#include "sys/env.h"
#include "sys/files.h"
#include "sys/folders.h"
#include "sys/held_data_folder.h"

TEST(HeldFile, WritesAndReadsBackWhileOthersMayOnlyRead) {
    ScratchFolder folder;
    const std::string path = folder.file("file.bin");
    {
        Result<HeldFile> out = HeldFile::create_for_writing(path);
        ASSERT_TRUE(out);
        ASSERT_TRUE(out->write("hello "));
        ASSERT_TRUE(out->write("world"));
        EXPECT_EQ(read_bytes(path), "hello world");  // reading stays open to others
#ifdef _WIN32
        EXPECT_FALSE(HeldFile::create_for_writing(path));
#endif
    }
    Result<HeldFile> held = HeldFile::hold_for_reading(path);
    ASSERT_TRUE(held);
    EXPECT_EQ(*held->size(), 11u);
    EXPECT_EQ(*held->read_all(11), "hello world");
    EXPECT_FALSE(held->read_all(10));
#ifdef _WIN32
    // Between a check and a use: nobody writes, renames or deletes it.
    EXPECT_FALSE(HeldFile::create_for_writing(path));
    EXPECT_FALSE(remove_file(path));
    std::error_code error;
    std::filesystem::rename(fs_path(path), fs_path(folder.file("moved.bin")), error);
    EXPECT_TRUE(error);
#endif
    held->close();
    EXPECT_TRUE(remove_file(path));
    EXPECT_FALSE(HeldFile::hold_for_reading(path));
}

// A folder swapped for a link or junction: the file would be made wherever it points.
TEST(HeldFile, NeverCreatedInAFolderThatIsALink) {
    ScratchFolder folder;
    const std::string outside = folder.file("outside");
    ASSERT_TRUE(create_folders(outside));
    std::error_code error;
    std::filesystem::create_directory_symlink(fs_path(outside), fs_path(folder.file("alias")), error);
    if (error || !std::filesystem::is_symlink(fs_path(folder.file("alias"))))
        GTEST_SKIP() << "no folder link can be made here (Wine makes host links that read as folders)";
    const Result<HeldFile> made = HeldFile::create_for_writing(join_path(folder.file("alias"), "file.bin"));
    ASSERT_FALSE(made);
    EXPECT_NE(made.error().message.find("is a link to another place"), std::string::npos) << made.error().message;
    EXPECT_EQ(path_kind(join_path(outside, "file.bin")), PathKind::Missing);
    EXPECT_TRUE(HeldFile::create_for_writing(join_path(outside, "file.bin")));
}

TEST(RemoveFolderTree, RemovesEverythingButFollowsNoLink) {
    ScratchFolder folder;
    const std::string outside = folder.file("outside");
    const std::string tree = folder.file("tree");
    ASSERT_TRUE(create_folders(join_path(outside, "kept")));
    write_bytes(join_path(outside, "keep.txt"), "keep");
    ASSERT_TRUE(create_folders(join_path(tree, "a/b")));
    write_bytes(join_path(tree, "a/b/file.txt"), "x");
    write_bytes(join_path(tree, "top.txt"), "y");
    std::error_code error;
    std::filesystem::create_directory_symlink(fs_path(outside), fs_path(join_path(tree, "link")), error);
    const bool linked = !error;

    EXPECT_TRUE(remove_folder_tree(tree));
    EXPECT_EQ(path_kind(tree), PathKind::Missing);
    EXPECT_EQ(read_bytes(join_path(outside, "keep.txt")), "keep");
    EXPECT_EQ(path_kind(join_path(outside, "kept")), PathKind::Folder);
    EXPECT_TRUE(remove_folder_tree(tree));  // nothing there is success

    // A link given itself goes, its target stays.
    if (linked) {
        std::filesystem::create_directory_symlink(fs_path(outside), fs_path(folder.file("alias")), error);
        ASSERT_FALSE(error);
        EXPECT_TRUE(remove_folder_tree(folder.file("alias")));
        EXPECT_FALSE(std::filesystem::exists(std::filesystem::symlink_status(fs_path(folder.file("alias")))));
        EXPECT_EQ(read_bytes(join_path(outside, "keep.txt")), "keep");
    }
}
