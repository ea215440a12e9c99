/*
 * Tests mapping NT device paths to drive-letter paths, grouping per-process file byte counts into
 * per-path totals, splitting paths, ordering named amounts, and wording byte sizes. Grouping takes
 * the per-pid trace map, a pid list and the volume map, and uses device_path_to_dos to merge
 * paths.
 */
#include "activity/file_activity.h"

#include <gtest/gtest.h>

namespace {

// Volume10 is listed ahead of Volume3 and Volume1, so the cases below show that a volume matches
// only on a whole name.
const std::vector<DriveDevice> volumes = {{"\\Device\\HarddiskVolume10", "E:"}, {"\\Device\\HarddiskVolume3", "C:"},
                                          {"\\Device\\HarddiskVolume1", "D:"}};

void add(TraceFiles& files, uint32_t pid, const std::string& path, uint64_t read, uint64_t written) {
    // Each call makes a new shared pointer, so equal path texts are separate keys until grouping
    // compares the text.
    files[pid][std::make_shared<const std::string>(path)] = {read, written};
}

}  // namespace

TEST(FileActivity, DevicePathToDos) {
    const std::pair<const char*, const char*> cases[] = {
        {"\\Device\\HarddiskVolume3", "C:"},
        {"\\Device\\HarddiskVolume3\\Users\\a.txt", "C:\\Users\\a.txt"},
        {"\\device\\harddiskvolume3\\A.TXT", "C:\\A.TXT"},
        {"\\Device\\HarddiskVolume1\\x", "D:\\x"},
        {"\\Device\\HarddiskVolume10\\x", "E:\\x"},
        {"\\Device\\HarddiskVolume30\\x", "\\Device\\HarddiskVolume30\\x"},
        {"\\??\\C:\\x", "C:\\x"},
        {"\\??\\", ""},
        {"\\\\server\\share\\x", "\\\\server\\share\\x"},
        {"", ""},
    };
    for (const auto& [path, dos] : cases) EXPECT_EQ(device_path_to_dos(path, volumes), dos) << path;
}

TEST(FileActivity, GroupsOverProcessesAndCase) {
    TraceFiles files;
    add(files, 1, "\\Device\\HarddiskVolume3\\A.txt", 10, 0);
    add(files, 2, "\\Device\\HarddiskVolume3\\a.TXT", 5, 5);
    add(files, 1, "\\Device\\HarddiskVolume3\\opened.txt", 0, 0);
    add(files, 1, "", 30, 0);
    add(files, 1, "\\Device\\HarddiskVolume3\\b.txt", 7, 0);
    add(files, 2, "\\Device\\HarddiskVolume3\\B2.txt", 0, 7);
    add(files, 3, "\\Device\\HarddiskVolume3\\elsewhere.txt", 99, 0);
    // Pid 3 is not listed, so its file is ignored. Pid 4 has no files.
    const std::vector<uint32_t> pids = {1, 2, 4};
    // A.txt and a.TXT merge across pids 1 and 2 into 15 read and 5 written, under the A.txt
    // spelling. opened.txt moved no bytes and is dropped, while the empty path is kept. Totals run
    // from 30 to 20 to 7 bytes.
    const std::vector<FileActivity> expected = {
        {"", 30, 0},
        {"C:\\A.txt", 15, 5},
        {"C:\\b.txt", 7, 0},
        {"C:\\B2.txt", 0, 7},
    };
    EXPECT_EQ(group_file_activity(files, pids, volumes), expected);
}

TEST(FileActivity, SplitPathAndOrdering) {
    // The split is at the last backslash. A trailing backslash leaves the whole text as the name,
    // and a lone leading backslash gives an empty folder.
    EXPECT_EQ(split_file_path("C:\\dir\\report.docx"), (FilePathParts{"report.docx", "C:\\dir"}));
    EXPECT_EQ(split_file_path("report.docx"), (FilePathParts{"report.docx", ""}));
    EXPECT_EQ(split_file_path("C:\\dir\\"), (FilePathParts{"C:\\dir\\", ""}));
    EXPECT_EQ(split_file_path("\\x"), (FilePathParts{"x", ""}));
    std::vector<std::pair<std::string, uint64_t>> items = {{"b", 5}, {"a", 5}, {"C", 9}, {"B", 5}};
    // Larger amounts come first. Ties use plain byte order, so "B" comes before "a" and "b".
    sort_by_amount_then_name(items);
    EXPECT_EQ(items, (std::vector<std::pair<std::string, uint64_t>>{{"C", 9}, {"B", 5}, {"a", 5}, {"b", 5}}));
}

TEST(FileActivity, SizeText) {
    // Below 1024 the value is shown in bytes. Kilobytes are whole and rounded down, so 1048575
    // shows as 1023 KB. From 1048576, megabytes are shown with one decimal.
    const std::pair<uint64_t, const char*> cases[] = {
        {0, "0 bytes"}, {1023, "1023 bytes"}, {1024, "1 KB"}, {1048575, "1023 KB"}, {1048576, "1.0 MB"},
    };
    for (const auto& [bytes, text] : cases) EXPECT_EQ(size_text(bytes), text) << bytes;
}
