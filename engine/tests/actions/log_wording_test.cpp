/*
 * Checks the wording helpers: a displayed time turned into a phrase, a window action worded around
 * its title, and a notice recorded by log_action_now with the time, name, text and rule given but
 * no action, processes or undo.
 */
#include "actions/log_wording.h"

#include <gtest/gtest.h>

#include "base/times.h"

TEST(LogWording, RelativeTimePhrase) {
    struct Case {
        const char* when_text;
        const char* phrase;
    };
    // Only a leading "Today at" or "Yesterday at" is reworded; anything else, including "Todays",
    // is treated as a date and gets "on".
    const Case cases[] = {
        {"Today at 09:05", "at 09:05"},
        {"Yesterday at 23:59", "yesterday at 23:59"},
        {"5 March at 14:07", "on 5 March at 14:07"},
        {"5 March 2023", "on 5 March 2023"},
        {"Todays", "on Todays"},
    };
    for (const Case& c : cases) EXPECT_EQ(relative_time_phrase(c.when_text), c.phrase) << c.when_text;
}

TEST(LogWording, WindowActionText) {
    const std::string sixty_letters = [] {
        std::string s;
        for (int i = 0; i < 60; ++i) s += "é";  // two bytes each: characters are counted
        return s;
    }();
    const std::string fifty_nine(59, 'x');
    struct Case {
        WindowActionKind kind;
        std::string title;
        std::string text;
    };
    // A title of up to 60 characters is kept whole; from 61 on, the first 59 are kept and an
    // ellipsis is added. With "é" the cut falls after 118 bytes, so no character is split.
    const Case cases[] = {
        {WindowActionKind::BringToFront, "Notes", "Brought “Notes” to the front."},
        {WindowActionKind::MoveOnScreen, "Notes", "Moved “Notes” back on screen."},
        {WindowActionKind::PinOnTop, "Notes", "Pinned “Notes” on top."},
        {WindowActionKind::Unpin, "Notes", "Unpinned “Notes”."},
        {WindowActionKind::AskToClose, "Notes", "Asked “Notes” to close."},
        {WindowActionKind::PinOnTop, "", "Pinned “” on top."},
        {WindowActionKind::PinOnTop, fifty_nine + "y", "Pinned “" + fifty_nine + "y” on top."},
        {WindowActionKind::PinOnTop, fifty_nine + "yz", "Pinned “" + fifty_nine + "…” on top."},
        {WindowActionKind::PinOnTop, sixty_letters, "Pinned “" + sixty_letters + "” on top."},
        {WindowActionKind::PinOnTop, sixty_letters + "é",
         "Pinned “" + sixty_letters.substr(0, 59 * 2) + "…” on top."},
    };
    for (const Case& c : cases) EXPECT_EQ(window_action_text(c.kind, c.title), c.text) << c.title;
}

TEST(LogWording, LogActionNowRecordsANoticeWithoutUndo) {
    ActionLog log;
    const uint64_t id = log_action_now(log, 1'700'000'000, "Notes", "A rule fired: Notes used the processor.", "", 7);
    EXPECT_EQ(id, 1u);
    ASSERT_EQ(log.entries.size(), 1u);
    const LogEntry& entry = log.entries[0];
    // The stored time is the given Unix seconds converted to file time.
    EXPECT_EQ(entry.when, unix_seconds_to_file_time(1'700'000'000));
    EXPECT_EQ(entry.name, "Notes");
    EXPECT_EQ(entry.text, "A rule fired: Notes used the processor.");
    EXPECT_EQ(entry.rule, 7u);
    EXPECT_FALSE(entry.action);
    EXPECT_TRUE(entry.pids.empty());
    EXPECT_FALSE(has_undo(entry.undo));
    // Ids count up from 1 in the order entries are logged.
    EXPECT_EQ(log_action_now(log, 1'700'000'001, "Notes", "Again.", "note", 0), 2u);
}
