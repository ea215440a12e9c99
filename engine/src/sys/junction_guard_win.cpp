#include "sys/junction_guard.h"

#include "sys/win.h"

namespace {

using RtlGetVersionFn = LONG(NTAPI*)(OSVERSIONINFOW*);
// Windows 8 added it; resolved at run time like every call a Windows version may lack.
using SetProcessMitigationPolicyFn = BOOL(WINAPI*)(PROCESS_MITIGATION_POLICY, PVOID, SIZE_T);

// The build as Windows itself tells it: GetVersionEx answers what the manifest asks for.
uint32_t windows_build() {
    static const auto get = find_function<RtlGetVersionFn>(L"ntdll.dll", "RtlGetVersion");
    OSVERSIONINFOW version{};
    version.dwOSVersionInfoSize = sizeof version;
    if (!get || get(&version) != 0) return 0;
    return version.dwBuildNumber;
}

}  // namespace

JunctionGuardOutcome guard_against_user_junctions(bool elevated) {
    JunctionGuardOutcome outcome;
    outcome.windows_build = windows_build();
    if (!elevated) return outcome;  // the user's own rights go only where the user may go anyway
    static const auto set =
        find_function<SetProcessMitigationPolicyFn>(L"kernel32.dll", "SetProcessMitigationPolicy");
    if (!set) {
        outcome.state = JunctionGuard::Refused;
        outcome.error = ERROR_PROC_NOT_FOUND;
        return outcome;
    }
    PROCESS_MITIGATION_REDIRECTION_TRUST_POLICY policy{};
    policy.EnforceRedirectionTrust = 1;
    static_assert(sizeof policy == 4);
    if (set(ProcessRedirectionTrustPolicy, &policy, sizeof policy)) {
        outcome.state = JunctionGuard::On;
    } else {
        outcome.state = JunctionGuard::Refused;
        outcome.error = GetLastError();
    }
    return outcome;
}
