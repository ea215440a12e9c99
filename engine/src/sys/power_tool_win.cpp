#include "sys/power_tool.h"

#include <algorithm>
#include <cstdint>

#include "sys/system.h"
#include "sys/win.h"

namespace {

constexpr size_t largest_output = 1024 * 1024;

Error not_run(DWORD code) { return Error{"Windows' power settings tool did not run.", code}; }

}  // namespace

Result<std::string> run_power_requests_tool() {
    const std::wstring tool = to_wide(system_folder()) + L"\\powercfg.exe";
    std::wstring command = L"\"" + tool + L"\" /requests";

    SECURITY_ATTRIBUTES inherit{};
    inherit.nLength = sizeof(inherit);
    inherit.bInheritHandle = TRUE;
    HANDLE read_end = nullptr, write_end = nullptr;
    if (!CreatePipe(&read_end, &write_end, &inherit, 0)) return not_run(GetLastError());
    SetHandleInformation(read_end, HANDLE_FLAG_INHERIT, 0);

    STARTUPINFOW startup{};
    startup.cb = sizeof(startup);
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdOutput = write_end;
    startup.hStdError = write_end;
    PROCESS_INFORMATION process{};
    const BOOL started = CreateProcessW(tool.c_str(), command.data(), nullptr, nullptr, TRUE, CREATE_NO_WINDOW,
                                        nullptr, nullptr, &startup, &process);
    const DWORD start_error = started ? 0 : GetLastError();
    CloseHandle(write_end);
    if (!started) {
        CloseHandle(read_end);
        return not_run(start_error);
    }
    CloseHandle(process.hThread);

    std::string output;
    char buffer[4096];
    DWORD got = 0;
    while (ReadFile(read_end, buffer, sizeof(buffer), &got, nullptr) && got > 0) {
        if (output.size() < largest_output) output.append(buffer, got);
    }
    CloseHandle(read_end);
    WaitForSingleObject(process.hProcess, 5000);
    CloseHandle(process.hProcess);
    // The tool's own new console (it has no window) uses the system's OEM code page.
    return console_output_text(output, GetOEMCP());
}

std::string console_output_text(std::string_view bytes, uint32_t code_page) {
    if (bytes.empty()) return {};
    const int size = static_cast<int>(std::min<size_t>(bytes.size(), INT32_MAX));
    const int units = MultiByteToWideChar(code_page, 0, bytes.data(), size, nullptr, 0);
    if (units <= 0) return {};
    std::wstring wide(static_cast<size_t>(units), L'\0');
    MultiByteToWideChar(code_page, 0, bytes.data(), size, wide.data(), units);
    return from_wide(wide);
}
