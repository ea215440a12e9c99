#include "settings/merged_save.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "scratch_folder.h"

namespace {

FileLook look(std::optional<std::string> text, uint64_t modified = 7) {
    FileLook l;
    if (text) l.stamp = FileStamp{text->size(), modified};
    l.text = std::move(text);
    return l;
}

}  // namespace

// Two looks a pause apart show a file nobody writes only when they agree and it ends as every
// save ends it; an empty file or one cut part-way through a line may be a write under way, and
// is taken as it is only on the last try.
TEST(MergedSave, WhenTwoLooksShowASettledFile) {
    struct Case {
        const char* name;
        FileLook earlier, later;
        bool last;
        bool settled;
    };
    const Case cases[] = {
        {"the same whole text", look("a=1\n"), look("a=1\n"), false, true},
        {"missing both times", look(std::nullopt), look(std::nullopt), false, true},
        {"bytes that differ", look("a=1\n"), look("a=2\n"), false, false},
        {"a time that differs", look("a=1\n", 7), look("a=1\n", 8), false, false},
        {"there, then missing", look("a=1\n"), look(std::nullopt), true, false},
        {"emptied, maybe to be written", look(""), look(""), false, false},
        {"cut part-way through a line", look("a=1\nb="), look("a=1\nb="), false, false},
        {"empty on the last try", look(""), look(""), true, true},
        {"no last line end on the last try", look("a=1"), look("a=1"), true, true},
        {"differing on the last try", look("a=1"), look("a=12"), true, false},
    };
    for (const Case& c : cases) EXPECT_EQ(looks_settled(c.earlier, c.later, c.last), c.settled) << c.name;
}

// Another writer replaces the file after the save read it and before its rename: the save
// merges again over what that writer wrote, and writes the merge of that.
TEST(MergedSave, AFileChangedBeforeTheRenameIsMergedAgain) {
    ScratchFolder folder;
    const std::string path = folder.file("notes.txt");
    write_bytes(path, "first\n");
    std::vector<std::string> merged_over;
    const MergedSave save = save_merged(path, 1000, 1, [&](const FileLook& now) -> std::optional<std::string> {
        merged_over.push_back(now.text.value_or("(missing)"));
        if (merged_over.size() == 1) write_bytes(path, "editor's\n");
        return *now.text + "mine\n";
    });
    EXPECT_EQ(save.step, MergedSave::Saved);
    EXPECT_EQ(merged_over, (std::vector<std::string>{"first\n", "editor's\n"}));
    EXPECT_EQ(read_bytes(path), "editor's\nmine\n");
    EXPECT_EQ(save.text, "editor's\nmine\n");
    ASSERT_TRUE(save.stamp);
    EXPECT_EQ(save.stamp->size, read_bytes(path).size());
}

// A file that changes under every merge is left as the other writer made it, and the save says
// why; a merge that finds the file saying it all writes nothing.
TEST(MergedSave, AFileThatKeepsChangingIsLeftAsItIs) {
    ScratchFolder folder;
    const std::string path = folder.file("notes.txt");
    write_bytes(path, "0\n");
    int merges = 0;
    const MergedSave save = save_merged(path, 1000, 1, [&](const FileLook&) -> std::optional<std::string> {
        write_bytes(path, std::to_string(++merges) + "\n");
        return "mine\n";
    });
    EXPECT_EQ(save.step, MergedSave::KeptChanging);
    EXPECT_EQ(save.error.message, "Could not save " + path + ": another program kept changing it, so it is left as it is.");
    EXPECT_EQ(merges, merge_tries);
    EXPECT_EQ(read_bytes(path), std::to_string(merge_tries) + "\n");

    const MergedSave same = save_merged(path, 1000, 1, [](const FileLook&) { return std::optional<std::string>(); });
    EXPECT_EQ(same.step, MergedSave::Saved);
    EXPECT_FALSE(same.text);
    EXPECT_EQ(read_bytes(path), std::to_string(merge_tries) + "\n");
}
