/*
 * Linux side of elevation: an effective uid of 0 stands for elevated, there are no split rights so
 * every user-rights check passes, and nothing can be started through a prompt.
 */
#include "sys/elevation.h"

#include <unistd.h>

bool is_elevated() { return geteuid() == 0; }

// Ours as the source makes root Whole, never Split.
AdminKind admin_kind() { return admin_kind_of_source(is_elevated(), UserRightsSource::Ours); }

bool user_may_write_folder(const std::string&) { return true; }

bool user_may_write_user_key(const std::string&) { return true; }

AdminRestartResult start_elevated(const std::string&, const std::vector<std::string>&) {
    return AdminRestartResult::Failed;
}

ElevatedRun run_elevated_and_wait(const std::string&, const std::vector<std::string>&, void*) {
    return ElevatedRun{ElevatedRun::Kind::Failed, 50};  // ERROR_NOT_SUPPORTED
}
