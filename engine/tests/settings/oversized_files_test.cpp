// Data files far larger than the program writes: each is left unread and untouched, and counts
// as a file that cannot be read. The files are sparse, so 1 GB takes no disk.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>

#include "actions/log.h"
#include "actions/rules_file.h"
#include "processes/marks.h"
#include "scratch_folder.h"
#include "settings/instance.h"
#include "settings/settings.h"
#include "settings/updates.h"
#include "sys/files.h"

namespace {

constexpr uint64_t one_gb = uint64_t(1) << 30;

// A file of size bytes that begins with a line the reader would take.
void make_sparse(const std::string& path, std::string_view first_line, uint64_t size) {
    write_bytes(path, std::string(first_line) + "\n");
    std::filesystem::resize_file(fs_path(path), size);
}

// The first bytes of a file, without reading the rest.
std::string head(const std::string& path, size_t bytes) {
    std::ifstream in(fs_path(path), std::ios::binary);
    std::string text(bytes, '\0');
    in.read(text.data(), static_cast<std::streamsize>(bytes));
    text.resize(static_cast<size_t>(in.gcount()));
    return text;
}

}  // namespace

TEST(OversizedFiles, AreLeftUnreadAndUntouched) {
    struct Case {
        std::string name;
        std::string first_line;
        // Loads the file and tries to write it again; false when the reader took anything.
        std::function<bool(const ScratchFolder&, const std::string&)> use;
    };
    const Case cases[] = {
        {"actions.log", "id=1\ttext=one",
         [](const ScratchFolder&, const std::string& path) {
             ActionLog log = load_action_log(path);
             const bool empty = log.entries.empty();
             LogEntry entry;
             entry.text = "two";
             log_append(log, entry);
             EXPECT_TRUE(log.not_saved);
             EXPECT_EQ(log.save_error, "Could not read " + path +
                                           ": it holds 1.00 GB, more than the 4.0 MB Varnoke reads of such a file. "
                                           "It is left as it is. Move it out of its folder so that Varnoke starts a "
                                           "new one, or delete lines from it.");
             return empty;
         }},
        {"rules.txt", "id=1\tname=r\ton=1",
         [](const ScratchFolder&, const std::string& path) {
             RuleStore store = load_rules(path);
             EXPECT_TRUE(store.unread);
             save_rules(store);
             EXPECT_TRUE(store.not_saved);
             return store.rules.empty();
         }},
        {"seen.txt", "app\t20000\t20001",
         [](const ScratchFolder&, const std::string& path) {
             SeenMarks marks = load_seen_marks(path);
             EXPECT_TRUE(marks.unread);
             const bool empty = marks.entries.empty();
             marks.dirty = true;
             const Result<void> saved = save_seen_marks(marks, 20002);
             EXPECT_FALSE(saved);
             EXPECT_NE(saved.error().message.find("more than the 16.0 MB"), std::string::npos) << saved.error().message;
             return empty;
         }},
        {"settings.txt", "keep_days=7",
         [](const ScratchFolder& folder, const std::string&) {
             Settings settings = load_settings(folder.path());
             EXPECT_TRUE(settings.unread);
             EXPECT_EQ(settings.read_error, "Could not read " + folder.file("settings.txt") +
                                                ": it holds 1.00 GB, more than the 1.0 MB Varnoke reads of such a "
                                                "file. It is left as it is.");
             // The file may say "never look": nothing looks online by itself while it cannot be read.
             EXPECT_FALSE(initial_update_fields(UpdateConfig{}, true, settings, 0).auto_look_armed);
             EXPECT_FALSE(save_settings(settings));
             EXPECT_TRUE(settings.unsaved);
             retry_settings_save(settings);
             EXPECT_TRUE(settings.unread);
             return settings.keep_days != 7;
         }},
        {"instance.txt", "pid=1",
         [](const ScratchFolder& folder, const std::string&) {
             return !read_text_file_capped(folder.path(), "instance.txt").has_value();
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScratchFolder folder;
        const std::string path = folder.file(c.name);
        make_sparse(path, c.first_line, one_gb);
        const auto written = std::filesystem::last_write_time(fs_path(path));
        EXPECT_TRUE(c.use(folder, path));
        EXPECT_EQ(std::filesystem::file_size(fs_path(path)), one_gb);
        EXPECT_EQ(std::filesystem::last_write_time(fs_path(path)), written);
        EXPECT_EQ(head(path, c.first_line.size()), c.first_line);
    }
}

// Just at the bound a file is read; one byte more is not.
TEST(OversizedFiles, TheBoundItselfIsRead) {
    ScratchFolder folder;
    const std::string path = folder.file("data.txt");
    write_bytes(path, "12345");
    EXPECT_EQ(read_file_at_most(path, 5).value(), "12345");
    EXPECT_FALSE(read_file_at_most(path, 4));
    EXPECT_EQ(read_file_if_present(path, 5).value(), std::optional<std::string>("12345"));
    EXPECT_FALSE(read_file_if_present(path, 4));
    EXPECT_EQ(read_file_if_present(folder.file("missing.txt"), 4).value(), std::nullopt);
}

// The refusals of a file too large to read or to write name both sizes so that they differ, and
// end with the way out the caller gives.
TEST(OversizedFiles, RefusalsTellTheSizesApart) {
    struct Case {
        uint64_t size, largest;
        std::string way_out;
        std::string sizes;  // "{size}, more than the {largest}"
        std::string end;
    };
    const Case cases[] = {
        {6, 5, "", "6 bytes, more than the 5 bytes", "It is left as it is."},
        {5 << 20, 4 << 20, "", "5.0 MB, more than the 4.0 MB", "It is left as it is."},
        {(4 << 20) + 19, 4 << 20, "Move it.", "4,194,323 bytes, more than the 4,194,304 bytes",
         "It is left as it is. Move it."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sizes);
        ScratchFolder folder;
        const std::string path = folder.file("data.txt");
        const Result<void> written = write_file_within(path, std::string(c.size, 'x'), c.largest, c.way_out);
        ASSERT_FALSE(written);
        EXPECT_EQ(written.error().message, "Could not save " + path + ": it would hold " + c.sizes +
                                               " Varnoke reads of it. " + c.end);
        EXPECT_FALSE(std::filesystem::exists(fs_path(path)));

        write_bytes(path, "x");
        std::filesystem::resize_file(fs_path(path), c.size);
        const Result<std::string> read = read_file_at_most(path, c.largest, c.way_out);
        ASSERT_FALSE(read);
        EXPECT_EQ(read.error().message,
                  "Could not read " + path + ": it holds " + c.sizes + " Varnoke reads of such a file. " + c.end);
    }
}
