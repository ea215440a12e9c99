#pragma once
// Display names and one-sentence details of programs and processes. Every function is pure:
// it reads one sample's name, description, company and command line, and the card library.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "cards/cards.h"
#include "processes/process_sample.h"
#include "sys/process_facts.h"  // split_command_line

// The role of a browser's (or browser-based app's) sub-process.
enum class SubProcessRole : uint8_t {
    Tab = 0,
    Page = 1,
    Extension = 2,
    Graphics = 3,
    Network = 4,
    Audio = 5,
    Storage = 6,
    CrashReporter = 7,
    Helper = 8,
    None = 255,
};

// The name and detail shown for a role (Tab: "Tab", "A page, or part of one."); empty for None.
ProcessLabel role_label(SubProcessRole role);

// The name less a final ".exe" (ASCII case-insensitive); ".exe" alone gives "".
std::string strip_exe(std::string_view file_name);

// The card's name, else the file description when it says more than the file name, else the
// file name less ".exe".
std::string program_display_name(const ProcessSample& sample, const CardLibrary& cards);

// The card's "what", else "Made by <company>.", else empty.
std::string program_description(const ProcessSample& sample, const CardLibrary& cards);

// What a browser sub-process does, from its "--type=" or "-contentproc" arguments; None for a
// process that is neither.
SubProcessRole browser_process_role(std::string_view file_name, std::string_view command_line);

// The process's own name and detail: a sub-process role, the script a host runs ("build.py",
// "Run by Python."), or the program's name and description.
ProcessLabel process_label(const ProcessSample& sample, const CardLibrary& cards);

// "-x", "--x", "/x" (a "/" word without "." or a second "/").
bool is_option(std::string_view argument);

// A plausible script path: at most 260 bytes, no shell characters, and a file name with an
// extension of 1 to 5 ASCII letters or digits after a dot that is not its first character.
bool is_script_file(std::string_view argument);

// Service names reduced to their base names (a per-user service's "_1a2b3c" suffix removed),
// sorted by their lower-case forms, without repeats.
std::vector<std::string> service_base_names(const std::vector<std::string>& service_names);

// A copy of a non-empty text with its first character mapped to lower case.
std::string lowercase_first(std::string_view text);
