#include "sys/token_rights.h"

// windows.h (through win.h) comes before the headers that build on it.
#include "sys/win.h"

#include <sddl.h>

#include <array>

#include "sys/process_control.h"
#include "sys/user_token_win.h"

namespace {

Error token_error(const char* what) {
    const DWORD code = GetLastError();
    return Error{std::string("Windows would not show ") + what + ".", code};
}

Result<TokenRights> read_token_rights(HANDLE token) {
    TokenRights rights;
    alignas(8) std::array<BYTE, 1024> buffer{};
    DWORD got = 0;
    if (!GetTokenInformation(token, TokenUser, buffer.data(), buffer.size(), &got))
        return token_error("whose the process is");
    LPWSTR sid = nullptr;
    if (!ConvertSidToStringSidW(reinterpret_cast<TOKEN_USER*>(buffer.data())->User.Sid, &sid))
        return token_error("whose the process is");
    rights.user = from_wide(sid);
    LocalFree(sid);

    TOKEN_ELEVATION elevation{};
    if (!GetTokenInformation(token, TokenElevation, &elevation, sizeof elevation, &got))
        return token_error("whether the process is elevated");
    rights.elevated = elevation.TokenIsElevated != 0;

    buffer.fill(0);
    if (!GetTokenInformation(token, TokenIntegrityLevel, buffer.data(), buffer.size(), &got))
        return token_error("the process's integrity level");
    const PSID label = reinterpret_cast<TOKEN_MANDATORY_LABEL*>(buffer.data())->Label.Sid;
    const UCHAR count = label && IsValidSid(label) ? *GetSidSubAuthorityCount(label) : 0;
    if (count == 0) return Error{"Windows gave the process no integrity level.", 0};
    rights.integrity = *GetSidSubAuthority(label, count - 1);
    return rights;
}

}  // namespace

Result<TokenRights> user_own_rights() {
    HANDLE raw = nullptr;
    if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &raw)) return token_error("Varnoke's own rights");
    const UniqueHandle token(raw);
    const Result<TokenRights> own = read_token_rights(token.get());
    if (!own) return own;
    // The person at the desktop's rights, as the permission prompt's other checks take them.
    const DesktopUser user = read_desktop_user();
    switch (user.source) {
        case UserRightsSource::Ours: return own;
        case UserRightsSource::Shell: return read_token_rights(user.shell_token.get());
        case UserRightsSource::Unknown:
            return Error{"Windows would not show the rights of the user at the desktop.", ERROR_ACCESS_DENIED};
        case UserRightsSource::Linked: break;
    }
    TOKEN_ELEVATION_TYPE type{};
    DWORD got = 0;
    if (!GetTokenInformation(token.get(), TokenElevationType, &type, sizeof type, &got))
        return token_error("Varnoke's own rights");
    const auto kind = static_cast<ElevationType>(type);
    if (kind != ElevationType::Full) return unelevated_rights(*own, kind, own);
    TOKEN_LINKED_TOKEN linked{};
    if (!GetTokenInformation(token.get(), TokenLinkedToken, &linked, sizeof linked, &got))
        return token_error("the rights you have without elevation");
    const UniqueHandle limited(linked.LinkedToken);
    return unelevated_rights(*own, kind, read_token_rights(limited.get()));
}

Result<TokenRights> process_token_rights(const ProcessId& id) {
    const CheckedProcess opened = open_process_checked(id.pid, id.start_time, process_query_limited_information);
    if (!opened) return Error{"Windows would not let Varnoke open the process.", opened.failure.code};
    HANDLE raw = nullptr;
    if (!OpenProcessToken(reinterpret_cast<HANDLE>(opened.handle.native()), TOKEN_QUERY, &raw))
        return token_error("the process's rights");
    const UniqueHandle token(raw);
    return read_token_rights(token.get());
}
