#include "sys/files.h"

#include <gtest/gtest.h>

#include "scratch_folder.h"
#include "sys/env.h"

TEST(Files, SiblingWithExtension) {
    struct Case {
        std::string path;
        const char* extension;
        std::string sibling;
    };
    const Case cases[] = {
        {"actions.log", ".tmp", "actions.tmp"},
        {"seen.txt", ".tmp", "seen.tmp"},
        {"actions.log", ".lock", "actions.lock"},
        {join_path("data", "rules.txt"), ".tmp", join_path("data", "rules.tmp")},
        {join_path("a.b", "actions"), ".tmp", join_path("a.b", "actions.tmp")},
        {join_path("home", ".profile"), ".tmp", join_path("home", ".profile.tmp")},
        {"archive.tar.gz", ".tmp", "archive.tar.tmp"},
        // Never the file itself.
        {"x.tmp", ".tmp", "x.tmp.tmp"},
        {"x.TMP", ".tmp", "x.TMP.tmp"},
    };
    for (const Case& c : cases) EXPECT_EQ(sibling_with_extension(c.path, c.extension), c.sibling) << c.path;

    EXPECT_EQ(parent_folder(join_path(join_path("a", "b"), "c.log")), join_path("a", "b"));
    EXPECT_EQ(parent_folder("c.log"), "");
}

TEST(Files, AtomicWriteCreatesAndReplaces) {
    ScratchFolder folder;
    const std::string path = folder.file("seen.txt");
    ASSERT_TRUE(write_file_atomically(path, "first\r\nsecond\n"));
    EXPECT_EQ(read_bytes(path), "first\r\nsecond\n");
    ASSERT_TRUE(write_file_atomically(path, std::string("x\0y", 3)));
    EXPECT_EQ(read_bytes(path), std::string("x\0y", 3));
    EXPECT_FALSE(exists(folder.file("seen.tmp")));
}

// A write that fails half-way leaves the old file byte for byte as it was, and says so.
TEST(Files, FailedAtomicWriteKeepsTheOldFile) {
    ScratchFolder folder;
    const std::string path = folder.file("seen.txt");
    const std::string old_bytes = "# Varnoke apps seen.\nkeep me\n";
    write_bytes(path, old_bytes);

    // A folder standing where the sibling goes.
    std::filesystem::create_directory(fs_path(folder.file("seen.tmp")));
    const Result<void> written = write_file_atomically(path, "new text");
    ASSERT_FALSE(written);
    EXPECT_NE(written.error().code, 0u);
    EXPECT_NE(written.error().message.find(path), std::string::npos) << written.error().message;
    EXPECT_EQ(read_bytes(path), old_bytes);
    EXPECT_TRUE(std::filesystem::is_directory(fs_path(folder.file("seen.tmp"))));

    // The file itself a folder: the rename fails after the sibling was written.
    const std::string folder_path = folder.file("rules.txt");
    std::filesystem::create_directory(fs_path(folder_path));
    write_bytes(join_path(folder_path, "inside"), "x");
    EXPECT_FALSE(write_file_atomically(folder_path, "new text"));
    EXPECT_EQ(read_bytes(join_path(folder_path, "inside")), "x");
    EXPECT_FALSE(exists(folder.file("rules.tmp")));
}

TEST(Files, AtomicWriteIntoAReadOnlyFolderFails) {
    namespace fs = std::filesystem;
    ScratchFolder folder;
    const std::string inner = folder.file("data");
    const std::string path = join_path(inner, "seen.txt");
    fs::create_directory(fs_path(inner));
    write_bytes(path, "old");
    fs::permissions(fs_path(inner), fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                    fs::perm_options::remove);
    write_bytes(join_path(inner, "probe"), "p");
    if (exists(join_path(inner, "probe"))) GTEST_SKIP() << "this user may write into read-only folders";

    const Result<void> written = write_file_atomically(path, "new");
    ASSERT_FALSE(written);
    EXPECT_NE(written.error().code, 0u);
    EXPECT_EQ(read_bytes(path), "old");
}

TEST(Files, ReadShared) {
    ScratchFolder folder;
    const std::string path = folder.file("actions.log");
    const std::string bytes = std::string("line\r\n\0\xff end", 12);
    write_bytes(path, bytes);
    const Result<std::string> read = read_file_shared(path);
    ASSERT_TRUE(read);
    EXPECT_EQ(*read, bytes);

    const Result<std::string> missing = read_file_shared(folder.file("missing.log"));
    ASSERT_FALSE(missing);
    EXPECT_EQ(missing.error().code, 2u);  // ERROR_FILE_NOT_FOUND and ENOENT alike
}

TEST(Files, AppendKeepsAnUnfinishedLastLineWhole) {
    ScratchFolder folder;
    const std::string path = folder.file("actions.log");
    struct Case {
        const char* before;
        const char* after;
    };
    const Case cases[] = {
        {"", "new\n"},
        {"old\n", "old\nnew\n"},
        {"old", "old\nnew\n"},
        {"old\r", "old\r\nnew\n"},
    };
    for (const Case& c : cases) {
        write_bytes(path, c.before);
        ASSERT_TRUE(append_to_file(path, "new\n")) << c.before;
        EXPECT_EQ(read_bytes(path), c.after) << c.before;
    }

    const std::string missing = folder.file("missing.log");
    EXPECT_FALSE(append_to_file(missing, "new\n"));
    EXPECT_FALSE(exists(missing));
}

TEST(Files, StampGivesSizeAndWriteTime) {
    namespace fs = std::filesystem;
    ScratchFolder folder;
    const std::string path = folder.file("actions.log");
    write_bytes(path, "12345");
    const Result<FileStamp> first = file_stamp(path);
    ASSERT_TRUE(first);
    EXPECT_EQ(first->size, 5u);
    EXPECT_GT(first->modified, 133'485'408'000'000'000ULL);  // after 2024

    // The same size written an hour later is a different stamp.
    fs::last_write_time(fs_path(path), fs::last_write_time(fs_path(path)) + std::chrono::hours(1));
    const Result<FileStamp> later = file_stamp(path);
    ASSERT_TRUE(later);
    EXPECT_EQ(later->size, 5u);
    // Some runtimes set whole seconds only.
    EXPECT_GT(later->modified - first->modified, 35'990'000'000ULL);
    EXPECT_LT(later->modified - first->modified, 36'010'000'000ULL);

    EXPECT_FALSE(file_stamp(folder.file("missing.log")));
}

TEST(Files, CreateFolders) {
    ScratchFolder folder;
    const std::string deep = join_path(join_path(folder.file("a"), "b"), "c");
    ASSERT_TRUE(create_folders(deep));
    EXPECT_TRUE(std::filesystem::is_directory(fs_path(deep)));
    EXPECT_TRUE(create_folders(deep));

    write_bytes(folder.file("file"), "x");
    const Result<void> blocked = create_folders(join_path(folder.file("file"), "below"));
    ASSERT_FALSE(blocked);
    EXPECT_NE(blocked.error().code, 0u);
}

TEST(Files, LockFileIsExclusiveAndGoesWhenReleased) {
    ScratchFolder folder;
    const std::string path = folder.file("actions.lock");
    Result<FileLock> first = try_lock_file(path);
    ASSERT_TRUE(first);
    EXPECT_TRUE(first->held());
    EXPECT_FALSE(try_lock_file(path));

    FileLock moved = std::move(*first);
    EXPECT_FALSE(first->held());
    EXPECT_FALSE(try_lock_file(path));

    moved.release();
    EXPECT_FALSE(exists(path));
    Result<FileLock> again = try_lock_file(path);
    ASSERT_TRUE(again);

    // A lock file left behind by a process that is gone is taken over.
    again->release();
    write_bytes(path, "");
    EXPECT_TRUE(try_lock_file(path));
}
