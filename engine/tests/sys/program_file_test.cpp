// Program files told apart from what is put at their path later, held while started, and what
// the user's own rights may change of them.
#include "sys/program_file.h"

#include <gtest/gtest.h>

#include <filesystem>

#ifndef _WIN32
#include <unistd.h>
#endif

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
        std::optional<UserAccess> file;
        std::optional<UserAccess> folder;
        bool may_change;
    };
    const auto granted = [](uint32_t rights) { return std::optional<UserAccess>(UserAccess{rights, false}); };
    const auto owned = [](uint32_t rights) { return std::optional<UserAccess>(UserAccess{rights, true}); };
    const Case cases[] = {
        {"read and run only", granted(read | execute), granted(list), false},
        {"the file writable", granted(read | right_write_data), granted(list), true},
        {"the file appendable", granted(read | right_append_data), granted(list), true},
        {"the file's security", granted(read | right_write_dac), granted(list), true},
        {"the file's owner", granted(read | right_write_owner), granted(list), true},
        {"a file added to the folder", granted(read), granted(list | right_write_data), true},
        {"a folder added to the folder", granted(read), granted(list | right_append_data), true},
        {"a file deleted from the folder", granted(read), granted(list | right_delete_child), true},
        {"the folder's security", granted(read), granted(list | right_write_dac), true},
        // An owner may give itself any right, whatever the list says now.
        {"a read-only file the user owns", owned(read), granted(list), true},
        {"a read-only folder the user owns", granted(read), owned(list), true},
        {"no answer for the file", std::nullopt, granted(list), true},
        {"no answer for the folder", granted(read), std::nullopt, true},
        {"nothing at all", granted(0), granted(0), false},
    };
    for (const Case& c : cases) EXPECT_EQ(user_may_change_program(c.file, c.folder), c.may_change) << c.name;
}

// The program file noted at an end is the file at its path only where that is the one running.
TEST(ProgramFile, TheEndedFileIsTheOneThatRuns) {
    const FileIdentity runs{7, 0, 99, 1000, 5};
    const FileIdentity written_since{7, 0, 99, 1200, 6};
    const FileIdentity other{7, 0, 100, 1000, 5};
    EXPECT_EQ(ended_program_file(runs, runs), runs);
    EXPECT_EQ(ended_program_file(runs, written_since), written_since);  // the same file, as read at its path
    EXPECT_EQ(ended_program_file(runs, other), std::nullopt);           // renamed away, another put there
    EXPECT_EQ(ended_program_file(std::nullopt, runs), std::nullopt);    // the running one could not be read
    EXPECT_EQ(ended_program_file(runs, std::nullopt), std::nullopt);
}

// A running program's file renamed and another put at its path: the running one is told apart.
TEST(ProgramFile, TheRunningImageIsReadWhateverItsNameNow) {
#ifdef _WIN32
    constexpr const char* suffix = ".exe";
#else
    constexpr const char* suffix = "";
#endif
    ScratchFolder folder;
    const std::string program = folder.file(std::string("tool") + suffix);
    const std::string away = folder.file(std::string("away") + suffix);
    std::filesystem::copy_file(fs_path(spinner_path()), fs_path(program));
    const std::optional<FileIdentity> first = read_file_identity(program);
    ASSERT_TRUE(first);
    RunningChild child(program, {program, "60"});
    ASSERT_NE(child.pid(), 0u);
    const ProcessId id = process_identity(child.pid());
    const CheckedProcess process = open_process_checked(id.pid, id.start_time, process_query_information | process_vm_read);
    ASSERT_TRUE(process);
    const std::optional<FileIdentity> before = running_image_identity(process.handle);
    ASSERT_TRUE(before);
    EXPECT_TRUE(same_identity(*before, *first));

#ifdef _WIN32
    // Wine keeps the name a file was mapped under; Windows names the file as it is called now.
    if (GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "wine_get_version")) return;
#endif
    std::filesystem::rename(fs_path(program), fs_path(away));
    std::filesystem::copy_file(fs_path(away), fs_path(program));
    const std::optional<FileIdentity> replacement = read_file_identity(program);
    ASSERT_TRUE(replacement);
    const std::optional<FileIdentity> running = running_image_identity(process.handle);
    ASSERT_TRUE(running);
    EXPECT_TRUE(same_identity(*running, *first));
    EXPECT_FALSE(same_identity(*running, *replacement));
    EXPECT_EQ(ended_program_file(running, replacement), std::nullopt);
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
        EXPECT_FALSE(held->reading().user_may_change);  // the user's own, on a way no other user may change
#endif
    }
#ifndef _WIN32
    // Another user may change it where its folder is open to all, or is another user's.
    std::filesystem::permissions(fs_path(folder.path()), std::filesystem::perms::all);
    EXPECT_TRUE(HeldProgramFile::hold(path)->reading().user_may_change);
    std::filesystem::permissions(fs_path(folder.path()), std::filesystem::perms::owner_all);
    EXPECT_FALSE(HeldProgramFile::hold(path)->reading().user_may_change);
    if (geteuid() == 0) {
        ASSERT_EQ(chown(folder.path().c_str(), 65534, 65534), 0);
        EXPECT_TRUE(HeldProgramFile::hold(path)->reading().user_may_change);
        ASSERT_EQ(chown(folder.path().c_str(), 0, 0), 0);
    }
#endif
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
