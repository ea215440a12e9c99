/*
 * Tests the functions that turn an ActionLog into what its page shows: the note above the list,
 * the text used when the list is empty, and the rows from action_log_rows. The helpers build
 * entries whose times are file times for whole UTC minutes, a snapshot holding one app group, and
 * a flat list of row texts in which headings carry a "# " prefix. Each test fills an ActionLog by
 * hand and calls action_log_rows with a fixed now of 10 March 2026. A snapshot is passed when the
 * test needs to know which processes still run, and the resulting headings, undo labels, statuses
 * and notes are compared.
 */
#include "actions/action_log_page.h"

#include <gtest/gtest.h>

#include "actions/action_checks.h"
#include "base/times.h"
#include "fixed_zone.h"

namespace {

// Today is 10 March 2026 in UTC.
const LocalClock clock_now = utc_clock({2026, 3, 10});

// Adds the minutes of the day to the day's seconds since the Unix epoch, then converts to a file
// time. For example, hour 9 and minute 5 add 9*3,600 + 5*60 = 32,700 seconds. Because clock_now is
// a UTC clock, the page shows these times unshifted, so 9:00 comes back as "09:00".
uint64_t at(int64_t year, uint32_t month, uint32_t day, int hour, int minute) {
    return unix_seconds_to_file_time(day_number(year, month, day) * 86'400 + hour * 3'600 + minute * 60);
}

// Only id, time and text are set; every other field keeps its default. The default text "x" serves
// tests that never look at the text.
LogEntry entry(uint64_t id, uint64_t when, std::string text = "x") {
    LogEntry e;
    e.id = id;
    e.when = when;
    e.text = std::move(text);
    return e;
}

// Headings get a "# " prefix so one list of strings can check the order of headings and entries
// together.
std::vector<std::string> texts(const std::vector<ActionLogRow>& rows) {
    std::vector<std::string> out;
    for (const ActionLogRow& row : rows) out.push_back((row.is_entry ? "" : "# ") + row.text);
    return out;
}

// Builds a snapshot whose members count as running. A member's suspended flag then tells a paused
// process from a running one.
Snapshot running(std::vector<ProcessInfo> members) {
    Snapshot snapshot;
    AppGroup line;
    line.key = "app";
    line.members = std::move(members);
    snapshot.apps.push_back(std::move(line));
    return snapshot;
}

// A logged ProcessId matches a member only when both pid and start time agree. The "pid reused"
// case depends on this: pid 12 runs with start 999, not the logged 120.
ProcessInfo member(uint32_t pid, uint64_t start, bool suspended) {
    ProcessInfo p;
    p.pid = pid;
    p.start_time = start;
    p.suspended = suspended;
    return p;
}

}  // namespace

// Each case sets only the ActionLog fields that the note and empty text read. The three trailing
// fields default to no drops, no save error and nothing waiting.
TEST(ActionLogPage, NoteSaysWhetherTheLogIsKept) {
    struct Case {
        bool not_saved;
        std::string read_error;
        size_t unreadable;  // lines of the file that give no entry
        std::string note;
        std::string empty;
        uint64_t dropped = 0;  // entries taken out to keep the file within what is read
        std::string save_error = "";  // why the last write failed
        size_t waiting = 0;      // entries kept in memory for the file
    };
    // This is the empty text for any log that was read. Only a read_error changes it, as the third
    // case shows.
    const std::string nothing_yet(action_log_empty_text);
    const Case cases[] = {
        {false, "", 0, "Everything Varnoke did, newest first. Kept on this PC, the last 500 actions.", nothing_yet},
        {true, "", 0,
         "Everything Varnoke did, newest first. It could not be saved on this PC, so it lasts until Varnoke closes.",
         nothing_yet},
        {true, "Could not read /d/actions.log: it holds 5.0 MB, more than the 4.0 MB Varnoke reads of such a file.", 2,
         "Everything Varnoke did, newest first. Could not read /d/actions.log: it holds 5.0 MB, more than the 4.0 MB "
         "Varnoke reads of such a file. What Varnoke does now is kept only until it closes.",
         "Nothing to show: the action log could not be read."},
        {false, "", 1,
         "Everything Varnoke did, newest first. Kept on this PC, the last 500 actions. A line of /d/actions.log could "
         "not be read as an action (damaged, with the number of a line above it, or with a part longer than Varnoke "
         "reads). Varnoke leaves it in the file as it is.",
         nothing_yet},
        {true, "", 3,
         "Everything Varnoke did, newest first. It could not be saved on this PC, so it lasts until Varnoke closes. 3 "
         "lines of /d/actions.log could not be read as actions (damaged, with the number of a line above it, or with "
         "a part longer than Varnoke reads). Varnoke leaves them in the file as they are.",
         nothing_yet},
        {false, "", 2,
         "Everything Varnoke did, newest first. Kept on this PC, the last 500 actions. 2 lines of /d/actions.log "
         "could not be read as actions (damaged, with the number of a line above it, or with a part longer than "
         "Varnoke reads). Varnoke leaves them in the file as they are. 3 older actions were taken out of "
         "/d/actions.log to keep it within the 4.0 MB Varnoke reads of it: lines Varnoke cannot read take up most "
         "of it.",
         nothing_yet, 3},
        {false, "", 1,
         "Everything Varnoke did, newest first. Kept on this PC, the last 500 actions. A line of /d/actions.log could "
         "not be read as an action (damaged, with the number of a line above it, or with a part longer than Varnoke "
         "reads). Varnoke leaves it in the file as it is. An older action was taken out of /d/actions.log to keep it "
         "within the 4.0 MB Varnoke reads of it: lines Varnoke cannot read take up most of it.",
         nothing_yet, 1},
        // The reason is said, and whether the entries waiting in memory are tried again.
        {true, "", 0,
         "Everything Varnoke did, newest first. It could not be saved on this PC, so it lasts until Varnoke closes. "
         "Could not take the lock file /d/actions.lock: Permission denied (error 13) Varnoke tries again every "
         "minute, and when it closes.",
         nothing_yet, 0, "Could not take the lock file /d/actions.lock: Permission denied (error 13)", 2},
        {true, "", 0,
         "Everything Varnoke did, newest first. It could not be saved on this PC, so it lasts until Varnoke closes. "
         "The log already holds the largest id an entry can have.",
         nothing_yet, 0, "The log already holds the largest id an entry can have."},
    };
    // A fresh log per case keeps state from one case out of the next.
    for (const Case& c : cases) {
        ActionLog log;
        log.path = "/d/actions.log";
        log.not_saved = c.not_saved;
        log.read_error = c.read_error;
        // Only the count of unreadable lines matters here. One gives the singular "A line ... it",
        // and two or more give "N lines ... them".
        log.unreadable_lines.resize(c.unreadable, UnreadableLogLine{0, "damaged"});
        log.dropped_for_size = c.dropped;
        log.save_error = c.save_error;
        // With a save error and entries waiting (ids 1 and 2), the note adds the retry sentence.
        // The last case has no entries waiting, so its note gives the reason alone.
        for (size_t id = 1; id <= c.waiting; ++id) log.unsaved_ids.insert(id);
        EXPECT_EQ(action_log_note(log), c.note);
        EXPECT_EQ(action_log_empty(log), c.empty);
    }
    // An empty log yields no rows at all, not even a "Today" heading.
    EXPECT_TRUE(action_log_rows(ActionLog{}, nullptr, clock_now).empty());
}

// The entries are listed oldest first, but the rows must come out newest first. Dates in the
// current year omit the year, while earlier years include it.
TEST(ActionLogPage, DayHeadingsNewestFirst) {
    ActionLog log;
    log.entries = {entry(1, at(2024, 3, 5, 8, 0), "old year"), entry(2, at(2026, 3, 5, 9, 5), "this year"),
                   entry(3, at(2026, 3, 9, 10, 0), "y1"),      entry(4, at(2026, 3, 9, 11, 0), "y2"),
                   entry(5, at(2026, 3, 10, 7, 0), "t1"),      entry(6, 0, "no time"),
                   entry(7, at(2026, 3, 10, 8, 0), "t2"),      entry(8, at(2026, 3, 10, 9, 0), "t3")};
    // No snapshot is passed, since none of these entries carry an undo.
    const std::vector<ActionLogRow> rows = action_log_rows(log, nullptr, clock_now);
    // An entry without a time makes the next older entry start its day again.
    EXPECT_EQ(texts(rows), (std::vector<std::string>{"# Today", "t3", "t2", "no time", "# Today", "t1", "# Yesterday",
                                                     "y2", "y1", "# 5 March", "this year", "# 5 March 2024",
                                                     "old year"}));
    // rows[1] is "t3", the newest entry, at 9:00 with id 8.
    EXPECT_EQ(rows[1].time, "09:00");
    EXPECT_EQ(rows[1].id, 8);
    // rows[3] is the entry whose time is 0; it shows no time.
    EXPECT_EQ(rows[3].time, "");
    // A heading row compares equal to a row with only its heading text set and every numeric field
    // zero.
    EXPECT_EQ(rows[0], (ActionLogRow{"", "", "Today", "", "", 0, 0, 0}));
}

// Three logged processes: 10 is running and suspended, 11 is running and not suspended, and 12 has
// been reused by a process with another start time, so it no longer matches.
TEST(ActionLogPage, UndoLabelsAndStatus) {
    const ProcessId paused{10, 100};
    const ProcessId resumed{11, 110};
    const ProcessId ended{12, 120};
    const Snapshot latest = running({member(10, 100, true), member(11, 110, false), member(12, 999, false)});
    struct Case {
        const char* name;
        UndoData undo;
        std::vector<ProcessId> pids;
        const char* label;
        const char* status;
    };
    const Case cases[] = {
        {"paused and running", UndoResume{}, {paused}, "Resume", ""},
        {"resumed elsewhere", UndoResume{}, {resumed}, "", ""},
        {"pid reused: ended", UndoResume{}, {ended}, "", "Ended since"},
        {"no processes", UndoResume{}, {}, "", "Ended since"},
        {"priority", UndoPriority{{{resumed, 32}}}, {resumed}, "Restore priority", ""},
        {"priority ended", UndoPriority{{{ended, 32}}}, {ended}, "", "Ended since"},
        {"cores", UndoCores{{{resumed, 3}}}, {resumed, ended}, "Restore cores", ""},
        {"start", UndoStart{"a.exe", "a.exe", std::nullopt, false}, {ended}, "Start again", ""},
        {"turned off", UndoChange{ChangeKind::On, "startup", "t", "b"}, {}, "Turn back on", ""},
        {"turned on", UndoChange{ChangeKind::Off, "startup", "t", "b"}, {}, "Turn off again", ""},
        {"pinned", UndoChange{ChangeKind::Unpin, "window", "5|11", ""}, {resumed}, "Unpin", ""},
        {"pinned, ended", UndoChange{ChangeKind::Unpin, "window", "5|12", ""}, {ended}, "", "Ended since"},
        {"nothing", UndoNone{}, {resumed}, "", ""},
    };
    // Each case logs one entry at 9:00 today, so there are always two rows: the "Today" heading
    // and the entry.
    for (const Case& c : cases) {
        ActionLog log;
        LogEntry e = entry(1, at(2026, 3, 10, 9, 0));
        e.undo = c.undo;
        e.pids = c.pids;
        log.entries = {e};
        const std::vector<ActionLogRow> rows = action_log_rows(log, &latest, clock_now);
        // The case name is streamed into each failure message so a failing case can be told apart.
        ASSERT_EQ(rows.size(), 2u) << c.name;
        EXPECT_EQ(rows[1].undo_label, c.label) << c.name;
        EXPECT_EQ(rows[1].status, c.status) << c.name;
    }
    // Before the first sample nothing counts as running.
    ActionLog log;
    LogEntry e = entry(1, at(2026, 3, 10, 9, 0));
    e.undo = UndoResume{};
    e.pids = {paused};
    log.entries = {e};
    // Without a snapshot, even the suspended process 10 counts as ended, so Resume is not offered.
    EXPECT_EQ(action_log_rows(log, nullptr, clock_now)[1].status, "Ended since");
}

// Entry 2 undoes entry 1, and undone_by records that link from 1 to 2. Process 10 is still
// suspended, yet neither row offers an undo: the undo entry itself is never undoable, and the
// original has already been undone.
TEST(ActionLogPage, UndoneEntries) {
    ActionLog log;
    LogEntry paused = entry(1, at(2026, 3, 10, 9, 0));
    paused.undo = UndoResume{};
    paused.pids = {{10, 100}};
    LogEntry undo = entry(2, at(2026, 3, 10, 14, 7));
    undo.undoes = 1;
    undo.undo = UndoResume{};
    undo.pids = {{10, 100}};
    log.entries = {paused, undo};
    log.undone_by[1] = 2;
    const Snapshot latest = running({member(10, 100, true)});
    std::vector<ActionLogRow> rows = action_log_rows(log, &latest, clock_now);
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[1].undo_label, "");  // the undo itself
    EXPECT_EQ(rows[1].status, "");
    EXPECT_EQ(rows[2].undo_label, "");
    // The original's status takes its time from the undoing entry, 14:07, after a line break.
    EXPECT_EQ(rows[2].status, "\nUndone at 14:07");

    // Once the undoing entry has no time, the status drops the time and reads just "Undone".
    log.entries[1].when = 0;
    rows = action_log_rows(log, &latest, clock_now);
    EXPECT_EQ(rows.back().status, "Undone");
}

// A note is hidden only when it equals the outcome text for the entry's own action and processes.
// It is kept when there is an error, when there is no action, when no processes are logged, or
// when the words differ.
TEST(ActionLogPage, NoteThatRepeatsTheOutcomeIsLeftOut) {
    const std::vector<ProcessId> pids = {{10, 100}, {11, 110}};
    ProcessOpResult all_done;
    all_done.done = pids;
    // This is the outcome text for pausing 5 with both logged processes done.
    const std::string plain = action_outcome_text(ActionKind::Pause, 5, all_done, false);
    ASSERT_FALSE(plain.empty());
    struct Case {
        const char* name;
        std::string note;
        uint32_t error;
        bool with_action;
        std::vector<ProcessId> pids;
        std::string shown;
    };
    const Case cases[] = {
        {"repeats", plain, 0, true, pids, ""},
        {"with an error", plain, 5, true, pids, plain},
        {"a notice", plain, 0, false, pids, plain},
        {"no processes", plain, 0, true, {}, plain},
        {"other words", plain + " From the rule \u201cX\u201d", 0, true, pids, plain + " From the rule \u201cX\u201d"},
    };
    for (const Case& c : cases) {
        ActionLog log;
        LogEntry e = entry(1, at(2026, 3, 10, 9, 0));
        e.note = c.note;
        e.error = c.error;
        if (c.with_action) e.action = LogAction{ActionKind::Pause, 5};
        e.pids = c.pids;
        log.entries = {e};
        const std::vector<ActionLogRow> rows = action_log_rows(log, nullptr, clock_now);
        EXPECT_EQ(rows[1].note, c.shown) << c.name;
        // has_error is reported as 1 or 0, not as the error code.
        EXPECT_EQ(rows[1].has_error, c.error != 0 ? 1 : 0) << c.name;
    }
}

// A startup entry or window changed again later: only the newest change offers its undo, which
// puts back what the user last did; an undo the caller says it would refuse is not offered.
TEST(ActionLogPage, AChangeMadeAgainOrRefusedOffersNoUndo) {
    const ProcessId window_owner{11, 110};
    // Only the window owner is running, so both window changes can still be undone unless they are
    // superseded.
    const Snapshot latest = running({member(11, 110, false)});
    const auto change = [](uint64_t id, UndoChange undo) {
        LogEntry e = entry(id, at(2026, 3, 10, 9, 0));
        e.undo = std::move(undo);
        return e;
    };
    ActionLog log;
    log.entries = {change(1, {ChangeKind::On, "startup", "service|a", "b"}),
                   change(2, {ChangeKind::On, "startup", "service|b", "b"}),
                   change(3, {ChangeKind::Off, "startup", "service|a", "b"}),
                   change(4, {ChangeKind::Unpin, "window", "5|11", ""}),
                   change(5, {ChangeKind::Unpin, "window", "5|11", ""}),
                   change(6, {ChangeKind::On, "startup", "service|c", "b"})};
    // Only the window changes, entries 4 and 5, name a process. The earlier "pinned, ended" case
    // shows that such an undo is dropped once its process ends.
    for (LogEntry& e : log.entries)
        if (e.id >= 4 && e.id <= 5) e.pids = {window_owner};
    // Entry 3 changes the same target as entry 1, and entry 5 the same as entry 4, so 1 and 4 are
    // superseded. The kind does not matter: 1 turns on and 3 turns off. Entries 2 and 6 change
    // targets no later entry touches.
    EXPECT_EQ(superseded_changes(log), (std::set<uint64_t>{1, 4}));
    // Returning true marks an undo as refused. Every entry in this log holds an UndoChange, so
    // std::get cannot throw here.
    const auto refuses_c = [](const LogEntry& e) { return std::get<UndoChange>(e.undo).target == "service|c"; };
    std::vector<std::string> labels;
    for (const ActionLogRow& row : action_log_rows(log, &latest, clock_now, refuses_c))
        if (row.is_entry) labels.push_back(std::to_string(row.id) + " " + row.undo_label);
    // Entry 6 is the newest change to its target, but it is refused, so it gets no label. Entries
    // 4 and 1 get none because they are superseded.
    EXPECT_EQ(labels, (std::vector<std::string>{"6 ", "5 Unpin", "4 ", "3 Turn off again", "2 Turn back on", "1 "}));
}
