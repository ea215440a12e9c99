// Program files told apart from what is put at their path later, held while started, and what
// the user's own rights may change of them.
#include "sys/program_file.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "child_process.h"
#include "scratch_folder.h"
#include "sys/files.h"
#include "sys/process_control.h"
#include "wait_until.h"

TEST(ProgramFile, UserMayChangeItByTheRightsWindowsGives) {
    constexpr uint32_t read = 0x00120089;     // FILE_GENERIC_READ
    constexpr uint32_t execute = 0x001200A0;  // FILE_GENERIC_EXECUTE
    constexpr uint32_t list = 0x00120089;     // a folder listed and walked
    struct Case {
        const char* name;
        std::optional<uint32_t> file;
        std::optional<uint32_t> folder;
        bool may_change;
    };
    const Case cases[] = {
        {"read and run only", read | execute, list, false},
        {"the file writable", read | right_write_data, list, true},
        {"the file appendable", read | right_append_data, list, true},
        {"the file's security", read | right_write_dac, list, true},
        {"the file's owner", read | right_write_owner, list, true},
        {"a file added to the folder", read, list | right_write_data, true},
        {"a folder added to the folder", read, list | right_append_data, true},
        {"a file deleted from the folder", read, list | right_delete_child, true},
        {"the folder's security", read, list | right_write_dac, true},
        {"no answer for the file", std::nullopt, list, true},
        {"no answer for the folder", read, std::nullopt, true},
        {"nothing at all", 0, 0, false},
    };
    for (const Case& c : cases) EXPECT_EQ(user_may_change_program(c.file, c.folder), c.may_change) << c.name;
}

TEST(ProgramFile, AnotherFileAtThePathIsToldApart) {
    ScratchFolder folder;
    const std::string path = folder.file("tool.exe");
    write_bytes(path, "first");
    const std::optional<FileIdentity> first = read_file_identity(path);
    ASSERT_TRUE(first);
    EXPECT_EQ(read_file_identity(path), first);
    EXPECT_EQ(first->size, 5u);
    {
        const std::optional<HeldProgramFile> held = HeldProgramFile::hold(path);
        ASSERT_TRUE(held);
        EXPECT_EQ(held->reading().identity, *first);
        EXPECT_TRUE(std::filesystem::equivalent(fs_path(held->reading().final_path), fs_path(path)));
#ifdef _WIN32
        // Wine runs a split token whose lower half every file grants everything.
        EXPECT_TRUE(held->reading().user_may_change);
#else
        EXPECT_FALSE(held->reading().user_may_change);  // no lower rights kept apart
#endif
    }
    // Renamed away, and a file of the same size put in its place.
    std::filesystem::rename(fs_path(path), fs_path(folder.file("kept.exe")));
    write_bytes(path, "other");
    const std::optional<FileIdentity> second = read_file_identity(path);
    ASSERT_TRUE(second);
    EXPECT_NE(*second, *first);
    EXPECT_EQ(read_file_identity(folder.file("kept.exe")), first);
    EXPECT_FALSE(read_file_identity(folder.file("missing.exe")));
    EXPECT_FALSE(HeldProgramFile::hold(folder.file("missing.exe")));
}

#ifdef _WIN32
// Held, nobody replaces it, and Windows still starts it.
TEST(ProgramFile, HeldItCannotBeReplacedAndStillStarts) {
    ScratchFolder folder;
    const std::string program = folder.file("spinner.exe");
    std::filesystem::copy_file(fs_path(spinner_path()), fs_path(program));
    std::optional<HeldProgramFile> held = HeldProgramFile::hold(program);
    ASSERT_TRUE(held);
    std::error_code error;
    std::filesystem::rename(fs_path(program), fs_path(folder.file("moved.exe")), error);
    EXPECT_TRUE(error);
    EXPECT_FALSE(remove_file(program));
    const HANDLE writer = CreateFileW(to_wide(program).c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                      nullptr, OPEN_EXISTING, 0, nullptr);
    EXPECT_EQ(writer, INVALID_HANDLE_VALUE);
    if (writer != INVALID_HANDLE_VALUE) CloseHandle(writer);

    const Result<uint32_t> started = start_process(held->reading().final_path,
                                                   quote_command_line({program, "60"}), std::nullopt, false);
    ASSERT_TRUE(started) << started.error().message << " " << started.error().code;
    const ProcessId id = started_identity(*started);
    const CheckedProcess process = open_process_checked(id.pid, id.start_time, process_terminate);
    ASSERT_TRUE(process);
    EXPECT_FALSE(terminate_process(process.handle, 1));
    held->close();
}
#endif
