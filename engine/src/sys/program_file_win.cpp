#include "sys/program_file.h"

// windows.h (through win.h) comes before the headers that build on it.
#include "sys/win.h"

#include <aclapi.h>
#include <psapi.h>

#include <cstring>

#include "sys/elevation.h"
#include "sys/env.h"
#include "sys/handles.h"
#include "sys/user_token_win.h"

namespace {

HANDLE as_handle(intptr_t h) { return reinterpret_cast<HANDLE>(h); }

uint64_t joined(DWORD high, DWORD low) { return (uint64_t{high} << 32) | low; }

std::optional<FileIdentity> identity_of(HANDLE file) {
    BY_HANDLE_FILE_INFORMATION info{};
    if (!GetFileInformationByHandle(file, &info)) return std::nullopt;
    FileIdentity identity{info.dwVolumeSerialNumber, 0, joined(info.nFileIndexHigh, info.nFileIndexLow),
                          joined(info.nFileSizeHigh, info.nFileSizeLow),
                          joined(info.ftLastWriteTime.dwHighDateTime, info.ftLastWriteTime.dwLowDateTime)};
    // ReFS ids are 128 bits, of which the index above holds only part.
    FILE_ID_INFO id{};
    if (GetFileInformationByHandleEx(file, FileIdInfo, &id, sizeof id)) {
        static_assert(sizeof id.FileId.Identifier == 16);
        identity.volume = id.VolumeSerialNumber;
        uint64_t halves[2] = {};
        std::memcpy(halves, id.FileId.Identifier, sizeof halves);
        identity.id_low = halves[0];
        identity.id_high = halves[1];
    }
    return identity;
}

// What the user's own lower rights get to the open object; none when Windows cannot tell.
std::optional<UserAccess> user_access_to(HANDLE object, const UniqueHandle& identity) {
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    PSID owner = nullptr;
    constexpr SECURITY_INFORMATION parts =
        OWNER_SECURITY_INFORMATION | GROUP_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION | LABEL_SECURITY_INFORMATION;
    if (GetSecurityInfo(object, SE_FILE_OBJECT, parts, &owner, nullptr, nullptr, nullptr, &descriptor) !=
        ERROR_SUCCESS)
        return std::nullopt;
    const GENERIC_MAPPING mapping{FILE_GENERIC_READ, FILE_GENERIC_WRITE, FILE_GENERIC_EXECUTE, FILE_ALL_ACCESS};
    const std::optional<DWORD> granted = access_granted(descriptor, identity.get(), MAXIMUM_ALLOWED, mapping);
    // The owner is the user, or a group the user's token holds enabled (not one held to deny).
    BOOL owned = FALSE;
    const bool owner_read = owner && CheckTokenMembership(identity.get(), owner, &owned);
    LocalFree(descriptor);
    if (!granted || !owner_read) return std::nullopt;
    return UserAccess{static_cast<uint32_t>(*granted), owned != FALSE};
}

// Whether the user's own lower rights may change the held file or its folder.
bool user_may_change(HANDLE file, const std::string& final_path) {
    if (admin_kind() != AdminKind::Split) return false;
    const UniqueHandle identity = user_identity_token();
    if (!identity) return true;
    // The folder cannot be renamed or swapped while a file in it is held open. A drive's root
    // keeps its backslash: without it the name is the volume's.
    std::string folder_path = parent_folder(final_path);
    if (folder_path.ends_with(':')) folder_path += '\\';
    const UniqueHandle folder(CreateFileW(to_wide(folder_path).c_str(), READ_CONTROL,
                                          FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                          FILE_FLAG_BACKUP_SEMANTICS, nullptr));
    if (!folder) return true;
    return user_may_change_program(user_access_to(file, identity), user_access_to(folder.get(), identity));
}

// The address the process's program is mapped at, from its PEB (ImageBaseAddress); none when
// it cannot be read. A 32-bit process's 64-bit PEB holds it too.
std::optional<uint64_t> image_base(HANDLE process) {
    using NtQueryInformationProcessFn = LONG(NTAPI*)(HANDLE, ULONG, PVOID, ULONG, PULONG);
    static const auto query = find_function<NtQueryInformationProcessFn>(L"ntdll.dll", "NtQueryInformationProcess");
    struct BasicInformation {
        LONG exit_status;
        void* peb;
        ULONG_PTR affinity;
        LONG base_priority;
        ULONG_PTR pid;
        ULONG_PTR parent_pid;
    } basic{};
    ULONG written = 0;
    if (!query || query(process, 0, &basic, sizeof basic, &written) < 0 || !basic.peb) return std::nullopt;
    constexpr size_t image_base_at = 0x10;
    uint64_t base = 0;
    SIZE_T read = 0;
    if (!ReadProcessMemory(process, static_cast<const std::byte*>(basic.peb) + image_base_at, &base, sizeof base,
                           &read) ||
        read != sizeof base || base == 0)
        return std::nullopt;
    return base;
}

}  // namespace

std::optional<FileIdentity> running_image_identity(const ProcessHandle& process) {
    const HANDLE h = reinterpret_cast<HANDLE>(process.native());
    const std::optional<uint64_t> base = image_base(h);
    if (!base) return std::nullopt;
    // The name the mapped file has now, in the kernel's form ("\Device\HarddiskVolume3\...").
    std::wstring name(32768, L'\0');
    const DWORD length = K32GetMappedFileNameW(h, reinterpret_cast<void*>(static_cast<uintptr_t>(*base)), name.data(),
                                               static_cast<DWORD>(name.size()));
    if (length == 0 || length >= name.size()) return std::nullopt;
    name.resize(length);
    const std::wstring path = name.starts_with(L"\\??\\") ? L"\\\\?\\" + name.substr(4) : L"\\\\?\\GLOBALROOT" + name;
    const UniqueHandle file(CreateFileW(path.c_str(), FILE_READ_ATTRIBUTES,
                                        FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                        FILE_FLAG_BACKUP_SEMANTICS, nullptr));
    if (!file) return std::nullopt;
    return identity_of(file.get());
}

std::optional<FileIdentity> read_file_identity(const std::string& path) {
    const UniqueHandle file(CreateFileW(to_wide(path).c_str(), FILE_READ_ATTRIBUTES,
                                        FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                        FILE_FLAG_BACKUP_SEMANTICS, nullptr));  // a folder opens too
    if (!file) return std::nullopt;
    return identity_of(file.get());
}

std::optional<std::string> real_path(const std::string& path) {
    const UniqueHandle opened(CreateFileW(to_wide(path).c_str(), FILE_READ_ATTRIBUTES,
                                          FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                          OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
    if (!opened) return std::nullopt;
    const std::optional<std::string> final_path = final_path_of(opened.get());
    if (!final_path) return std::nullopt;
    return final_path_text(*final_path);
}

void HeldProgramFile::close() {
    if (handle_ != -1) CloseHandle(as_handle(handle_));
    handle_ = -1;
}

std::optional<HeldProgramFile> HeldProgramFile::hold(const std::string& path) {
    // Read sharing only: Windows opens the file to run it for reading and executing, which this
    // allows, while nobody may write, rename or delete it.
    UniqueHandle file(CreateFileW(to_wide(path).c_str(), GENERIC_READ | READ_CONTROL, FILE_SHARE_READ, nullptr,
                                  OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file) return std::nullopt;
    const std::optional<FileIdentity> identity = identity_of(file.get());
    std::optional<std::string> final_path = final_path_of(file.get());
    if (!identity || !final_path) return std::nullopt;
    HeldProgramFile held;
    held.reading_ = {*identity, final_path_text(*final_path), user_may_change(file.get(), *final_path)};
    held.handle_ = reinterpret_cast<intptr_t>(file.release());
    return held;
}
