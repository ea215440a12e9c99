/*
 * Tests settings_page_model, which turns Settings and SettingsPageInputs, the facts about this PC
 * and session, into the texts and switch states the Settings page shows. It also tests the helpers
 * that map history choices to days and spans.
 */
#include "settings/settings_page.h"

#include <gtest/gtest.h>

#include "base/sizes.h"

TEST(SettingsPage, HistoryLineAndChoice) {
    Settings settings;
    SettingsPageInputs in;
    in.history_folder_bytes = 1'234'567;
    const struct {
        uint64_t keep_days;
        uint64_t bytes;
        int64_t choice;
    } cases[] = {{7, 501'760, 0}, {14, 1'003'520, 1}, {30, 2'150'400, 2}};
    for (const auto& c : cases) {
        settings.keep_days = c.keep_days;
        const SettingsPage page = settings_page_model(settings, in);
        EXPECT_EQ(page.history_size_text, format_bytes(1'234'567) + " kept now; about " + format_bytes(c.bytes) +
                                              " for " + std::to_string(c.keep_days) + " days, 32 MB at most.");
        EXPECT_EQ(page.keep_history_choice, c.choice);
    }
}

TEST(SettingsPage, TaskManagerNoteAndSwitchable) {
    const Settings settings;
    const struct {
        bool machine, elevated, replaced, switchable;
        std::string_view note;
    } cases[] = {
        {true, false, false, false, "Off: Ctrl+Shift+Esc opens Task Manager. Changing it needs administrator rights."},
        {true, true, false, true, "Off: Ctrl+Shift+Esc opens Task Manager."},
        {false, false, true, true,
         "On: Ctrl+Shift+Esc and Task Manager's shortcuts open Varnoke. Turn it off to get Task Manager back."},
    };
    for (const auto& c : cases) {
        SettingsPageInputs in;
        in.machine = c.machine;
        in.elevated = c.elevated;
        in.task_manager_replaced = c.replaced;
        const SettingsPage page = settings_page_model(settings, in);
        EXPECT_EQ(page.task_manager_switchable, c.switchable);
        EXPECT_EQ(page.task_manager_note, c.note);
    }
    SettingsPageInputs given_root;
    // A root given by --taskmgr-root makes the machine flag that shell_roots returns let the
    // switch work without elevation.
    given_root.machine = shell_roots({"--taskmgr-root", "K"}).machine;
    EXPECT_TRUE(settings_page_model(settings, given_root).task_manager_switchable);
}

// Without a notification area a close ends the program whatever was chosen: the switch shows
// off, cannot be turned on, and says why.
TEST(SettingsPage, KeepRunningShowsWhatAClosingDoes) {
    const struct {
        bool area, chosen, shown, switchable;
        std::string_view note;
    } cases[] = {
        {true, true, true, true, "Closing leaves Varnoke in the notification area."},
        {true, false, false, true, "Closing leaves Varnoke in the notification area."},
        {false, true, false, false, "Closing ends Varnoke: there is no notification area to keep it in."},
        {false, false, false, false, "Closing ends Varnoke: there is no notification area to keep it in."},
    };
    for (const auto& c : cases) {
        Settings settings;
        settings.keep_running = c.chosen;
        SettingsPageInputs in;
        in.notification_area = c.area;
        const SettingsPage page = settings_page_model(settings, in);
        EXPECT_EQ(page.keep_running, c.shown) << c.area << c.chosen;
        EXPECT_EQ(page.keep_running_switchable, c.switchable) << c.area << c.chosen;
        EXPECT_EQ(page.keep_running_note, c.note) << c.area << c.chosen;
        // The History page keeps its switches bare while they work.
        EXPECT_EQ(page.keep_running_history_note, c.area ? "" : c.note) << c.area << c.chosen;
    }
}

TEST(SettingsPage, NotesOnlyWhileOnAndTheDataLine) {
    Settings settings;
    SettingsPageInputs in;
    SettingsPage page = settings_page_model(settings, in);
    // Both notes stay empty while their features are off. data_text is the data folder followed by
    // the fixed sentence, so an empty folder leaves a leading ". ".
    EXPECT_EQ(page.start_with_windows_note, "");
    EXPECT_EQ(page.explorer_menu_note, "");
    EXPECT_EQ(page.data_text, ". Nothing is sent anywhere.");
    EXPECT_EQ(page.promo_text, "Also from Quembyware: Moss Beacon.");

    in.start_with_windows = true;
    in.explorer_menu_on = true;
    in.data_folder = "C:\\Users\\a\\AppData\\Local\\Varnoke";
    // Dismissing the promo empties its text.
    settings.promo_dismissed = true;
    page = settings_page_model(settings, in);
    EXPECT_EQ(page.start_with_windows_note, "Starts in the notification area at sign-in, without administrator rights.");
    EXPECT_EQ(page.explorer_menu_note, "On Windows 11 it is under \"Show more options\".");
    EXPECT_EQ(page.data_text, "C:\\Users\\a\\AppData\\Local\\Varnoke. Nothing is sent anywhere.");
    EXPECT_EQ(page.promo_text, "");
    // Without a notification area, start at sign-in is worded as starting minimised.
    in.notification_area = false;
    EXPECT_EQ(settings_page_model(settings, in).start_with_windows_note,
              "Starts minimised at sign-in, without administrator rights.");
}

TEST(SettingsPage, SpanChoicesAndKeepChoices) {
    // The span list is one hour and 24 hours, followed by the kept days, capped at 30 days, so 90
    // shows "30 days".
    EXPECT_EQ(history_span_choices(7), (std::vector<std::string>{"1 hour", "24 hours", "7 days"}));
    EXPECT_EQ(history_span_choices(14).back(), "14 days");
    EXPECT_EQ(history_span_choices(30).back(), "30 days");
    EXPECT_EQ(history_span_choices(90).back(), "30 days");
    EXPECT_EQ(keep_days_for_choice(0), 7u);
    EXPECT_EQ(keep_days_for_choice(1), 14u);
    // Choices 0 and 1 give 7 and 14 days; any other index, above or below, gives 30.
    EXPECT_EQ(keep_days_for_choice(5), 30u);
    EXPECT_EQ(keep_days_for_choice(-1), 30u);
}
