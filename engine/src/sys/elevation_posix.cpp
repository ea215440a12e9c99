#include "sys/elevation.h"

#include <unistd.h>

bool is_elevated() { return geteuid() == 0; }

AdminRestartResult start_elevated(const std::string&, const std::vector<std::string>&) {
    return AdminRestartResult::Failed;
}

ElevatedRun run_elevated_and_wait(const std::string&, const std::vector<std::string>&, void*) {
    return ElevatedRun{ElevatedRun::Kind::Failed, 50};  // ERROR_NOT_SUPPORTED
}
