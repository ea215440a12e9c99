/*
 * Copies the running program into the temporary folder under a name built from the process id,
 * starts the copy hidden there, then unlinks the copied file.
 */
#include "sys/own_copy.h"

#include <fmt/format.h>
#include <unistd.h>

#include <filesystem>

#include "sys/env.h"
#include "sys/files.h"
#include "sys/process_control.h"
#include "sys/process_facts.h"

Result<uint32_t> start_own_copy(const std::vector<std::string>& args) {
    const std::string copy = join_path(temp_folder(), fmt::format("varnoke-copy-{}", getpid()));
    std::error_code error;
    std::filesystem::copy_file(program_file_path(), copy, std::filesystem::copy_options::overwrite_existing, error);
    if (error) return Error{"Could not copy the program to the temporary folder.", static_cast<uint32_t>(error.value())};
    std::vector<std::string> command = args;
    // The copy's own path comes first, as its program name.
    command.insert(command.begin(), copy);
    Result<uint32_t> started = start_hidden_process(copy, quote_command_line(command), temp_folder());
    // A running program's file can go on Linux.
    (void)remove_file(copy);
    return started;
}
