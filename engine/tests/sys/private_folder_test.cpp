// The folder made for one user alone: new every time, never one that was already there.
#include "sys/folders.h"

#include <gtest/gtest.h>

#include "scratch_folder.h"
#include "sys/files.h"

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
