#include "sys/elevation.h"

#include "sys/com_win.h"
#include "sys/env.h"
#include "sys/files.h"
#include "sys/process_facts.h"
#include "sys/win.h"

#include <shellapi.h>

bool is_elevated() {
    HANDLE raw = nullptr;
    if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &raw)) return false;
    const UniqueHandle token(raw);
    TOKEN_ELEVATION elevation{};
    DWORD size = 0;
    if (!GetTokenInformation(token.get(), TokenElevation, &elevation, sizeof elevation, &size)) return false;
    return elevation.TokenIsElevated != 0;
}

// ShellExecuteEx may hand the start to a shell extension, which needs COM on the calling thread.

AdminRestartResult start_elevated(const std::string& program, const std::vector<std::string>& arguments) {
    const ComApartment com;
    const std::wstring file = to_wide(program);
    const std::wstring parameters = to_wide(quote_arguments(arguments));
    SHELLEXECUTEINFOW info{};
    info.cbSize = sizeof info;
    info.fMask = SEE_MASK_NOASYNC;
    info.lpVerb = L"runas";
    info.lpFile = file.c_str();
    info.lpParameters = parameters.c_str();
    info.nShow = SW_SHOWNORMAL;
    if (ShellExecuteExW(&info)) return AdminRestartResult::Started;
    return GetLastError() == ERROR_CANCELLED ? AdminRestartResult::Declined : AdminRestartResult::Failed;
}

ElevatedRun run_elevated_and_wait(const std::string& file, const std::vector<std::string>& arguments,
                                  void* owner_window) {
    const ComApartment com;
    const std::wstring wide = to_wide(file);
    const std::wstring parameters = to_wide(quote_arguments(arguments));
    const std::wstring folder = to_wide(parent_folder(file));  // its working folder: its own
    SHELLEXECUTEINFOW info{};
    info.cbSize = sizeof info;
    info.fMask = SEE_MASK_NOCLOSEPROCESS;
    info.hwnd = static_cast<HWND>(owner_window);
    info.lpVerb = L"runas";
    info.lpFile = wide.c_str();
    info.lpParameters = parameters.empty() ? nullptr : parameters.c_str();
    info.lpDirectory = folder.empty() ? nullptr : folder.c_str();
    info.nShow = SW_SHOWNORMAL;
    if (!ShellExecuteExW(&info)) {
        const DWORD code = GetLastError();
        if (code == ERROR_CANCELLED) return ElevatedRun{ElevatedRun::Kind::Declined, code};
        return ElevatedRun{ElevatedRun::Kind::Failed, code};
    }
    DWORD exit_code = 0;
    if (info.hProcess) {
        const UniqueHandle process(info.hProcess);
        WaitForSingleObject(process.get(), INFINITE);
        if (!GetExitCodeProcess(process.get(), &exit_code)) exit_code = 0;
    }
    return ElevatedRun{ElevatedRun::Kind::Ran, 0, exit_code};
}
