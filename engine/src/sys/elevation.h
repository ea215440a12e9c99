#pragma once
// Whether this program runs with administrator rights, and starting programs through Windows'
// permission prompt.

#include <cstdint>
#include <string>
#include <vector>

// The process token's elevation; false when the token cannot be read. Linux: effective uid 0.
bool is_elevated();

enum class AdminRestartResult : uint8_t { Started = 0, Declined = 1, Failed = 2 };

// Starts program with administrator rights through the permission prompt, with the arguments
// quoted so that Windows' parser reads them back; returns once it started or was refused,
// without waiting for it. Declined when the user said no. Linux: Failed.
AdminRestartResult start_elevated(const std::string& program, const std::vector<std::string>& arguments);

// This program's own file started that way with the arguments and "--asked-admin".
AdminRestartResult restart_as_admin(const std::vector<std::string>& arguments);

// A program run through the permission prompt and waited for.
struct ElevatedRun {
    enum class Kind : uint8_t { Ran, Declined, Failed };
    Kind kind = Kind::Failed;
    uint32_t error = 0;      // Failed: Windows' error code
    uint32_t exit_code = 0;  // Ran: the program's exit code (0 when Windows would not tell it)
};

// Runs the file with administrator rights and the arguments (quoted as start_elevated does) in
// its own folder (owner_window owns the prompt; may be null) and waits, without a time limit,
// until it ended. An elevated program is not asked again. Linux: Failed with ERROR_NOT_SUPPORTED.
ElevatedRun run_elevated_and_wait(const std::string& file, const std::vector<std::string>& arguments,
                                  void* owner_window);
