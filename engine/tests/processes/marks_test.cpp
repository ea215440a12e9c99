#include "processes/marks.h"

#include <limits>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "full_disk.h"
#include "scratch_folder.h"
#include "sys/files.h"
#include "unreadable_file.h"

namespace {

// 2024-01-15 12:00 UTC, a process's start time.
constexpr uint64_t noon = 133'497'936'000'000'000ULL;

// The local day of the fixed start time: the tests' "today" is this day or the one after, so
// they hold in any time zone.
int64_t start_day_of_noon() {
    const std::optional<int64_t> day = start_day(noon);
    EXPECT_TRUE(day.has_value());
    return day.value_or(0);
}

ProcessInfo marked_member(uint64_t start_time, std::vector<std::string> services = {}) {
    ProcessInfo process;
    process.start_time = start_time;
    process.services = std::move(services);
    return process;
}

AppGroup line(std::string key, uint64_t start_time, std::vector<ProcessInfo> members) {
    AppGroup group;
    group.key = std::move(key);
    group.start_time = start_time;
    group.members = std::move(members);
    return group;
}

std::vector<std::string> sorted(const SeenKeySet& keys) {
    std::vector<std::string> list(keys.begin(), keys.end());
    std::sort(list.begin(), list.end());
    return list;
}

}  // namespace

TEST(Marks, TextOfTheFile) {
    SeenMarks marks;
    const std::string header = "# Varnoke: the apps it has seen, with the first and last day. Safe to delete.\n";
    EXPECT_EQ(header.size(), 78u);
    EXPECT_EQ(seen_marks_text(marks), header);

    marks.since = 19'700;
    marks.entries = {
        {"c:\\tools\\app.exe", {19'700, 19'790}},
        {"svc:print spooler", {19'701, 19'701}},
        {"Zed", {-3, 5}},
        {"card:Mail", {19'702, 19'703}},
        {"tab\there", {1, 1}},
        {"line\nfeed", {1, 1}},
        {"carriage\rreturn", {1, 1}},
        {"svc:", {1, 2}},
        {"\xC3\xA9t\xC3\xA9", {4, 4}},
    };
    // Key bytes order: upper case before lower case, a prefix before its longer keys, UTF-8 last.
    const std::string lines =
        "since\t19700\n"
        "Zed\t-3\t5\n"
        "c:\\tools\\app.exe\t19700\t19790\n"
        "card:Mail\t19702\t19703\n"
        "svc:\t1\t2\n"
        "svc:print spooler\t19701\t19701\n"
        "\xC3\xA9t\xC3\xA9\t4\t4\n";
    EXPECT_EQ(seen_marks_text(marks), header + lines);
}

TEST(Marks, ParseTheFile) {
    using Entries = std::map<std::string, SeenDays, std::less<>>;
    struct Case {
        const char* name;
        std::string text;
        std::optional<int64_t> since;
        Entries entries;
    };
    const Case cases[] = {
        {"written form",
         "# Varnoke: the apps it has seen, with the first and last day. Safe to delete.\nsince\t19700\n"
         "app\t19700\t19790\nsvc:x\t19701\t19701\n",
         19'700,
         {{"app", {19'700, 19'790}}, {"svc:x", {19'701, 19'701}}}},
        {"signs", "since\t+7\na\t+1\t-2\n", 7, {{"a", {1, -2}}}},
        {"out of range drops the line", "a\t9223372036854775808\t1\nb\t-9223372036854775808\t9223372036854775807\n",
         std::nullopt, {{"b", {std::numeric_limits<int64_t>::min(), std::numeric_limits<int64_t>::max()}}}},
        {"a sign alone sets nothing", "since\t+\nsince\t\na\t-\t1\n", std::nullopt, {}},
        {"one sign only", "since\t+-3\na\t+-1\t2\nb\t1\t-+2\nc\t--1\t2\n", std::nullopt, {}},
        {"since with a third field is an entry", "since\t5\t6\n", std::nullopt, {{"since", {5, 6}}}},
        {"later lines replace", "since\t1\na\t1\t1\nsince\t2\na\t3\t4\n", 2, {{"a", {3, 4}}}},
        {"comments, short lines, extra fields", "#x\t1\t2\nno tab\nb\t1\na\t1\t2\textra\n", std::nullopt,
         {{"a", {1, 2}}}},
        {"not a number", "a\t1x\t2\nb\t 1\t2\nc\t0x1\t2\n", std::nullopt, {}},
        {"line ends", "a\t1\t2\r\nb\t3\t4", std::nullopt, {{"a", {1, 2}}, {"b", {3, 4}}}},
        {"a carriage return not before a line feed stays", "a\t1\t2\r", std::nullopt, {}},
        {"invalid UTF-8", "\xFF" "app\t1\t2\n\xC3\x28\t3\t4\nok\t5\t6\n", std::nullopt,
         {{"\xEF\xBF\xBD" "app", {1, 2}}, {"\xEF\xBF\xBD(", {3, 4}}, {"ok", {5, 6}}}},
        {"empty", "", std::nullopt, {}},
    };
    for (const auto& c : cases) {
        const SeenMarks marks = parse_seen_marks(c.text);
        EXPECT_EQ(marks.since, c.since) << c.name;
        EXPECT_EQ(marks.entries, c.entries) << c.name;
        EXPECT_FALSE(marks.dirty) << c.name;
        EXPECT_FALSE(marks.path) << c.name;
    }
}

TEST(Marks, TextReadsBack) {
    SeenMarks marks;
    marks.since = -4;
    marks.entries = {{"a", {1, 2}}, {"\xC3\xA9t\xC3\xA9", {-5, 9'000'000'000}}};
    const SeenMarks back = parse_seen_marks(seen_marks_text(marks));
    EXPECT_EQ(back.since, marks.since);
    EXPECT_EQ(back.entries, marks.entries);
}

TEST(Marks, FirstRecordingDayMarksEverythingAndNothingIsNew) {
    const int64_t today = start_day_of_noon();
    SeenMarks marks;
    const std::vector<AppGroup> lines = {
        line("::windows", 0, {marked_member(noon)}),
        line("card:Mail", noon, {marked_member(noon, {"Mail Sync"})}),
    };
    EXPECT_TRUE(mark_seen(marks, lines, today).empty());
    EXPECT_EQ(marks.since, today);
    EXPECT_TRUE(marks.dirty);
    const std::map<std::string, SeenDays, std::less<>> expected = {
        {"::windows", {today, today}},
        {"card:Mail", {today, today}},
        {"svc:mail sync", {today, today}},
    };
    EXPECT_EQ(marks.entries, expected);
}

TEST(Marks, NewToday) {
    const int64_t day = start_day_of_noon();
    SeenMarks marks;
    marks.since = day - 10;
    marks.entries = {{"old", {day - 10, day - 1}}};

    const std::vector<AppGroup> lines = {
        line("old", noon, {marked_member(noon)}),     // seen on an earlier day
        line("fresh", noon, {marked_member(noon)}),   // started today, first seen today
        line("::windows", 0, {marked_member(noon)}),  // no start time: never new
        line("services", 0,
             {marked_member(noon, {"Print Spooler", "Mail Sync"}), marked_member(noon, {"PRINT SPOOLER"}), marked_member(0, {"Other"})}),
    };
    const std::vector<std::string> expected = {"fresh", "svc:mail sync", "svc:print spooler"};
    EXPECT_EQ(sorted(mark_seen(marks, lines, day)), expected);
    EXPECT_EQ(marks.entries.at("old"), (SeenDays{day - 10, day}));
    EXPECT_EQ(marks.entries.count("svc:print spooler"), 1u);
    EXPECT_EQ(marks.entries.count("svc:other"), 1u);
    EXPECT_TRUE(marks.dirty);

    // Every pass of the same day lists them again, and changes nothing.
    marks.dirty = false;
    EXPECT_EQ(sorted(mark_seen(marks, lines, day)), expected);
    EXPECT_FALSE(marks.dirty);

    // The same program, still running from the day before, is not new, though first seen today.
    SeenMarks next;
    next.since = day - 10;
    EXPECT_TRUE(mark_seen(next, {line("fresh", noon, {marked_member(noon, {"Mail Sync"})})}, day + 1).empty());
    EXPECT_EQ(next.entries.at("fresh"), (SeenDays{day + 1, day + 1}));
}

TEST(Marks, LoadAndSave) {
    const ScratchFolder folder;
    const std::string path = join_path(folder.file("new folder"), "seen.txt");

    // A missing file: empty marks that remember the path.
    SeenMarks marks = load_seen_marks(path);
    EXPECT_EQ(marks.path, path);
    EXPECT_FALSE(marks.since);
    EXPECT_TRUE(marks.entries.empty());
    EXPECT_FALSE(marks.dirty);

    // Nothing changed: nothing written.
    ASSERT_TRUE(save_seen_marks(marks, 100));
    EXPECT_FALSE(exists(path));

    // The first snapshot: every line and service, written in a folder made for it.
    EXPECT_TRUE(mark_seen(marks, {line("app", noon, {marked_member(noon, {"Mail Sync"})})}, 100).empty());
    marks.entries["gone"] = {1, 9};  // more than 90 days before day 100
    const Result<void> saved = save_seen_marks(marks, 100);
    ASSERT_TRUE(saved) << saved.error().message;
    EXPECT_FALSE(marks.dirty);
    EXPECT_EQ(read_bytes(path),
              "# Varnoke: the apps it has seen, with the first and last day. Safe to delete.\n"
              "since\t100\napp\t100\t100\nsvc:mail sync\t100\t100\n");
    EXPECT_EQ(temporary_siblings(folder.file("new folder"), "seen.txt"), std::vector<std::string>{});

    const SeenMarks back = load_seen_marks(path);
    EXPECT_EQ(back.since, 100);
    EXPECT_EQ(back.entries, marks.entries);
    EXPECT_FALSE(back.dirty);
}

TEST(Marks, FailedSaveKeepsTheOldFileAndTheDirtyFlag) {
    const ScratchFolder folder;
    const std::string path = folder.file("seen.txt");
    SeenMarks marks = load_seen_marks(path);
    mark_seen(marks, {line("app", 0, {})}, 100);
    ASSERT_TRUE(save_seen_marks(marks, 100));
    const std::string old_text = read_bytes(path);

    // A full disk makes the write fail.
    mark_seen(marks, {line("other", 0, {})}, 101);
    {
        FullDisk full(10);
        const Result<void> failed = save_seen_marks(marks, 101);
        EXPECT_FALSE(failed);
        EXPECT_FALSE(failed.error().message.empty());
    }
    EXPECT_TRUE(marks.dirty);
    EXPECT_EQ(read_bytes(path), old_text);
    EXPECT_EQ(temporary_siblings(folder.path(), "seen.txt"), std::vector<std::string>{});

    // The next save writes again.
    ASSERT_TRUE(save_seen_marks(marks, 101));
    EXPECT_FALSE(marks.dirty);
    EXPECT_NE(read_bytes(path).find("other\t101\t101\n"), std::string::npos);
}

TEST(Marks, UnreadableFileGivesEmptyMarks) {
    const ScratchFolder folder;
    // A folder cannot be read as a file.
    const SeenMarks marks = load_seen_marks(folder.path());
    EXPECT_EQ(marks.path, folder.path());
    EXPECT_FALSE(marks.since);
    EXPECT_TRUE(marks.entries.empty());
    EXPECT_FALSE(marks.dirty);
    EXPECT_TRUE(marks.unread);
    EXPECT_FALSE(load_seen_marks(folder.file("missing.txt")).unread);
}

// A file that could not be read at start is never written over with the marks of this run
// alone: saving waits until it reads, then keeps the file's marks with the new ones.
TEST(Marks, AnUnreadableFileIsNeverOverwritten) {
    const ScratchFolder folder;
    const std::string path = folder.file("seen.txt");
    SeenMarks earlier;
    earlier.path = path;
    earlier.since = 10;
    for (int i = 0; i < 25; ++i) earlier.entries[fmt::format("app{:02}", i)] = {20 + i, 90};
    earlier.dirty = true;
    ASSERT_TRUE(save_seen_marks(earlier, 100));

    UnreadableFile unreadable(path);
    SeenMarks marks = load_seen_marks(path);
    EXPECT_TRUE(marks.unread);
    EXPECT_TRUE(marks.entries.empty());
    mark_seen(marks, {line("app03", 0, {}), line("new app", 0, {})}, 100);
    EXPECT_FALSE(save_seen_marks(marks, 100));
    EXPECT_TRUE(marks.dirty);
    EXPECT_TRUE(unreadable.restore());

    ASSERT_TRUE(save_seen_marks(marks, 100));
    const SeenMarks back = load_seen_marks(path);
    EXPECT_EQ(back.since, 10);
    EXPECT_EQ(back.entries.size(), 26u);
    EXPECT_EQ(back.entries.at("app03"), (SeenDays{23, 100}));
    EXPECT_EQ(back.entries.at("app24"), (SeenDays{44, 90}));
    EXPECT_EQ(back.entries.at("new app"), (SeenDays{100, 100}));
}

// Two copies of one data folder each save their marks: a save takes in what the other wrote
// since its own read, and while another copy holds the file's lock nothing is written.
TEST(Marks, TwoCopiesSavesAreMergedUnderTheLock) {
    const ScratchFolder folder;
    const std::string path = folder.file("seen.txt");
    SeenMarks first = load_seen_marks(path);
    SeenMarks second = load_seen_marks(path);
    mark_seen(first, {line("first's", 0, {}), line("both", 0, {})}, 100);
    mark_seen(second, {line("second's", 0, {}), line("both", 0, {})}, 101);
    ASSERT_TRUE(save_seen_marks(first, 100));
    ASSERT_TRUE(save_seen_marks(second, 101));
    const SeenMarks back = load_seen_marks(path);
    EXPECT_EQ(back.since, 100);
    EXPECT_EQ(back.entries.at("first's"), (SeenDays{100, 100}));
    EXPECT_EQ(back.entries.at("second's"), (SeenDays{101, 101}));
    EXPECT_EQ(back.entries.at("both"), (SeenDays{100, 101}));

    Result<FileLock> held = try_lock_file(folder.file("seen.lock"));
    ASSERT_TRUE(held);
    const std::string before = read_bytes(path);
    mark_seen(first, {line("later", 0, {})}, 102);
    const Result<void> refused = save_seen_marks(first, 102);
    ASSERT_FALSE(refused);
    EXPECT_NE(refused.error().message.find("another copy of Varnoke is saving it"), std::string::npos);
    EXPECT_EQ(read_bytes(path), before);
    EXPECT_TRUE(first.dirty);
    held->release();
    ASSERT_TRUE(save_seen_marks(first, 102));
    EXPECT_EQ(load_seen_marks(path).entries.size(), 4u);
}

TEST(Marks, MarksWithoutAPathAreOnlyTrimmed) {
    SeenMarks marks;
    marks.entries = {{"old", {1, 1}}, {"new", {200, 200}}};
    marks.dirty = true;
    ASSERT_TRUE(save_seen_marks(marks, 200));
    EXPECT_FALSE(marks.dirty);
    EXPECT_EQ(marks.entries.size(), 1u);
}

TEST(Marks, TrimKeepsNinetyDays) {
    const int64_t today = 20'000;
    SeenMarks marks;
    marks.entries = {
        {"90 days", {19'000, today - 90}},
        {"91 days", {19'000, today - 91}},
        {"future", {19'000, today + 5}},
        {"far past", {19'000, std::numeric_limits<int64_t>::min()}},
    };
    trim_seen_marks(marks, today);
    const std::map<std::string, SeenDays, std::less<>> expected = {
        {"90 days", {19'000, today - 90}},
        {"future", {19'000, today + 5}},
    };
    EXPECT_EQ(marks.entries, expected);
}

TEST(Marks, SaveCadence) {
    struct Pass {
        double seconds;
        int64_t day;
        bool saves;
    };
    // Passes 20 seconds apart across midnight: the first pass of the new day saves at once.
    const Pass midnight[] = {
        {1'000, 7, true},  // the first pass
        {1'020, 7, false},
        {1'040, 8, true},
        {1'060, 8, false},
        {1'080, 8, false},
        {1'100, 8, true},  // 60 seconds after the previous save
    };
    SeenSaveCadence cadence;
    for (const auto& p : midnight) EXPECT_EQ(seen_save_due(cadence, p.seconds, p.day), p.saves) << p.seconds;

    const Pass minute[] = {
        {10, 1, true},
        {69.9, 1, false},
        {70, 1, true},
        {65, 1, false},  // a clock that went back: no time passed
        {129.9, 1, false},
        {130, 1, true},
    };
    SeenSaveCadence other;
    for (const auto& p : minute) EXPECT_EQ(seen_save_due(other, p.seconds, p.day), p.saves) << p.seconds;
}

TEST(Marks, LookUps) {
    std::vector<AppGroup> lines = {line("card:Mail", 0, {}), line("card:mail", 0, {}), line("card:Mail", 0, {})};
    lines[2].name = "second";
    EXPECT_EQ(find_app_by_key(lines, "card:Mail"), &lines[0]);
    EXPECT_EQ(find_app_by_key(lines, "card:mail"), &lines[1]);
    EXPECT_EQ(find_app_by_key(lines, "CARD:MAIL"), nullptr);
    EXPECT_EQ(find_app_by_key({}, "card:Mail"), nullptr);

    const SeenKeySet keys = {"card:Mail", "svc:print spooler"};
    EXPECT_TRUE(seen_contains(keys, "card:Mail"));
    EXPECT_FALSE(seen_contains(keys, "card:mail"));
    EXPECT_FALSE(seen_contains({}, "card:Mail"));

    EXPECT_TRUE(has_service_key(keys, {"Mail Sync", "Print Spooler"}));
    EXPECT_FALSE(has_service_key(keys, {"svc:print spooler"}));
    EXPECT_FALSE(has_service_key(keys, {}));
    EXPECT_FALSE(has_service_key({}, {"Print Spooler"}));
    EXPECT_TRUE(has_service_key({"svc:\xC3\xA9t\xC3\xA9"}, {"\xC3\x89T\xC3\x89"}));  // full Unicode lower case
}
