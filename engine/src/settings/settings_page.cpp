#include "settings/settings_page.h"

#include <fmt/format.h>

#include <algorithm>

#include "base/sizes.h"
#include "settings/about_page.h"

std::string settings_note(const Settings& settings) {
    if (settings.unread)
        return fmt::format("{} Until it can be read, Varnoke uses its usual settings, which may not be yours, and "
                           "does not look for new versions by itself unless you choose that below. What you change "
                           "here lasts only until Varnoke closes.",
                           settings.read_error);
    if (settings.unsaved)
        return fmt::format("{} Varnoke keeps trying; until it succeeds, your latest change lasts only until Varnoke "
                           "closes.",
                           settings.save_error);
    return {};
}

SettingsPage settings_page_model(const Settings& settings, const SettingsPageInputs& in) {
    SettingsPage page;
    page.settings_note = settings_note(settings);
    page.nerd_out = in.nerd_out;
    page.nerd_at_start = settings.nerd_at_start;
    page.start_with_windows = in.start_with_windows;
    // Started at sign-in, the window hides into the notification area, or is minimised without one.
    if (in.start_with_windows)
        page.start_with_windows_note = in.notification_area
                                           ? "Starts in the notification area at sign-in, without administrator rights."
                                           : "Starts minimised at sign-in, without administrator rights.";
    // Without a notification area a close ends the program: the switch says so and stays off,
    // while the stored choice is kept for a desktop that has one.
    page.keep_running = in.notification_area && settings.keep_running;
    page.keep_running_switchable = in.notification_area;
    page.keep_running_note = in.notification_area ? "Closing leaves Varnoke in the notification area."
                                                  : "Closing ends Varnoke: there is no notification area to keep it in.";
    if (!in.notification_area) page.keep_running_history_note = page.keep_running_note;
    page.keep_history_choice = settings.keep_days == 7 ? 0 : settings.keep_days == 14 ? 1 : 2;
    page.history_size_text = fmt::format("{} kept now; about {} for {} days, {} MB at most.",
                                         format_bytes(in.history_folder_bytes),
                                         format_bytes(settings.keep_days * 71'680), settings.keep_days, 32);
    page.explorer_menu_on = in.explorer_menu_on;
    if (in.explorer_menu_on) page.explorer_menu_note = "On Windows 11 it is under \"Show more options\".";
    page.task_manager_replaced = in.task_manager_replaced;
    page.task_manager_switchable = !in.machine || in.elevated;
    const std::string base = in.task_manager_replaced
                                 ? "On: Ctrl+Shift+Esc and Task Manager's shortcuts open Varnoke. Turn it off to get "
                                   "Task Manager back."
                                 : "Off: Ctrl+Shift+Esc opens Task Manager.";
    page.task_manager_note =
        in.machine && !in.elevated ? fmt::format("{} Changing it needs administrator rights.", base) : base;
    if (!in.windows_shell) {
        page.start_with_windows_switchable = false;
        page.start_with_windows_note = start_at_sign_in_absent_text;
        page.explorer_menu_switchable = false;
        page.explorer_menu_note = "This system has no File Explorer menu to add it to.";
        page.task_manager_switchable = false;
        page.task_manager_note = "This system has no Task Manager for Ctrl+Shift+Esc to open.";
    }
    page.data_text = fmt::format("{}. Nothing is sent anywhere.", in.data_folder);
    page.promo_text = promo_line(settings);
    return page;
}

std::vector<std::string> history_span_choices(uint64_t keep_days) {
    std::vector<std::string> choices = {"1 hour", "24 hours", "7 days"};
    if (keep_days > 7) choices.push_back(fmt::format("{} days", std::min<uint64_t>(keep_days, 30)));
    return choices;
}

uint64_t keep_days_for_choice(int64_t choice) {
    return choice == 0 ? 7 : choice == 1 ? 14 : 30;
}
