#include "sys/locked_lookup.h"

#include <algorithm>
#include <vector>

#include "sys/win.h"

namespace {

constexpr DWORD error_more_data = 234;
constexpr ULONG file_process_ids_using_file_information = 47;

using RmStartSessionFn = DWORD(WINAPI*)(DWORD*, DWORD, WCHAR*);
using RmRegisterResourcesFn = DWORD(WINAPI*)(DWORD, UINT, LPCWSTR*, UINT, void*, UINT, LPCWSTR*);
using RmGetListFn = DWORD(WINAPI*)(DWORD, UINT*, UINT*, void*, DWORD*);
using RmEndSessionFn = DWORD(WINAPI*)(DWORD);

struct IoStatusBlock {
    void* status;
    ULONG_PTR information;
};
static_assert(sizeof(IoStatusBlock) == 16);
using NtQueryInformationFileFn = LONG(NTAPI*)(HANDLE, IoStatusBlock*, void*, ULONG, ULONG);

struct RestartManager {
    RmStartSessionFn start = find_function<RmStartSessionFn>(L"rstrtmgr.dll", "RmStartSession");
    RmRegisterResourcesFn register_files =
        find_function<RmRegisterResourcesFn>(L"rstrtmgr.dll", "RmRegisterResources");
    RmGetListFn get_list = find_function<RmGetListFn>(L"rstrtmgr.dll", "RmGetList");
    RmEndSessionFn end = find_function<RmEndSessionFn>(L"rstrtmgr.dll", "RmEndSession");
    explicit operator bool() const { return start && register_files && get_list && end; }
};

// The list of one open session; none when it fails or keeps asking for more room.
std::optional<std::vector<RmHolder>> session_list(const RestartManager& rm, DWORD session) {
    UINT needed = 0;
    UINT count = 0;
    DWORD reasons = 0;
    DWORD status = rm.get_list(session, &needed, &count, nullptr, &reasons);
    if (status == ERROR_SUCCESS) return std::vector<RmHolder>{};
    std::vector<RmProcessInfo> entries;
    for (int call = 2; call <= 4 && status == error_more_data; ++call) {
        entries.assign(std::min<UINT>(needed, 4096) + 4, RmProcessInfo{});
        count = static_cast<UINT>(entries.size());
        status = rm.get_list(session, &needed, &count, entries.data(), &reasons);
        if (status == ERROR_SUCCESS)
            return parse_rm_process_list(std::as_bytes(std::span(entries)), std::min<size_t>(count, entries.size()));
    }
    return std::nullopt;
}

}  // namespace

void cache_open_files(bool) {}

std::optional<bool> path_is_folder(const std::string& path) {
    UniqueHandle file(CreateFileW(to_wide(path).c_str(), FILE_READ_ATTRIBUTES,
                                  FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                  FILE_FLAG_BACKUP_SEMANTICS, nullptr));
    if (!file) return std::nullopt;
    FILE_ATTRIBUTE_TAG_INFO info{};
    if (!GetFileInformationByHandleEx(file.get(), FileAttributeTagInfo, &info, sizeof info)) return std::nullopt;
    const bool surrogate = (info.FileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) && (info.ReparseTag & 0x20000000);
    return (info.FileAttributes & FILE_ATTRIBUTE_DIRECTORY) && !surrogate;
}

void list_folder(const std::string& folder, const std::function<bool(const WalkEntry&)>& each) {
    std::wstring pattern = to_wide(folder);
    if (!pattern.empty() && pattern.back() != L'\\' && pattern.back() != L'/') pattern += L'\\';
    pattern += L'*';
    WIN32_FIND_DATAW data{};
    const HANDLE find = FindFirstFileW(pattern.c_str(), &data);
    if (find == INVALID_HANDLE_VALUE) return;
    do {
        WalkEntry entry;
        entry.name = from_wide(data.cFileName);
        entry.is_folder = data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY;
        entry.name_surrogate = (data.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) && (data.dwReserved0 & 0x20000000);
        if (!each(entry)) break;
        data = {};
    } while (FindNextFileW(find, &data));
    FindClose(find);
}

std::optional<std::vector<RmHolder>> restart_manager_holders(std::span<const std::string> paths) {
    static const RestartManager rm;
    if (!rm) return std::nullopt;
    DWORD session = 0;
    WCHAR key[33] = {};
    if (rm.start(&session, 0, key) != ERROR_SUCCESS) return std::nullopt;

    std::vector<std::wstring> wide;
    wide.reserve(paths.size());
    for (const std::string& p : paths) wide.push_back(to_wide(p));
    bool registered = true;
    for (size_t at = 0; at < wide.size() && registered; at += 256) {
        std::vector<LPCWSTR> names;
        for (size_t i = at; i < std::min(wide.size(), at + 256); ++i) names.push_back(wide[i].c_str());
        registered = rm.register_files(session, static_cast<UINT>(names.size()), names.data(), 0, nullptr, 0,
                                       nullptr) == ERROR_SUCCESS;
    }
    std::optional<std::vector<RmHolder>> holders;
    if (registered) holders = session_list(rm, session);
    rm.end(session);
    return holders;
}

std::optional<std::vector<uint32_t>> pids_using_file(const std::string& path) {
    static const auto query = find_function<NtQueryInformationFileFn>(L"ntdll.dll", "NtQueryInformationFile");
    if (!query) return std::nullopt;
    UniqueHandle file(CreateFileW(to_wide(path).c_str(), FILE_READ_ATTRIBUTES,
                                  FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                  FILE_FLAG_BACKUP_SEMANTICS, nullptr));
    if (!file) return std::nullopt;
    std::vector<uint64_t> buffer(8192 / 8, 0);
    IoStatusBlock io{};
    const LONG status = query(file.get(), &io, buffer.data(), 8192, file_process_ids_using_file_information);
    file.reset();
    if (status < 0) return std::nullopt;
    return parse_pids_using_file(std::as_bytes(std::span(buffer)));
}
