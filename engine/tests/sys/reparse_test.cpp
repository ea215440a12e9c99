// Links and junctions told from other reparse points by their tag, and folders held at their own
// name.
#include "sys/reparse.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "scratch_folder.h"
#include "sys/files.h"
#include "sys/held_data_folder.h"

// Tags as Windows reports them (the values of winnt.h's IO_REPARSE_TAG_*).
TEST(Reparse, OnlyNameSurrogatesAreLinks) {
    const struct {
        const char* name;
        uint32_t attributes;
        uint32_t tag;
        bool link;
    } cases[] = {
        {"junction", file_attribute_folder | file_attribute_reparse_point, reparse_tag_mount_point, true},
        {"folder link", file_attribute_folder | file_attribute_reparse_point, reparse_tag_symlink, true},
        {"file link", file_attribute_reparse_point, reparse_tag_symlink, true},
        {"WSL link", file_attribute_reparse_point, 0xA000001D, true},
        {"OneDrive placeholder", file_attribute_folder | file_attribute_reparse_point, 0x9000001A, false},
        {"OneDrive placeholder, variant", file_attribute_folder | file_attribute_reparse_point, 0x9000601A, false},
        {"OneDrive placeholder, form F", file_attribute_folder | file_attribute_reparse_point, 0x9000F01A, false},
        {"OneDrive's own tag", file_attribute_folder | file_attribute_reparse_point, 0x80000021, false},
        {"deduplicated file", file_attribute_reparse_point, 0x80000013, false},
        {"app execution alias", file_attribute_reparse_point, 0x8000001B, false},
        {"Unix socket", file_attribute_reparse_point, 0x80000023, false},
        {"plain folder", file_attribute_folder, 0, false},
        // A tag without the attribute is stale: the name is no reparse point.
        {"tag without the attribute", file_attribute_folder, reparse_tag_mount_point, false},
    };
    for (const auto& c : cases) EXPECT_EQ(is_link_name(c.attributes, c.tag), c.link) << c.name;
    EXPECT_TRUE(is_name_surrogate(0x20000000));
    EXPECT_FALSE(is_name_surrogate(0xDFFFFFFF));
}

TEST(HeldFolder, HoldsAFolderAtItsOwnNameOnly) {
    ScratchFolder scratch;
    const std::string folder = scratch.file("held");
    ASSERT_TRUE(create_folders(folder));
    write_bytes(scratch.file("file.txt"), "x");
    EXPECT_FALSE(HeldFolder::hold(scratch.file("missing")));
    EXPECT_FALSE(HeldFolder::hold(scratch.file("file.txt")));
    {
        Result<HeldFolder> held = HeldFolder::hold(folder);
        ASSERT_TRUE(held);
#ifdef _WIN32
        // Nobody renames or removes it meanwhile.
        std::error_code error;
        std::filesystem::rename(fs_path(folder), fs_path(scratch.file("moved")), error);
        EXPECT_TRUE(error);
#endif
    }
    std::error_code error;
    std::filesystem::create_directory_symlink(fs_path(folder), fs_path(scratch.file("alias")), error);
    if (error || !std::filesystem::is_symlink(fs_path(scratch.file("alias"))))
        GTEST_SKIP() << "no folder link can be made here (Wine makes host links that read as folders)";
    const Result<HeldFolder> through_link = HeldFolder::hold(scratch.file("alias"));
    ASSERT_FALSE(through_link);
    EXPECT_EQ(through_link.error().message, "The folder " + scratch.file("alias") + " is a link to another place.");
}
