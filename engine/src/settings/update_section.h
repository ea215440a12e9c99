#pragma once
// The updates section of the Settings page, its prompt and the main window's badge, as plain
// values from the update state.

#include <cstdint>
#include <string>
#include <string_view>

#include "settings/updates.h"

struct UpdateSection {
    std::string update_badge;  // main window
    std::string update_note;   // main window
    int64_t updates_mode = 1;  // 0 Auto, 1 Tell, 2 Never
    std::string update_status;
    std::string update_look_note;  // what a look sends and to whom
    bool look_now_enabled = false;
    bool updates_available = false;
    bool update_prompt_shown = false;
    std::string update_prompt_title;
    std::string update_prompt_body;
    int64_t update_prompt_kind = 0;  // 0 offered, 1 staged, 2 downloading to restart
    std::string update_notes_heading;
    std::string release_notes;
    std::string release_notes_link;  // an https address, or empty
    bool update_idle = false;        // no download or installation under way
    bool operator==(const UpdateSection&) const = default;
};

UpdateSection update_section_model(const UpdateFields& fields, UpdatesMode mode);

// The status line of a state.
std::string update_status_text(const UpdateState& state, std::string_view installed_version, UpdatesMode mode);

// What a look sends, by the kind of feed.
std::string update_look_note(std::string_view feed);

// Release notes in light markup as plain lines: list items as bullets, headings and link
// targets, bold marks and code marks gone, runs of blank lines as one.
std::string release_notes_text(std::string_view notes);

// The notes page the release notes name: the target of their first link of the light markup
// ("[label](target)") when it is an https address with a host and no white space or control
// characters; otherwise the empty text.
std::string release_notes_link(std::string_view notes);
