// How the file helpers meet other processes' open handles on Windows.
#include "sys/files.h"

#include <gtest/gtest.h>

#include "scratch_folder.h"
#include "sys/win.h"

namespace {
UniqueHandle open_with_sharing(const std::string& path, DWORD access, DWORD share) {
    return UniqueHandle(CreateFileW(to_wide(path).c_str(), access, share, nullptr, OPEN_EXISTING,
                                    FILE_ATTRIBUTE_NORMAL, nullptr));
}
}  // namespace

// A reader that shares deleting, as the program's readers do, does not stop a replace.
TEST(FilesOnWindows, ReplaceWhileAnotherReaderHasTheFileOpen) {
    ScratchFolder folder;
    const std::string path = folder.file("actions.log");
    write_bytes(path, "old");
    UniqueHandle reader =
        open_with_sharing(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE);
    ASSERT_TRUE(reader);
    const Result<void> written = write_file_atomically(path, "new");
    EXPECT_TRUE(written) << written.error().message;
    reader.reset();
    EXPECT_EQ(read_bytes(path), "new");
}

// One that does not share deleting makes the rename fail; the old file stays as it was.
TEST(FilesOnWindows, ReaderThatDoesNotShareDeletingBlocksTheReplace) {
    ScratchFolder folder;
    const std::string path = folder.file("actions.log");
    write_bytes(path, "old");
    UniqueHandle reader = open_with_sharing(path, GENERIC_READ, FILE_SHARE_READ);
    ASSERT_TRUE(reader);
    const Result<void> written = write_file_atomically(path, "new");
    ASSERT_FALSE(written);
    EXPECT_TRUE(written.error().code == ERROR_ACCESS_DENIED || written.error().code == ERROR_SHARING_VIOLATION)
        << written.error().code;
    reader.reset();
    EXPECT_EQ(read_bytes(path), "old");
    EXPECT_EQ(temporary_siblings(folder.path(), "actions.log"), std::vector<std::string>{});
}

// The shared reader and the appender work while another process writes the file.
TEST(FilesOnWindows, ReadAndAppendWhileAWriterHasTheFileOpen) {
    ScratchFolder folder;
    const std::string path = folder.file("actions.log");
    write_bytes(path, "a\n");
    UniqueHandle writer = open_with_sharing(path, GENERIC_READ | GENERIC_WRITE,
                                            FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE);
    ASSERT_TRUE(writer);
    ASSERT_TRUE(append_to_file(path, "b\n"));
    const Result<std::string> read = read_file_shared(path);
    ASSERT_TRUE(read);
    EXPECT_EQ(*read, "a\nb\n");
}

TEST(FilesOnWindows, HeldLockRefusesEveryOtherOpener) {
    ScratchFolder folder;
    const std::string path = folder.file("actions.lock");
    Result<FileLock> lock = try_lock_file(path);
    ASSERT_TRUE(lock);
    UniqueHandle other = open_with_sharing(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE);
    EXPECT_FALSE(other);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SHARING_VIOLATION));
    const Result<FileLock> second = try_lock_file(path);
    ASSERT_FALSE(second);
    EXPECT_EQ(second.error().code, static_cast<uint32_t>(ERROR_SHARING_VIOLATION));
    lock->release();
    EXPECT_FALSE(exists(path));
}
