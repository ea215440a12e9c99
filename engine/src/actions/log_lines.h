#pragma once
// The action log's records (an entry, its action and what undoes it) and their text: one line
// of TAB-separated key=value fields per entry in actions.log, and a file's text read back.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "base/process_id.h"
#include "sys/process_facts.h"
#include "sys/program_file.h"
#include "sys/run_as.h"

// The kinds of process action; the values are stored.
enum class ActionKind : uint32_t {
    End = 0,
    EndTree = 1,
    Pause = 2,
    Resume = 3,
    LimitCores = 4,
    RestoreCores = 5,
    LowerPriority = 6,
    RestorePriority = 7,
    SafeStop = 8,
    StartAgain = 9,
};

// An entry's process action. number: the minutes of a timed pause (0 = until resumed), the
// cores that limit-cores allows (at least 1); the other kinds ignore it.
struct LogAction {
    ActionKind kind = ActionKind::End;
    uint32_t number = 0;
    bool operator==(const LogAction&) const = default;
};

// "end", "pause" or "pause:15", "limit-cores:2" (always with its number), ...
std::string action_name(ActionKind kind, uint32_t number);

// The kind whose bare name is exactly name (no number part, case-sensitive), or none.
std::optional<ActionKind> parse_action_name(std::string_view name);

// How an entry is undone; the variant's index is the stored tag.
enum class ChangeKind : uint32_t { On = 0, Off = 1, Unpin = 2 };

struct UndoNone {
    bool operator==(const UndoNone&) const = default;
};
// Resumes the entry's processes.
struct UndoResume {
    bool operator==(const UndoResume&) const = default;
};
// Each changed process with the Windows priority class it had before.
struct UndoPriority {
    std::vector<std::pair<ProcessId, uint32_t>> before;
    bool operator==(const UndoPriority&) const = default;
};
// Each changed process with the processor affinity mask it had before.
struct UndoCores {
    std::vector<std::pair<ProcessId, uint64_t>> before;
    bool operator==(const UndoCores&) const = default;
};
// Starts the program again.
struct UndoStart {
    std::string path;                   // the program file
    std::string cmd;                    // the full command line
    std::optional<std::string> folder;  // the working folder; may be present and empty
    bool admin = false;                 // start it elevated
    // The program file that was ended; none: not noted (lines of older versions), which gives
    // it no administrator rights.
    std::optional<FileIdentity> file = std::nullopt;
    // Linux: the user, group and groups it ran as; none: not noted.
    std::optional<RunAs> run_as = std::nullopt;
    bool operator==(const UndoStart&) const = default;
};
// Switches a startup entry or a window back. what names the code that undoes it ("startup",
// "window"); target and before are in that code's own text form.
struct UndoChange {
    ChangeKind change = ChangeKind::On;
    std::string what;
    std::string target;
    std::string before;
    bool operator==(const UndoChange&) const = default;
};
using UndoData = std::variant<UndoNone, UndoResume, UndoPriority, UndoCores, UndoStart, UndoChange>;

inline bool has_undo(const UndoData& undo) { return !std::holds_alternative<UndoNone>(undo); }

// One entry of the log. A value record: copies share nothing.
struct LogEntry {
    uint64_t id = 0;                  // 1 or more, unique in the log; given by log_append
    uint64_t when = 0;                // Windows file time (UTC)
    std::optional<LogAction> action;  // absent for notices, startup changes, window actions
    std::string name;                 // the target as the user sees it
    std::string image;                // the target program's file name
    std::vector<ProcessId> pids;      // the processes the action reached
    uint32_t total = 0;               // the processes it was meant for
    std::string text;                 // the headline; never empty
    std::string note;                 // how it went; may be empty
    uint64_t undoes = 0;              // the entry this one undid; 0 = none
    uint64_t until = 0;               // end of a timed pause (file time); 0 = none
    uint32_t error = 0;               // Windows error code of a failure; 0 = none
    uint64_t rule = 0;                // the rule that caused it; 0 = none
    UndoData undo;
    // The line's fields this version does not take, "key=value" as read (escaped, the bytes
    // unchanged), in line order but an action first: fields of keys it does not know, and of
    // known keys whose value it does not take (an action or undo kind of another version, an
    // undo's fields that the undo read does not use). Written back after the known ones, an
    // "action" field in place of the absent action, so that a rewrite keeps them.
    std::vector<std::string> kept_fields;

    bool operator==(const LogEntry&) const = default;
};

// The first line of a file written whole.
inline constexpr std::string_view log_header =
    "# Varnoke action log. One action per line. Written by Varnoke; safe to delete.";

// Ids of actions.log and rules.txt run from 1 to this; a line with an id outside that is
// damaged. The largest number of 64 bits is left out, so that the id after any id read fits.
inline constexpr uint64_t largest_line_id = UINT64_MAX - 1;

// The longest field of a line of actions.log or rules.txt, as written (escaped), that is read: a
// Windows command line escaped fits. A longer field makes its line unreadable, so that one field
// cannot cost the program gigabytes.
inline constexpr size_t largest_line_field = 128 << 10;

// The id after largest, or none when it would pass largest_line_id.
inline std::optional<uint64_t> next_line_id(uint64_t largest) {
    if (largest >= largest_line_id) return std::nullopt;
    return largest + 1;
}

// The highest number at most largest that a field of key in the line gives, read as an id is
// (unescaped, decimal); none when no such field gives one. A line that gives no entry or rule
// still carries the id it was written with: the ids given next pass it, so that no two lines of
// a file carry one id.
std::optional<uint64_t> line_id_field(std::string_view line, std::string_view key,
                                      uint64_t largest = largest_line_id);

// Value escaping of actions.log and rules.txt: backslash, TAB, LF and CR become "\\", "\t",
// "\n" and "\r". Unescaping turns a backslash and any other character into that character and
// drops a lone backslash at the end.
std::string escape_log_value(std::string_view text);
std::string unescape_log_value(std::string_view text);

// Appends one "key=value" field, the value escaped, after a TAB unless the line is empty.
void append_log_field(std::string& line, std::string_view key, std::string_view value);

// The entry as one line of TAB-separated key=value fields, without a line end.
std::string write_log_line(const LogEntry& entry);

// One line back into an entry, or nothing when the line is skipped: a header or comment, a
// field without "=" or longer than largest_line_field, a bad number or identity list, no id or one past largest_line_id, or no
// text, or a key holding a line end. A bad action name or undo kind only loses that part. The
// texts taken are made valid UTF-8 (U+FFFD), but for the name, the image and the undo's path,
// command line and folder, which keep their bytes (a Linux file name need not be UTF-8); what is
// not taken goes to kept_fields as it is.
std::optional<LogEntry> parse_log_line(std::string_view line);

// A line of a file that gives no entry: one that is neither blank nor a comment (damaged, with a
// field longer than largest_line_field, or with the id of a line above it), or a comment line
// other than the header. Kept as it is: a rewrite puts it back where it was among the entries.
struct UnreadableLogLine {
    uint64_t after = 0;    // the largest id of the lines above it that give an entry; 0 = none
    std::string text;      // the line's bytes as read, a CR before its LF included, without the LF
    bool comment = false;  // a comment line: kept, never counted as unreadable

    bool operator==(const UnreadableLogLine&) const = default;
};

// A file's text read back: every entry (invalid UTF-8 in its texts becomes U+FFFD), sorted by
// id, of lines with the same id the one nearer the top; and the lines that give none (comments
// but the header, and unreadable lines, the lower lines of a repeated id among them), in file
// order.
struct LogText {
    std::vector<LogEntry> entries;
    std::vector<UnreadableLogLine> unreadable;
};
LogText read_log_text(std::string_view text);

// The highest id of the entries (sorted by id) and of the "id" fields of the unreadable lines
// but comments (line_id_field): a new entry's id follows it.
uint64_t last_log_id(const std::vector<LogEntry>& entries, const std::vector<UnreadableLogLine>& unreadable);

// A whole file: the header, then the entries' lines in the order given, each unreadable line put
// back before the first entry whose id is above its `after` (after the last entry when none is),
// every line ended by LF.
std::string log_file_text(const std::vector<LogEntry>& entries, const std::vector<UnreadableLogLine>& unreadable);
