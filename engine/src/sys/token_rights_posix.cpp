// The Linux stand-in: the real user stands for the account, an effective root for elevation.
#include "sys/token_rights.h"

#include <unistd.h>

#include <cerrno>

#include "sys/process_control.h"
#include "sys/procfs.h"

Result<TokenRights> user_own_rights() {
    const uid_t user = getuid();
    return TokenRights{std::to_string(user), user == 0, medium_integrity};
}

Result<TokenRights> process_token_rights(const ProcessId& id) {
    const CheckedProcess opened = open_process_checked(id.pid, id.start_time, process_query_limited_information);
    if (!opened) return Error{"Varnoke could not open the process.", opened.failure.code};
    const auto status = read_proc_file(static_cast<int>(opened.handle.native()), "status");
    // "Uid:" gives the real, effective, saved and file-system user ids.
    const auto user = status ? proc_field(*status, "Uid") : std::nullopt;
    if (!user) return Error{"Varnoke could not read whose the process is.", static_cast<uint32_t>(EIO)};
    return TokenRights{std::to_string(*user), process_is_elevated(opened.handle), medium_integrity};
}
