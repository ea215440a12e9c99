/*
 * Checks the three strings short_trace_words returns. The activity sentence says what moved. The
 * text line says what was watched. The note is the activity sentence followed by the rule's name
 * in curly quotes. In network mode each counted pid is looked up in the snapshot's app groups to
 * find a name. In file mode the watched app's name is passed in, and device paths are turned into
 * drive paths through the drive list.
 */
#include "activity/short_trace.h"

#include <gtest/gtest.h>

namespace {

// Builds a group with a single member whose key and name are the same text, so a pid in the counts
// resolves to that name.
AppGroup app(std::string name, uint32_t pid) {
    AppGroup g;
    g.key = name;
    g.name = std::move(name);
    ProcessInfo m;
    m.pid = pid;
    g.members.push_back(m);
    return g;
}

TraceCounts with_files(const std::vector<std::pair<std::string, FileIo>>& files) {
    TraceCounts counts;
    // Every path goes under pid 7, the only pid the file cases pass in.
    for (const auto& [path, io] : files) counts.files[7][std::make_shared<const std::string>(path)] = io;
    return counts;
}

}  // namespace

TEST(ShortTrace, NetworkMode) {
    Snapshot snapshot;
    snapshot.apps = {app("Quiet", 1), app("Browser", 2), app("Sync", 3), app("Mail", 4)};
    TraceCounts counts;
    const std::vector<uint32_t> none;
    ShortTraceWords words = short_trace_words(counts, &snapshot, {}, true, "", none, "Network above 1 MB/s");
    EXPECT_EQ(words, (ShortTraceWords{"No app sent or received anything while Varnoke watched.",
                                      "Watched the network for 10 seconds.",
                                      "No app sent or received anything while Varnoke watched. From the rule "
                                      "\u201cNetwork above 1 MB/s\u201d"}));
    // Browser's 1024 plus 1048575 bytes make 1049599, which is shown as 1.0 MB.
    counts.network[2] = {1024, 1048575, {}};
    EXPECT_EQ(short_trace_words(counts, &snapshot, {}, true, "", none, "r").activity,
              "Most of it was Browser: 1.0 MB in 10 seconds.");
    // Mail's single byte does not appear in the sentence below.
    counts.network[3] = {1023, 0, {}};
    counts.network[4] = {1, 0, {}};
    EXPECT_EQ(short_trace_words(counts, &snapshot, {}, true, "", none, "r").activity,
              "Most of it was Browser: 1.0 MB in 10 seconds. Then Sync: 1023 bytes.");
    // With no snapshot, the same nonzero counts give the nothing-sent sentence.
    EXPECT_EQ(short_trace_words(counts, nullptr, {}, true, "", none, "r").activity,
              "No app sent or received anything while Varnoke watched.");
}

TEST(ShortTrace, FilesMode) {
    const std::vector<uint32_t> pids = {7};
    const std::vector<DriveDevice> drives = {{"\\Device\\V1", "C:"}};
    struct Case {
        std::vector<std::pair<std::string, FileIo>> files;
        const char* activity;
    };
    // FileIo is {read, written}, and the larger side is the one named: {1024, 1024} reads as a
    // write, while {2048, 1024} reads as a read. KB rounds down, so 9000 bytes shows as 8 KB. The
    // empty path stands for files that were already open.
    const Case cases[] = {
        {{}, "It did not read or write any files while Varnoke watched."},
        {{{"\\Device\\V1\\a.db", {1024, 1024}}}, "Wrote 1 KB to C:\\a.db."},
        {{{"\\Device\\V1\\a.db", {2048, 1024}}}, "Read 2 KB from C:\\a.db."},
        {{{"", {0, 1048576}}}, "Wrote 1.0 MB to files it already had open."},
        {{{"\\Device\\V1\\a", {9000, 0}}, {"\\Device\\V1\\b", {1023, 0}}}, "Read 8 KB from C:\\a. 1023 bytes read from 1 other file."},
        {{{"\\Device\\V1\\a", {9000, 0}}, {"\\Device\\V1\\b", {0, 10}}, {"\\Device\\V1\\c", {0, 20}}},
         "Read 8 KB from C:\\a. 30 bytes written to 2 other files."},
        {{{"\\Device\\V1\\a", {9000, 0}}, {"\\Device\\V1\\b", {5, 10}}, {"\\Device\\V1\\c", {0, 20}}},
         "Read 8 KB from C:\\a. 5 bytes read and 30 bytes written in 2 other files."},
    };
    for (const Case& c : cases) {
        const ShortTraceWords words = short_trace_words(with_files(c.files), nullptr, drives, false, "Editor", pids, "Disk");
        EXPECT_EQ(words.activity, c.activity);
        EXPECT_EQ(words.text, "Watched the files of Editor for 10 seconds.");
        EXPECT_EQ(words.note, std::string(c.activity) + " From the rule \u201cDisk\u201d");
    }
}
