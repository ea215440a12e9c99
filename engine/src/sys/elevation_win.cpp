/*
 * Windows side of elevation: reads this process's token, finds the desktop shell's token, and
 * judges whose lower rights apply before checking security descriptors against that lower
 * identity. read_desktop_user gathers a DesktopUserReading and lets user_rights_source decide;
 * admin_kind and user_identity_token both start from it, so each check reads the tokens afresh.
 * user_may walks a path up to the nearest existing object before AccessCheck, while
 * user_may_on_handle checks an open handle. Both starters go through ShellExecuteEx with runas,
 * except that an elevated process starts the file directly.
 */
#include "sys/elevation.h"

#include "sys/com_win.h"
#include "sys/desktop_shell_win.h"
#include "sys/env.h"
#include "sys/process_facts.h"
#include "sys/user_token_win.h"
#include "sys/win.h"

#include <aclapi.h>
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

namespace {

// The process token, or null.
UniqueHandle own_token() {
    HANDLE raw = nullptr;
    if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &raw)) return UniqueHandle();
    return UniqueHandle(raw);
}

}  // namespace

std::optional<std::vector<std::byte>> token_user_sid(HANDLE token) {
    DWORD size = 0;
    // The first call only learns the size and is expected to fail; a size of 0 means the token
    // could not be read.
    GetTokenInformation(token, TokenUser, nullptr, 0, &size);
    std::vector<std::byte> buffer(size);
    if (size == 0 || !GetTokenInformation(token, TokenUser, buffer.data(), size, &size)) return std::nullopt;
    const PSID sid = reinterpret_cast<TOKEN_USER*>(buffer.data())->User.Sid;
    // The SID points into buffer, which is freed on return, so it is copied into storage of its
    // own.
    std::vector<std::byte> copy(GetLengthSid(sid));
    if (!CopySid(static_cast<DWORD>(copy.size()), copy.data(), sid)) return std::nullopt;
    return copy;
}

namespace {

std::optional<bool> token_is_elevated(HANDLE token) {
    TOKEN_ELEVATION elevation{};
    DWORD size = 0;
    if (!GetTokenInformation(token, TokenElevation, &elevation, sizeof elevation, &size)) return std::nullopt;
    return elevation.TokenIsElevated != 0;
}

}  // namespace

DesktopUser read_desktop_user() {
    DesktopUser user;
    DesktopUserReading reading;
    const UniqueHandle own = own_token();
    if (!own) {
        user.source = UserRightsSource::Unknown;
        return user;
    }
    // A token that cannot be read counts as elevated.
    reading.elevated = token_is_elevated(own.get()).value_or(true);
    TOKEN_ELEVATION_TYPE type{};
    DWORD size = 0;
    // When the type cannot be read, elevation_type keeps the reading's default.
    if (GetTokenInformation(own.get(), TokenElevationType, &type, sizeof type, &size))
        reading.elevation_type = static_cast<uint32_t>(type);
    // The shell is sought only when elevated; otherwise reading.shell keeps its default.
    if (reading.elevated) {
        const DesktopShell shell = find_desktop_shell();
        HANDLE raw = nullptr;
        if (!shell.process) {
            // shell.none tells no shell at all apart from one whose process could not be opened.
            reading.shell = shell.none ? ShellToken::None : ShellToken::Unreadable;
        } else if (!OpenProcessToken(shell.process.get(), TOKEN_QUERY | TOKEN_DUPLICATE, &raw)) {
            reading.shell = ShellToken::Unreadable;
        } else {
            // Kept in user so user_identity_token can duplicate it should the source turn out to
            // be Shell.
            user.shell_token = UniqueHandle(raw);
            const auto ours = token_user_sid(own.get());
            const auto theirs = token_user_sid(raw);
            const std::optional<bool> shell_elevated = token_is_elevated(raw);
            if (!ours || !theirs || !shell_elevated) {
                reading.shell = ShellToken::Unreadable;
            } else {
                reading.shell = ShellToken::Read;
                // Same account means the two SIDs' bytes are equal.
                reading.shell_same_account = *ours == *theirs;
                reading.shell_elevated = *shell_elevated;
            }
        }
    }
    user.elevated = reading.elevated;
    user.source = user_rights_source(reading);
    return user;
}

UniqueHandle user_identity_token() {
    const DesktopUser user = read_desktop_user();
    HANDLE raw = nullptr;
    if (user.source == UserRightsSource::Shell) {
        // An identification-level copy is enough for AccessCheck and cannot be used to act as the
        // user.
        if (!DuplicateToken(user.shell_token.get(), SecurityIdentification, &raw)) return UniqueHandle();
        return UniqueHandle(raw);
    }
    // Any source other than Shell or Linked gives no token, which user_may and user_may_on_handle
    // treat as cannot tell.
    if (user.source != UserRightsSource::Linked) return UniqueHandle();
    const UniqueHandle token = own_token();
    TOKEN_LINKED_TOKEN linked{};
    DWORD size = 0;
    if (!token || !GetTokenInformation(token.get(), TokenLinkedToken, &linked, sizeof linked, &size) ||
        !linked.LinkedToken)
        return UniqueHandle();
    // The linked token handed back is owned here and closed when lower goes.
    const UniqueHandle lower(linked.LinkedToken);
    if (!DuplicateToken(lower.get(), SecurityIdentification, &raw)) return UniqueHandle();
    return UniqueHandle(raw);
}

std::optional<DWORD> access_granted(PSECURITY_DESCRIPTOR descriptor, HANDLE identity, DWORD access,
                                    GENERIC_MAPPING mapping) {
    DWORD wanted = access;
    // AccessCheck does not take generic bits in the wanted mask, so they are mapped to specific
    // rights first.
    MapGenericMask(&wanted, &mapping);
    PRIVILEGE_SET privileges{};
    DWORD privileges_size = sizeof privileges;
    DWORD granted = 0;
    BOOL allowed = FALSE;
    if (!AccessCheck(descriptor, identity, wanted, &mapping, &privileges, &privileges_size, &granted, &allowed))
        return std::nullopt;
    // Zero both when denied and when nothing was granted; none only when the check itself failed.
    return allowed ? granted : 0;
}

namespace {

// The label part brings in the integrity label, so the mandatory policy is weighed along with the
// DACL.
constexpr SECURITY_INFORMATION security_parts =
    OWNER_SECURITY_INFORMATION | GROUP_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION | LABEL_SECURITY_INFORMATION;
const GENERIC_MAPPING file_mapping{FILE_GENERIC_READ, FILE_GENERIC_WRITE, FILE_GENERIC_EXECUTE, FILE_ALL_ACCESS};

// Whether the user's own lower rights get `access` to what `name` names (a path, or a key as
// "CURRENT_USER\..."), or to the nearest object above it that exists.
bool user_may(SE_OBJECT_TYPE type, std::wstring name, DWORD access, GENERIC_MAPPING mapping) {
    // Without a split token the process's own rights are the user's, so there is nothing apart to
    // check.
    if (admin_kind() != AdminKind::Split) return true;
    const UniqueHandle identity = user_identity_token();
    if (!identity) return false;
    while (!name.empty()) {
        PSECURITY_DESCRIPTOR descriptor = nullptr;
        const DWORD read =
            GetNamedSecurityInfoW(name.c_str(), type, security_parts, nullptr, nullptr, nullptr, nullptr, &descriptor);
        if (read == ERROR_SUCCESS) {
            const std::optional<DWORD> granted = access_granted(descriptor, identity.get(), access, mapping);
            LocalFree(descriptor);
            return granted.value_or(0) != 0;
        }
        // Only a missing object leads upward; any other read error counts as not allowed.
        if (read != ERROR_FILE_NOT_FOUND && read != ERROR_PATH_NOT_FOUND) return false;
        // Missing: whoever may make things in the nearest existing parent may make it.
        const size_t cut = name.find_last_of(L"\\/");
        if (cut == std::wstring::npos) return false;
        std::wstring parent = name.substr(0, cut);
        if (parent.size() == 2 && parent[1] == L':') parent.push_back(L'\\');  // a drive's root
        if (parent == name) return false;
        name = std::move(parent);
    }
    return false;
}

}  // namespace

AdminKind admin_kind() {
    const DesktopUser user = read_desktop_user();
    return admin_kind_of_source(user.elevated, user.source);
}

bool user_may_write_folder(const std::string& folder) {
    return user_may(SE_FILE_OBJECT, to_wide(folder), FILE_ADD_FILE | FILE_ADD_SUBDIRECTORY, file_mapping);
}

bool user_may_on_handle(void* handle, UserWrite what) {
    if (admin_kind() != AdminKind::Split) return true;
    const UniqueHandle identity = user_identity_token();
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    if (!identity || GetSecurityInfo(static_cast<HANDLE>(handle), SE_FILE_OBJECT, security_parts, nullptr, nullptr,
                                     nullptr, nullptr, &descriptor) != ERROR_SUCCESS)
        return false;
    const std::optional<DWORD> granted = access_granted(
        descriptor, identity.get(), what == UserWrite::AddFile ? FILE_ADD_FILE : FILE_WRITE_DATA, file_mapping);
    LocalFree(descriptor);
    return granted.value_or(0) != 0;
}

bool user_may_write_user_key(const std::string& key) {
    std::string_view rest = key;
    while (rest.starts_with('\\')) rest.remove_prefix(1);
    while (rest.ends_with('\\')) rest.remove_suffix(1);
    GENERIC_MAPPING mapping{KEY_READ, KEY_WRITE, KEY_EXECUTE, KEY_ALL_ACCESS};
    // CURRENT_USER is the prefix GetNamedSecurityInfo takes for the user's own hive.
    return user_may(SE_REGISTRY_KEY, L"CURRENT_USER\\" + to_wide(rest), KEY_SET_VALUE | KEY_CREATE_SUB_KEY, mapping);
}

// ShellExecuteEx may hand the start to a shell extension, which needs COM on the calling thread.

AdminRestartResult start_elevated(const std::string& program, const std::vector<std::string>& arguments) {
    const ComApartment com;
    const std::wstring file = to_wide(program);
    const std::wstring parameters = to_wide(quote_arguments(arguments));
    SHELLEXECUTEINFOW info{};
    info.cbSize = sizeof info;
    // SEE_MASK_NOASYNC makes ShellExecuteEx finish its work before returning, while the COM
    // apartment above is still alive.
    info.fMask = SEE_MASK_NOASYNC;
    info.lpVerb = L"runas";
    info.lpFile = file.c_str();
    info.lpParameters = parameters.c_str();
    info.nShow = SW_SHOWNORMAL;
    if (ShellExecuteExW(&info)) return AdminRestartResult::Started;
    // ERROR_CANCELLED is what the call reports when the user says no at the prompt.
    return GetLastError() == ERROR_CANCELLED ? AdminRestartResult::Declined : AdminRestartResult::Failed;
}

namespace {

// Elevated already: the file itself, started directly. The verb "runas" would be looked up in
// the classes of the registry, which merge the user's own (HKCU\Software\Classes).
ElevatedRun run_directly_and_wait(const std::wstring& file, const std::wstring& parameters,
                                  const std::wstring& folder) {
    // The path is quoted as the command line's first token so spaces in it do not split it; the
    // first argument to CreateProcessW names the file itself, with no search.
    std::wstring line = L"\"" + file + L"\"";
    if (!parameters.empty()) line += L" " + parameters;
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESHOWWINDOW;
    startup.wShowWindow = SW_SHOWNORMAL;
    PROCESS_INFORMATION info{};
    // No handles are inherited, and the new process takes this one's environment.
    if (!CreateProcessW(file.c_str(), line.data(), nullptr, nullptr, FALSE, 0, nullptr,
                        folder.empty() ? nullptr : folder.c_str(), &startup, &info))
        return ElevatedRun{ElevatedRun::Kind::Failed, GetLastError()};
    // Only the process handle is needed, to wait on and read the exit code.
    CloseHandle(info.hThread);
    const UniqueHandle process(info.hProcess);
    WaitForSingleObject(process.get(), INFINITE);
    DWORD exit_code = 0;
    if (!GetExitCodeProcess(process.get(), &exit_code)) exit_code = 0;
    return ElevatedRun{ElevatedRun::Kind::Ran, 0, exit_code};
}

}  // namespace

ElevatedRun run_elevated_and_wait(const std::string& file, const std::vector<std::string>& arguments,
                                  void* owner_window) {
    const std::wstring wide = to_wide(file);
    const std::wstring parameters = to_wide(quote_arguments(arguments));
    const std::wstring folder = to_wide(parent_folder(file));  // its working folder: its own
    // An elevated caller never reaches the COM apartment or ShellExecuteEx below.
    if (is_elevated()) return run_directly_and_wait(wide, parameters, folder);
    const ComApartment com;
    SHELLEXECUTEINFOW info{};
    info.cbSize = sizeof info;
    // SEE_MASK_NOCLOSEPROCESS asks for the process handle so it can be waited on.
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
    // Without a process handle there is nothing to wait on, and Ran is reported with exit code 0.
    if (info.hProcess) {
        const UniqueHandle process(info.hProcess);
        WaitForSingleObject(process.get(), INFINITE);
        if (!GetExitCodeProcess(process.get(), &exit_code)) exit_code = 0;
    }
    return ElevatedRun{ElevatedRun::Kind::Ran, 0, exit_code};
}
