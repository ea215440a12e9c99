/*
 * Copies the running program into the temporary folder and holds the copy with an inheritable
 * delete-on-close handle. It then starts the copy hidden with that handle inherited, so the file
 * remains only while some handle to it is open.
 */
#include "sys/own_copy.h"

#include <fmt/format.h>

#include "sys/env.h"
#include "sys/process_facts.h"
#include "sys/win.h"

Result<uint32_t> start_own_copy(const std::vector<std::string>& args) {
    const std::wstring folder = to_wide(temp_folder());
    const std::wstring copy = to_wide(join_path(temp_folder(), fmt::format("varnoke-copy-{}.exe", GetCurrentProcessId())));
    // FALSE lets a leftover copy with the same process id be overwritten.
    if (!CopyFileW(to_wide(program_file_path()).c_str(), copy.c_str(), FALSE))
        return Error{"Could not copy the program to the temporary folder.", GetLastError()};
    // The copy inherits this handle; the file goes when the copy's last handle closes.
    SECURITY_ATTRIBUTES inherit{sizeof(inherit), nullptr, TRUE};
    // Delete-on-close needs DELETE access; the read and delete sharing still let CreateProcessW
    // open the image.
    UniqueHandle held(CreateFileW(copy.c_str(), GENERIC_READ | DELETE, FILE_SHARE_READ | FILE_SHARE_DELETE, &inherit,
                                  OPEN_EXISTING, FILE_FLAG_DELETE_ON_CLOSE, nullptr));
    if (!held) {
        const DWORD error = GetLastError();
        DeleteFileW(copy.c_str());
        return Error{"Could not hold the program's copy for removal.", error};
    }
    std::vector<std::string> command = args;
    command.insert(command.begin(), from_wide(copy));
    std::wstring line = to_wide(quote_command_line(command));
    STARTUPINFOW startup{};
    startup.cb = sizeof(startup);
    PROCESS_INFORMATION process{};
    // It works from the temporary folder, never from a folder it may remove.
    if (!CreateProcessW(copy.c_str(), line.data(), nullptr, nullptr, TRUE, CREATE_NO_WINDOW, nullptr, folder.c_str(),
                        &startup, &process))
        return Error{"Could not start the program's copy.", GetLastError()};
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    return static_cast<uint32_t>(process.dwProcessId);
}
