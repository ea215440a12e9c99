#include "sys/elevation.h"

#include "sys/env.h"

AdminRestartResult restart_as_admin(const std::vector<std::string>& arguments) {
    const std::string program = program_file_path();
    if (program.empty()) return AdminRestartResult::Failed;
    std::vector<std::string> with_mark = arguments;
    with_mark.push_back("--asked-admin");
    return start_elevated(program, with_mark);
}
