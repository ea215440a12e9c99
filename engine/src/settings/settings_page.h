#pragma once
// The Settings page as plain values, under the names of the page's UI global.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "settings/settings.h"
#include "settings/switches.h"

// What the page shows that is read from elsewhere: Windows' switches as they stand, and the
// app's state.
struct SettingsPageInputs {
    bool nerd_out = false;
    bool start_with_windows = false;  // the Run value is present
    bool explorer_menu_on = false;    // explorer_verb_present
    bool task_manager_replaced = false;  // taskmgr_debugger_is_ours
    bool elevated = false;
    bool machine = true;                // ShellRoots::machine
    uint64_t history_folder_bytes = 0;  // as the sampler last measured it
    std::string data_folder;            // empty when unknown
    bool notification_area = true;      // the program has a notification-area icon to stay in
    // The system has the sign-in Run key, File Explorer and Task Manager these switches change
    // (not Linux, where they say that it has none).
    bool windows_shell = true;
};

struct SettingsPage {
    std::string settings_note;  // why the settings file could not be read or saved; empty when all is kept
    bool start_with_windows = false;
    bool start_with_windows_switchable = true;
    std::string start_with_windows_note;
    std::string data_text;
    std::string explorer_menu_note;
    bool explorer_menu_on = false;
    bool explorer_menu_switchable = true;
    std::string history_size_text;
    int64_t keep_history_choice = 2;
    bool keep_running = false;  // what closing does: off when it ends the program whatever was chosen
    bool keep_running_switchable = false;
    std::string keep_running_note;
    std::string keep_running_history_note;  // the History page's: only why the switch cannot be on
    bool nerd_out = false;
    bool nerd_at_start = false;
    std::string promo_text;
    bool task_manager_replaced = false;
    bool task_manager_switchable = false;
    std::string task_manager_note;
    bool operator==(const SettingsPage&) const = default;
};

// The note of the start-with-Windows switch where the system has no sign-in Run key.
constexpr const char* start_at_sign_in_absent_text = "Varnoke cannot start by itself at sign-in on this system.";

SettingsPage settings_page_model(const Settings& settings, const SettingsPageInputs& inputs);

// Why the settings file could not be read or the latest change saved, in sentences that name
// the file; empty when the file was read and every change is in it.
std::string settings_note(const Settings& settings);

// The history view's span choices: "1 hour", "24 hours", "7 days", and a fourth for more than
// 7 days kept.
std::vector<std::string> history_span_choices(uint64_t keep_days);

// The keep period of a choice of "Keep history for": 0 7 days, 1 14 days, anything else 30.
uint64_t keep_days_for_choice(int64_t choice);
