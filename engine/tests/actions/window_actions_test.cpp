/*
 * These tests cover window_action_clicked and undo_window_pin, run against fake operations that
 * record each call as "verb hwnd pid" and give back one preset result. A one-program snapshot
 * supplies the name, image and start time written into log entries, and state_with selects the
 * single listed window. The tests check notices and log texts for done and failed actions, title
 * shortening, inputs that do nothing, and how the "hwnd|pid" target of a pin's undo is parsed.
 */
#include "actions/window_actions.h"

#include <gtest/gtest.h>

#include <memory>

// Results as gtest prints them in a failure.
void PrintTo(const WindowActionResult& r, std::ostream* os) {
    // The names are indexed by r.kind, so their order must match the enum: Gone, Failed, Done.
    // Only Failed prints its code.
    static const char* const kinds[] = {"Gone", "Failed", "Done"};
    *os << kinds[r.kind] << (r.kind == WindowActionResult::Failed ? " " + std::to_string(r.code) : "");
}

namespace {

constexpr uint32_t own_pid = 7;
// This fixed time is copied into each entry's when field.
constexpr uint64_t now = 134'000'000'000'000'000ULL;

Snapshot snapshot() {
    ProcessInfo m;
    m.pid = 40;
    m.name = "Notepad";
    // The start time becomes the second value of the logged ProcessId, as checked with {40,
    // 133'500'000'000'000'000}.
    m.start_time = 133'500'000'000'000'000ULL;
    auto facts = std::make_shared<ProcessFacts>();
    facts->name = "notepad.exe";
    m.facts = facts;
    AppGroup line;
    line.key = "c:\\windows\\notepad.exe";
    line.name = "Notepad";
    line.members = {m};
    Snapshot s;
    s.apps = {line};
    return s;
}

WindowInfo window(WindowHandle hwnd, uint32_t pid, std::string title) {
    WindowInfo w;
    w.hwnd = hwnd;
    w.pid = pid;
    // For pid 40 the frame pid is 1040. A pin's undo target records hwnd|frame_pid, giving
    // "100|1040", not the owner pid.
    w.frame_pid = pid + 1000;  // as for a packaged app's frame
    w.title = std::move(title);
    w.visible = w.on_screen = true;
    return w;
}

// Operations that record each call and answer with one result.
struct FakeOperations {
    WindowActionResult result{WindowActionResult::Done};
    std::vector<std::string> calls;

    WindowOperations operations() {
        // The lambda captures this, so the FakeOperations must outlive the operations it returns.
        // Each test keeps fake alive for the whole call.
        const auto record = [this](std::string what, WindowHandle hwnd, uint32_t pid) {
            calls.push_back(what + " " + std::to_string(hwnd) + " " + std::to_string(pid));
            return result;
        };
        // The lambdas are positional, so their order must follow WindowOperations' members. The
        // first is the pin_on_top that the undo tests take.
        return {[=](WindowHandle h, uint32_t p, bool on) { return record(on ? "pin" : "unpin", h, p); },
                [=](WindowHandle h, uint32_t p) { return record("close", h, p); },
                [=](WindowHandle h, uint32_t p) { return record("front", h, p); },
                [=](WindowHandle h, uint32_t p) { return record("move", h, p); }};
    }
};

WindowsPageState state_with(WindowInfo w) {
    WindowsPageState state;
    // The selection key comes from window_key. For hwnd 100 the notice key is expected to be
    // "100".
    state.selected = window_key(w.hwnd);
    state.windows = {std::move(w)};
    return state;
}

}  // namespace

// Every successful action gives a notice without error. Bring to front logs nothing. Each other
// action logs one entry with no action kind, named from the snapshot, and only the pin carries an
// undo.
TEST(WindowActions, DoneLogsTheActionSentence) {
    struct Case {
        int32_t action;
        const char* call;
        const char* text;  // empty: nothing logged
    };
    const Case cases[] = {
        {window_bring_to_front, "front 100 40", ""},
        {window_put_on_screen, "move 100 40", "Moved \u201cReport\u201d back on screen."},
        {window_pin, "pin 100 40", "Pinned \u201cReport\u201d on top."},
        {window_unpin, "unpin 100 40", "Unpinned \u201cReport\u201d."},
        {window_close, "close 100 40", "Asked \u201cReport\u201d to close."},
    };
    const Snapshot latest = snapshot();
    for (const Case& c : cases) {
        FakeOperations fake;
        ActionLog log;
        const auto notice = window_action_clicked(c.action, state_with(window(100, 40, "Report")), own_pid, false,
                                                  &latest, log, fake.operations(), now);
        EXPECT_EQ(fake.calls, std::vector<std::string>{c.call});
        ASSERT_TRUE(notice);
        EXPECT_EQ(notice->key, "100");
        EXPECT_FALSE(notice->error);
        if (std::string_view(c.text).empty()) {
            EXPECT_TRUE(log.entries.empty()) << c.call;
            EXPECT_EQ(notice->message, "Brought \u201cReport\u201d to the front.");
            continue;
        }
        EXPECT_EQ(notice->message, c.text);
        ASSERT_EQ(log.entries.size(), 1u) << c.call;
        const LogEntry& e = log.entries[0];
        EXPECT_EQ(e.text, c.text);
        EXPECT_EQ(e.note, "");
        EXPECT_EQ(e.error, 0u);
        EXPECT_EQ(e.when, now);
        EXPECT_FALSE(e.action);
        EXPECT_EQ(e.name, "Notepad");
        EXPECT_EQ(e.image, "notepad.exe");
        EXPECT_EQ(e.pids, (std::vector<ProcessId>{{40, 133'500'000'000'000'000ULL}}));
        if (c.action == window_pin) {
            EXPECT_EQ(e.undo, UndoData(UndoChange{ChangeKind::Unpin, "window", "100|1040", ""}));
        } else {
            EXPECT_FALSE(has_undo(e.undo)) << c.call;
        }
    }
}

// Every failure gives an error notice and one entry whose text starts with "Could not do it: ".
// Code 5 without admin adds a sentence about rights. Gone gives the closed note with error 0.
TEST(WindowActions, FailuresAreLoggedWithTheirOutcome) {
    struct Case {
        int32_t action;
        WindowActionResult result;
        bool admin;
        const char* note;
        uint32_t error;
    };
    const Case cases[] = {
        {window_pin, {WindowActionResult::Failed, 5}, false,
         "Windows refused. The program runs with more rights than Varnoke.", 5},
        {window_pin, {WindowActionResult::Failed, 5}, true, "Windows refused.", 5},
        {window_close, {WindowActionResult::Failed, 1400}, false, "Windows refused.", 1400},
        {window_put_on_screen, {WindowActionResult::Gone}, false, "That window has closed.", 0},
        {window_bring_to_front, {WindowActionResult::Gone}, false, "That window has closed.", 0},
    };
    const Snapshot latest = snapshot();
    for (const Case& c : cases) {
        FakeOperations fake;
        fake.result = c.result;
        ActionLog log;
        const auto notice = window_action_clicked(c.action, state_with(window(100, 40, "Report")), own_pid, c.admin,
                                                  &latest, log, fake.operations(), now);
        ASSERT_TRUE(notice);
        EXPECT_EQ(*notice, (WindowActionNotice{"100", c.note, true}));
        ASSERT_EQ(log.entries.size(), 1u);
        const LogEntry& e = log.entries[0];
        EXPECT_TRUE(e.text.starts_with("Could not do it: ")) << e.text;
        EXPECT_EQ(e.note, c.note);
        EXPECT_EQ(e.error, c.error);
        EXPECT_FALSE(has_undo(e.undo));  // a failed pin leaves nothing to undo
    }
}

TEST(WindowActions, TitleInTheLog) {
    FakeOperations fake;
    ActionLog log;
    // A 61-character title is cut to 59 characters plus an ellipsis. An empty title is replaced by
    // a fixed phrase.
    const std::string long_title(61, 'x');
    window_action_clicked(window_close, state_with(window(100, 40, long_title)), own_pid, false, nullptr, log,
                          fake.operations(), now);
    window_action_clicked(window_close, state_with(window(100, 40, "")), own_pid, false, nullptr, log,
                          fake.operations(), now);
    ASSERT_EQ(log.entries.size(), 2u);
    EXPECT_EQ(log.entries[0].text, "Asked \u201c" + std::string(59, 'x') + "\u2026\u201d to close.");
    EXPECT_EQ(log.entries[1].text, "Asked \u201cA window with no title\u201d to close.");
    // Without a snapshot the entry names no program and no start time.
    EXPECT_EQ(log.entries[0].name, "");
    // With no snapshot the start time is unknown, so the second value is 0.
    EXPECT_EQ(log.entries[0].pids, (std::vector<ProcessId>{{40, 0}}));
}

TEST(WindowActions, NothingHappens) {
    struct Case {
        const char* what;
        WindowsPageState state;
        int32_t action;
    };
    WindowsPageState no_selection = state_with(window(100, 40, "Report"));
    // These inputs do nothing: no selection, a selection not listed, the program's own window,
    // show-program, and the unknown code 9. Each must make no call and log nothing.
    no_selection.selected.reset();
    WindowsPageState gone = state_with(window(100, 40, "Report"));
    gone.selected = "101";
    const Case cases[] = {
        {"no selection", no_selection, window_close},
        {"selection not listed", gone, window_close},
        {"our own window", state_with(window(100, own_pid, "Varnoke")), window_close},
        {"show its program is not an action here", state_with(window(100, 40, "Report")), window_show_program},
        {"unknown code", state_with(window(100, 40, "Report")), 9},
    };
    for (const Case& c : cases) {
        FakeOperations fake;
        ActionLog log;
        EXPECT_FALSE(window_action_clicked(c.action, c.state, own_pid, false, nullptr, log, fake.operations(), now))
            << c.what;
        EXPECT_TRUE(fake.calls.empty()) << c.what;
        EXPECT_TRUE(log.entries.empty()) << c.what;
    }
}

// The target may carry a leading plus and extra fields after the second. "-2" becomes
// 18446744073709551614 as the hwnd. It is rejected for empty parts, a negative or over-32-bit pid,
// an hwnd of 9223372036854775808, trailing letters or a leading space.
TEST(WindowActions, UndoPin) {
    struct Case {
        const char* target;
        WindowActionResult result;
        bool admin;
        const char* call;  // empty: the target is malformed, nothing is logged
        const char* note;
        bool unpinned;
    };
    const Case cases[] = {
        {"100|1040", {WindowActionResult::Done}, false, "unpin 100 1040", "", true},
        {"+100|+1040|extra", {WindowActionResult::Done}, false, "unpin 100 1040", "", true},
        {"-2|1040", {WindowActionResult::Done}, false, "unpin 18446744073709551614 1040", "", true},
        {"100|1040", {WindowActionResult::Gone}, false, "unpin 100 1040", "That window has closed.", false},
        {"100|1040", {WindowActionResult::Failed, 5}, false, "unpin 100 1040",
         "Windows refused. The program runs with more rights than Varnoke.", false},
        {"100|1040", {WindowActionResult::Failed, 5}, true, "unpin 100 1040", "Windows refused.", false},
        {"100", {}, false, "", "", false},
        {"|1040", {}, false, "", "", false},
        {"100|", {}, false, "", "", false},
        {"-|1040", {}, false, "", "", false},
        {"100|-1040", {}, false, "", "", false},
        {"100|4294967296", {}, false, "", "", false},
        {"9223372036854775808|1", {}, false, "", "", false},
        {"10a|1040", {}, false, "", "", false},
        {" 100|1040", {}, false, "", "", false},
    };
    for (const Case& c : cases) {
        ActionLog log;
        LogEntry pin;
        pin.name = "Notepad";
        pin.image = "notepad.exe";
        pin.pids = {{40, 99}};
        pin.text = "Pinned \u201cReport\u201d on top.";
        // log_append returns the pin's id, which every unpin entry must name in undoes.
        const uint64_t pin_id = log_append(log, pin);

        FakeOperations fake;
        fake.result = c.result;
        // The return value alone tells whether it unpinned. Gone and refused attempts still append
        // an entry with error 0 that log_undone_by links to the pin.
        EXPECT_EQ(undo_window_pin(log, pin_id, c.target, c.admin, fake.operations().pin_on_top, now), c.unpinned)
            << c.target;
        if (std::string_view(c.call).empty()) {
            EXPECT_TRUE(fake.calls.empty()) << c.target;
            EXPECT_EQ(log.entries.size(), 1u) << c.target;
            continue;
        }
        EXPECT_EQ(fake.calls, std::vector<std::string>{c.call}) << c.target;
        ASSERT_EQ(log.entries.size(), 2u) << c.target;
        const LogEntry& e = log.entries[1];
        // The text names the program from the pin entry, not the window title.
        EXPECT_EQ(e.text, "Unpinned \u201cNotepad\u201d.");
        EXPECT_EQ(e.note, c.note);
        EXPECT_EQ(e.name, "Notepad");
        EXPECT_EQ(e.image, "notepad.exe");
        EXPECT_EQ(e.pids, pin.pids);
        EXPECT_EQ(e.total, 1u);
        EXPECT_EQ(e.undoes, pin_id);
        EXPECT_EQ(e.error, 0u);
        EXPECT_EQ(e.when, now);
        EXPECT_FALSE(has_undo(e.undo));
        EXPECT_EQ(log_undone_by(log, pin_id)->id, e.id);
    }
}

TEST(WindowActions, UndoOfAnEntryNoLongerInTheLog) {
    ActionLog log;
    FakeOperations fake;
    // An id that is no longer in the log still unpins. The new entry has an empty name and no
    // pids, but keeps undoes 42.
    EXPECT_TRUE(undo_window_pin(log, 42, "100|1040", false, fake.operations().pin_on_top, now));
    ASSERT_EQ(log.entries.size(), 1u);
    EXPECT_EQ(log.entries[0].name, "");
    EXPECT_TRUE(log.entries[0].pids.empty());
    EXPECT_EQ(log.entries[0].undoes, 42u);
}
