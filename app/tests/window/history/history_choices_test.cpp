/*
 * Checks the History view's choice rules on a plain HistoryViewState, without a window. It covers
 * how a span index, start option or drag fraction becomes a span or cursor time, and when a reload
 * falls due. It also covers how an arriving HistoryLoadResult is shown, refused with Restart, or
 * leaves pending choices waiting. Every load built here covers 1000 to 4600, a 3600 s hour, so
 * each cursor time can be worked out by hand.
 */
#include "window/history/history_choices.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

constexpr double nan_value = std::numeric_limits<double>::quiet_NaN();

std::shared_ptr<const LoadedHistory> history_with(std::vector<HistoryApp> apps) {
    auto history = std::make_shared<LoadedHistory>();
    history->apps = std::move(apps);
    return history;
}

// Every load reports its earliest point as 500 and covers 1000 to 4600; only the span and the apps
// differ between tests.
HistoryLoadResult load_of(HistoryRange range, std::shared_ptr<const LoadedHistory> history = history_with({})) {
    return {std::optional<uint64_t>(500), std::move(history), 1000, 4600, range};
}

TEST(HistoryChoices, SpanIndexOutsideTheChooserIsTheHour) {
    const struct {
        int index;
        HistoryRange span;
    } cases[] = {{-1, HistoryRange::Hour}, {0, HistoryRange::Hour}, {1, HistoryRange::Day},
                 {3, HistoryRange::KeptDays}, {4, HistoryRange::Hour}};
    // Indexes -1 and 4 lie outside the chooser and give Hour. Each choice clears the cursor and
    // the load time but keeps the selected app.
    for (const auto& c : cases) {
        HistoryViewState state;
        state.span = HistoryRange::Week;
        state.cursor = 5;
        state.selected_key = "a";
        state.loaded_at = 1;
        choose_history_span(state, c.index);
        EXPECT_EQ(state.span, c.span) << c.index;
        EXPECT_FALSE(state.cursor || state.loaded_at) << c.index;
        EXPECT_EQ(state.selected_key, "a") << c.index;  // dropped only by a load that lacks it
    }
}

TEST(HistoryChoices, StartSpanFollowsTheOptionAndTheKeptDays) {
    const struct {
        uint8_t option;
        uint64_t keep_days;
        HistoryRange span;
    } cases[] = {{0, 30, HistoryRange::Hour}, {2, 7, HistoryRange::Week}, {3, 7, HistoryRange::Week},
                 {3, 14, HistoryRange::KeptDays}, {3, 30, HistoryRange::KeptDays}, {9, 30, HistoryRange::Hour}};
    // Option 3 asks for the kept days, but with only 7 kept it gives Week, and with 14 or 30 it
    // gives KeptDays. The unknown option 9 gives Hour.
    for (const auto& c : cases)
        EXPECT_EQ(history_start_span(c.option, c.keep_days), c.span) << int(c.option) << " " << c.keep_days;
}

TEST(HistoryChoices, CursorPositionIsCleanedAndTheRightEndIsThePresent) {
    const struct {
        double position;
        std::optional<uint64_t> cursor;
    } cases[] = {{nan_value, std::nullopt}, {-3, 1000},        {0, 1000},          {0.5, 2800},
                 {0.99, 4564},              {0.995, std::nullopt}, {1, std::nullopt}, {7, std::nullopt}};
    // The cursor is from plus position times the 3600 s width: 0.5 gives 1000 + 1800 = 2800 and
    // 0.99 gives 4564. A negative position clamps to 1000, while NaN or anything from 0.995 up
    // clears the cursor, meaning the present.
    for (const auto& c : cases) {
        HistoryViewState state;
        state.from = 1000;
        state.to = 4600;
        place_history_cursor(state, c.position);
        EXPECT_EQ(state.cursor, c.cursor) << c.position;
    }
    // A NaN drag position counts as the right end and a negative one as the left end.
    EXPECT_EQ(history_drag_position(nan_value), 1);
    EXPECT_EQ(history_drag_position(-0.25), 0);
}

TEST(HistoryChoices, ReloadFollowsTheSpansAge) {
    const struct {
        HistoryRange span;
        double age;
        bool due;
    } cases[] = {{HistoryRange::Hour, 9, false},    {HistoryRange::Hour, 10, true},  {HistoryRange::Day, 59, false},
                 {HistoryRange::Day, 61, true},     {HistoryRange::Week, 299, false}, {HistoryRange::KeptDays, 300, true},
                 {HistoryRange::Hour, -5, true}};
    // Each span has its own age limit: an hour's load falls due at 10 s, a day's between 59 and 61
    // s, and a week's or the kept days' at 300 s. A negative age, from a clock that went back, is
    // due at once.
    for (const auto& c : cases) {
        HistoryViewState state;
        state.span = c.span;
        state.loaded = history_with({});
        state.loaded_at = 100;
        EXPECT_EQ(history_reload_due(state, 100 + c.age), c.due) << int(c.span) << " " << c.age;
    }
    // A state with nothing loaded is due.
    EXPECT_TRUE(history_reload_due(HistoryViewState{}, 0));
}

TEST(HistoryChoices, ALoadForAnotherSpanIsDroppedAndThePendingChoicesWait) {
    HistoryViewState state;
    state.span = HistoryRange::Day;
    state.loading = true;
    state.pending_app = "editor";
    state.pending_position = 0.5;
    // The state waits for a Day load, so an Hour load is refused with Restart: loading ends,
    // nothing is kept, and the pending app and position stay for the next load.
    EXPECT_EQ(take_history_load(state, load_of(HistoryRange::Hour), 50), HistoryArrival::Restart);
    EXPECT_FALSE(state.loading);
    EXPECT_FALSE(state.loaded);
    EXPECT_EQ(state.pending_app, "editor");
    EXPECT_EQ(state.pending_position, 0.5);

    // A load of the span that read no history leaves the app asked for to the next one.
    state.loading = true;
    EXPECT_EQ(take_history_load(state, load_of(HistoryRange::Day, nullptr), 50), HistoryArrival::Show);
    EXPECT_EQ(state.pending_app, "editor");
}

TEST(HistoryChoices, TheArrivingLoadAppliesThePendingAppAndPosition) {
    // The second and third apps differ only in the case of their letters, accented ones included.
    // The match for "éditeur" is expected to be the first of them, k2.
    const auto history = history_with({{"k1", "Shell", std::nullopt},
                                       {"k2", "Éditeur", std::nullopt},
                                       {"k3", "ÉDITEUR", std::nullopt}});
    const struct {
        std::optional<std::string> app;
        std::optional<double> position;
        std::optional<std::string> selected;
        std::optional<uint64_t> cursor;
    } cases[] = {{"éditeur", 0.5, "k2", 2800},
                 {"nobody", 0.995, std::nullopt, std::nullopt},
                 {std::nullopt, std::nullopt, std::nullopt, std::nullopt}};
    // A found app becomes the selection, and position 0.5 puts the cursor at 2800 while 0.995
    // leaves none. In every case both pending choices are cleared, and the load's history, span
    // bounds, earliest time and arrival time are copied in.
    for (const auto& c : cases) {
        HistoryViewState state;
        state.pending_app = c.app;
        state.pending_position = c.position;
        state.cursor = 1;
        EXPECT_EQ(take_history_load(state, load_of(HistoryRange::Hour, history), 50), HistoryArrival::Show);
        EXPECT_EQ(state.selected_key, c.selected);
        if (c.position) {
            EXPECT_EQ(state.cursor, c.cursor);
        }
        EXPECT_FALSE(state.pending_app || state.pending_position);
        EXPECT_EQ(state.loaded, history);
        EXPECT_EQ(state.from, 1000u);
        EXPECT_EQ(state.to, 4600u);
        EXPECT_EQ(state.earliest, 500u);
        EXPECT_EQ(state.loaded_at, 50);
    }
}

}  // namespace
