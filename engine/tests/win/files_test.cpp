// How the file helpers meet other processes' open handles on Windows.
#include "sys/files.h"

#include <gtest/gtest.h>

#include <future>
#include <thread>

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

namespace {

// Another program (a scanner) that holds a file open without sharing deleting until told to let go.
class Holder {
public:
    explicit Holder(const std::string& path)
        : thread_([this, path] {
              UniqueHandle held = open_with_sharing(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE);
              held_.set_value(static_cast<bool>(held));
              let_go_.get_future().wait();
              held.reset();
              released_.set_value();
          }) {}
    ~Holder() {
        let_go();
        thread_.join();
    }
    bool held() { return held_future_.get(); }
    // Lets go and returns once the file is closed; only the first call acts.
    void let_go() {
        if (asked_) return;
        asked_ = true;
        let_go_.set_value();
        released_future_.wait();
    }

private:
    std::promise<bool> held_;
    std::future<bool> held_future_ = held_.get_future();
    std::promise<void> let_go_;
    std::promise<void> released_;
    std::future<void> released_future_ = released_.get_future();
    bool asked_ = false;
    std::thread thread_;
};

}  // namespace

// A scanner that holds the new file, or the file it replaces, for a moment delays the rename but
// does not fail it, whether or not a file is there to replace (a first save, a fresh install).
// The holder lets go once a try was refused: the rename's wait is the signal.
TEST(FilesOnWindows, RenameWaitsForAProgramHoldingEitherFile) {
    const struct {
        const char* what;
        bool target_there;
        bool hold_target;
    } cases[] = {
        {"new file held, no file to replace", false, false},
        {"new file held, a file to replace", true, false},
        {"file to replace held", true, true},
    };
    for (const auto& c : cases) {
        ScratchFolder folder;
        const std::string from = folder.file("varnoke.exe.new");
        const std::string to = folder.file("varnoke.exe");
        write_bytes(from, "new");
        if (c.target_there) write_bytes(to, "old");
        Holder holder(c.hold_target ? to : from);
        ASSERT_TRUE(holder.held()) << c.what;
        int waits = 0;
        const Result<void> renamed = rename_over(from, to, [&](uint32_t) {
            ++waits;
            holder.let_go();
        });
        EXPECT_TRUE(renamed) << c.what << ": " << renamed.error().message << " " << renamed.error().code;
        EXPECT_GE(waits, 1) << c.what;
        EXPECT_EQ(read_bytes(to), "new") << c.what;
    }
}

// A holder that never lets go fails the rename once the waits are used up, and the new file stays.
TEST(FilesOnWindows, RenameFailsWhileTheNewFileStaysHeld) {
    ScratchFolder folder;
    const std::string from = folder.file("shortcut.lnk.tmp");
    const std::string to = folder.file("shortcut.lnk");
    write_bytes(from, "new");
    Holder holder(from);
    ASSERT_TRUE(holder.held());
    size_t waits = 0;
    const Result<void> renamed = rename_over(from, to, [&](uint32_t) { ++waits; });
    ASSERT_FALSE(renamed);
    EXPECT_TRUE(renamed.error().code == ERROR_ACCESS_DENIED || renamed.error().code == ERROR_SHARING_VIOLATION)
        << renamed.error().code;
    EXPECT_EQ(waits, std::size(rename_retry_waits_ms));
    holder.let_go();
    EXPECT_EQ(read_bytes(from), "new");
}
