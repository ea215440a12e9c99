/*
 * Tests the shared helpers behind the four benchmark result files, and how each file's append uses
 * them. It covers joining names into a readable list, trimming a list to its last ten results, and
 * writing lines into a folder that does not exist yet. Lines read back with either line ending.
 * Adding a result keeps notes and foreign lines, and a folder in the file's place is reported in
 * its own words.
 */
#include "benchmarks/result_file.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "benchmarks/drive_results.h"
#include "benchmarks/memory_results.h"
#include "benchmarks/speedtest_results.h"
#include "benchmarks/stress_results.h"
#include "scratch_folder.h"
#include "sys/files.h"
#include "sys/held_data_folder.h"

// Names are trimmed, blanks dropped and exact repeats removed, while case still keeps names apart;
// the last two join with "and" and earlier ones with commas.
TEST(ResultFile, JoinNames) {
    const struct {
        std::vector<std::string> names;
        std::string joined;
    } cases[] = {
        {{}, ""},
        {{" ", ""}, ""},
        {{"Frankfurt"}, "Frankfurt"},
        {{"A", " A ", "B"}, "A and B"},
        {{"Frankfurt", "Paris", "London"}, "Frankfurt, Paris and London"},
        {{"a", "A"}, "a and A"},
    };
    for (const auto& c : cases) EXPECT_EQ(join_names(c.names), c.joined);
}

TEST(ResultFile, KeepsTheLastTen) {
    std::vector<int> results;
    for (int i = 0; i < 12; ++i) results.push_back(i);
    // Twelve values 0 to 11 lose the oldest two, leaving 2 to 11.
    keep_last_results(results);
    ASSERT_EQ(results.size(), 10u);
    EXPECT_EQ(results.front(), 2);
    EXPECT_EQ(results.back(), 11);
}

TEST(ResultFile, WritesIntoAMissingFolderAndReadsBack) {
    ScratchFolder folder;
    const std::string path = join_path(folder.file("new"), "tests.txt");
    // A missing file reads as no lines.
    EXPECT_TRUE(read_result_lines(path).empty());
    ASSERT_TRUE(write_result_lines(path, {"one", "", "three"}));
    // Every line, empty ones included, ends with a newline.
    EXPECT_EQ(read_file_shared(path).value(), "one\n\nthree\n");
    EXPECT_EQ(read_result_lines(path), (std::vector<std::string>{"one", "", "three"}));
}

TEST(ResultFile, CrlfAndAMissingLastLineEnd) {
    ScratchFolder folder;
    const std::string path = folder.file("tests.txt");
    // A CRLF line and a last line without a line end both read back as plain lines.
    ASSERT_TRUE(write_file_atomically(path, "a\r\nb"));
    EXPECT_EQ(read_result_lines(path), (std::vector<std::string>{"a", "b"}));
}

// Adding a result to any of the four files keeps its notes, its lines that give no result and the
// fields of another version on the results kept, as they were: only the oldest result's line goes.
TEST(ResultFile, AnAppendKeepsWhatItDoesNotTake) {
    ScratchFolder folder;
    const struct {
        const char* file;
        std::string line;  // a result's line with the time 6
        std::function<bool(const std::string& path, const std::string& line)> append;
    } cases[] = {
        {"memorytests.txt", "6 read=200 threads=4",
         [](const std::string& path, const std::string& line) {
             return append_memory_result(path, *parse_memory_line(line)).ok();
         }},
        {"speedtests.txt", "6 down=200 used=1",
         [](const std::string& path, const std::string& line) {
             return append_speed_result(path, *parse_speed_line(line)).ok();
         }},
        {"drivetests.txt", "6 volume=C: model=X r=1,-,-,- w=-,-,-,-",
         [](const std::string& path, const std::string& line) {
             return append_drive_result(path, *parse_drive_line(line)).ok();
         }},
        {"stresstests.txt", "6 seconds=60 planned=60 threads=16 errors=0 kind=SSE2",
         [](const std::string& path, const std::string& line) {
             std::vector<StressResult> shown;
             // record_stress_test returns an empty notice on success, so empty means it worked.
             return record_stress_test(path, *parse_stress_line(line), shown).empty();
         }},
    };
    for (const auto& c : cases) {
        const std::string path = folder.file(c.file);
        // Copies the sample line with another time by replacing its first character, the 6.
        const auto at = [&](uint64_t time) { return std::to_string(time) + c.line.substr(1); };
        // A line from another version: the time-5 result plus an unknown key whose value holds raw
        // bytes and a backslash. It must stay byte for byte.
        const std::string foreign = at(5) + " future=\xff\\q";
        std::string text = "# my notes\n" + at(1) + "\nnot a result\n" + foreign + "\n";
        // The file now holds a note, a non-result line and ten results: times 1, 5 and 7 to 14.
        for (uint64_t time = 7; time <= 14; ++time) text += at(time) + "\n";
        write_bytes(path, text);
        // Adding time 20 to ten results pushes out the oldest, the time-1 line.
        ASSERT_TRUE(c.append(path, at(20))) << c.file;
        const std::string written = read_bytes(path);
        EXPECT_TRUE(written.starts_with("# my notes\nnot a result\n" + foreign + "\n" + at(7) + "\n")) << written;
        // Twelve lines: the note, the non-result line, time 5, times 7 to 14 and the new 20.
        EXPECT_EQ(std::count(written.begin(), written.end(), '\n'), 12) << written;
    }
}

// A folder where a result file should be: the result is not kept, the folder stays, and both the
// notice and the reading say it is a folder, not the system's reason (a link, access refused).
TEST(ResultFile, AFolderInTheFilesPlaceIsSaidToBeOne) {
    ScratchFolder folder;
    const struct {
        const char* file;
        std::function<std::string(const std::string& path)> keep;  // the notice
        std::function<void(const std::string& path, std::string* unread)> read;
    } cases[] = {
        {"memorytests.txt",
         [](const std::string& path) {
             std::vector<MemoryResult> shown;
             return keep_memory_result(path, *parse_memory_line("6 read=200 threads=4"), shown);
         },
         [](const std::string& path, std::string* unread) { read_memory_results(path, unread); }},
        {"speedtests.txt",
         [](const std::string& path) {
             std::vector<SpeedResult> shown;
             // For speed results the append and keep_shown_result are called as two steps.
             return keep_shown_result(append_speed_result(path, *parse_speed_line("6 down=200 used=1")),
                                      *parse_speed_line("6 down=200 used=1"), shown);
         },
         [](const std::string& path, std::string* unread) { read_speed_results(path, unread); }},
        {"drivetests.txt",
         [](const std::string& path) {
             std::vector<DriveResult> shown;
             return keep_drive_result(path, *parse_drive_line("6 volume=C: model=X r=1,-,-,- w=-,-,-,-"), shown);
         },
         [](const std::string& path, std::string* unread) { read_drive_results(path, unread); }},
        {"stresstests.txt",
         [](const std::string& path) {
             std::vector<StressResult> shown;
             return record_stress_test(
                 path, *parse_stress_line("6 seconds=60 planned=60 threads=16 errors=0 kind=SSE2"), shown);
         },
         [](const std::string& path, std::string* unread) { parse_stress_log(path, unread); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        const std::string path = folder.file(c.file);
        // create_folders makes a folder at the very path where the file should be.
        ASSERT_TRUE(create_folders(path));
        EXPECT_EQ(c.keep(path), "The result could not be kept: " + path + " is a folder, not a file.");
        // The failed keep leaves that folder in place.
        EXPECT_EQ(path_kind(path), PathKind::Folder);
        std::string unread;
        c.read(path, &unread);
        // Reading fills unread with the same folder wording rather than the system's reason.
        EXPECT_EQ(unread, "Could not read " + path + ": it is a folder, not a file.");
    }
}
