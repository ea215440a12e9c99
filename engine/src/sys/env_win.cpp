#include "sys/env.h"

#include <cstdlib>
#include <cwchar>
#include <vector>

#include "base/path_spelling.h"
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

std::vector<std::string> env_var_names() {
    std::vector<std::string> names;
    wchar_t* block = GetEnvironmentStringsW();
    if (!block) return names;
    for (const wchar_t* entry = block; *entry; entry += std::wcslen(entry) + 1) {
        const std::wstring_view line(entry);
        const size_t equals = line.find(L'=', 1);
        if (line.front() == L'=' || equals == std::wstring_view::npos) continue;
        names.push_back(from_wide(line.substr(0, equals)));
    }
    FreeEnvironmentStringsW(block);
    return names;
}

void remove_env_var(const char* name) {
    // The C runtime keeps a copy of its own; an empty value removes the variable from that copy
    // and from the process's block.
    _wputenv_s(to_wide(name).c_str(), L"");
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

std::optional<uint32_t> own_user_id() { return std::nullopt; }

std::string join_path(std::string_view folder, std::string_view name) {
    std::string path(folder);
    if (!path.empty() && path.back() != '\\' && path.back() != '/') path += '\\';
    path += name;
    return path;
}

PathStyle own_path_style() { return PathStyle::Windows; }

OwnSystem own_system() { return OwnSystem::Windows; }

std::string_view path_separators() { return "\\/"; }

namespace {

// A path call that fills a buffer and gives the length it needs when the buffer is short.
template <typename Call>
std::optional<std::wstring> path_call(Call call) {
    std::wstring buffer(MAX_PATH, L'\0');
    for (int tries = 0; tries < 4; ++tries) {
        const DWORD got = call(buffer.data(), static_cast<DWORD>(buffer.size()));
        if (got == 0) return std::nullopt;
        if (got < buffer.size()) {
            buffer.resize(got);
            return buffer;
        }
        buffer.assign(got, L'\0');
    }
    return std::nullopt;
}

}  // namespace

std::string full_path(std::string_view path) {
    if (path.empty()) return {};
    const std::wstring wide = to_wide(path);
    // Lexical only: "." and "..", separators, the current folder and drive.
    std::wstring full = path_call([&](wchar_t* buffer, DWORD size) {
                            return GetFullPathNameW(wide.c_str(), size, buffer, nullptr);
                        }).value_or(wide);
    // Long names for short ones, read from each folder's listing (no link is followed); the call
    // fails on a missing name, so the longest start that exists is asked and the rest kept.
    std::wstring tail;
    for (std::wstring head = full; head.size() > 3;) {
        if (const std::optional<std::wstring> longer = path_call([&](wchar_t* buffer, DWORD size) {
                return GetLongPathNameW(head.c_str(), buffer, size);
            })) {
            full = *longer + tail;
            break;
        }
        const size_t cut = head.find_last_of(L"\\/");
        if (cut == std::wstring::npos || cut < 3) break;
        tail = head.substr(cut) + tail;
        head.resize(cut);
    }
    return lexical_path(from_wide(full), PathStyle::Windows);
}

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

// Windows has no session bus. Its desktop takes a window unless no display driver loaded (Wine
// started without a display), where the toolkit's window would come to nothing.
std::optional<std::string> display_missing_reason() {
    if (!env_var("QT_QPA_PLATFORM").value_or("").empty()) return std::nullopt;
    SetLastError(0);
    const HWND probe = CreateWindowExW(0, L"STATIC", L"", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr,
                                       GetModuleHandleW(nullptr), nullptr);
    if (probe) {
        DestroyWindow(probe);
        return std::nullopt;
    }
    const DWORD code = GetLastError();
    if (code == 0) return std::string("Windows could not make a window");
    return "Windows could not make a window, error " + std::to_string(code);
}

std::optional<XDisplayAddress> x_display_address(std::string_view) { return std::nullopt; }

void turn_off_missing_session_bus() {}
