#include "sys/env.h"

#include <vector>

#include "sys/win.h"

#include <shlobj.h>

std::optional<std::string> env_var(const char* name) {
    const std::wstring wname = to_wide(name);
    SetLastError(ERROR_SUCCESS);
    DWORD size = GetEnvironmentVariableW(wname.c_str(), nullptr, 0);
    if (size == 0) {
        if (GetLastError() == ERROR_ENVVAR_NOT_FOUND) return std::nullopt;
        return std::string();
    }
    std::vector<wchar_t> buffer(size);
    DWORD got = GetEnvironmentVariableW(wname.c_str(), buffer.data(), size);
    if (got == 0 || got >= size) return std::nullopt;
    return from_wide(std::wstring_view(buffer.data(), got));
}

std::string temp_folder() {
    using GetTempPath2Fn = DWORD(WINAPI*)(DWORD, LPWSTR);
    static const auto get_temp_path2 = find_function<GetTempPath2Fn>(L"kernel32.dll", "GetTempPath2W");
    wchar_t buffer[MAX_PATH + 1] = {};
    DWORD got = get_temp_path2 ? get_temp_path2(MAX_PATH + 1, buffer) : 0;
    if (got == 0 || got > MAX_PATH) got = GetTempPathW(MAX_PATH + 1, buffer);
    if (got == 0 || got > MAX_PATH) return "C:\\Windows\\Temp";
    std::string folder = from_wide(std::wstring_view(buffer, got));
    while (folder.size() > 3 && folder.back() == '\\') folder.pop_back();
    return folder;
}

std::string join_path(std::string_view folder, std::string_view name) {
    std::string path(folder);
    if (!path.empty() && path.back() != '\\' && path.back() != '/') path += '\\';
    path += name;
    return path;
}

std::string_view path_separators() { return "\\/"; }

std::string program_file_path() {
    // Long paths: grow the buffer until the whole path fits.
    std::vector<wchar_t> buffer(MAX_PATH);
    while (buffer.size() <= 32768) {
        const DWORD got = GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
        if (got == 0) return {};
        if (got < buffer.size()) return from_wide(std::wstring_view(buffer.data(), got));
        buffer.resize(buffer.size() * 2);
    }
    return {};
}

std::optional<std::string> machine_programs_folder() {
    PWSTR path = nullptr;
    const HRESULT hr = SHGetKnownFolderPath(FOLDERID_ProgramFiles, 0, nullptr, &path);
    std::optional<std::string> folder;
    if (SUCCEEDED(hr) && path && *path) folder = from_wide(path);
    CoTaskMemFree(path);
    return folder;
}
