// The shell's file dialogs on a display: made, prepared and read back, never shown.
#include "sys/file_dialogs.h"

#include <gtest/gtest.h>

#include "base/unicode.h"

TEST(FileDialogs, PickDialogTakesItsOptions) {
    for (const bool folder : {false, true}) {
        const PreparedDialog d = prepare_pick_dialog_for_check(folder);
        ASSERT_TRUE(d.created) << folder;
        EXPECT_TRUE(d.titled);
        EXPECT_NE(d.options & dialog_force_file_system, 0u);
        EXPECT_EQ((d.options & dialog_pick_folders) != 0, folder);
    }
}

TEST(FileDialogs, SaveDialogTakesNameTypeAndDocuments) {
    const PreparedDialog d = prepare_save_dialog_for_check("Varnoke report 2024-03-05 0907.txt");
    ASSERT_TRUE(d.created);
    EXPECT_TRUE(d.titled);
    EXPECT_TRUE(d.typed);
    EXPECT_TRUE(d.in_folder);
    EXPECT_EQ(d.folder, documents_folder());
    EXPECT_EQ(d.file_name, "Varnoke report 2024-03-05 0907.txt");
    // Where the last report went, while that folder is there; else Documents again.
    const std::string windows = "C:\\windows";
    EXPECT_EQ(prepare_save_dialog_for_check("a.txt", windows).folder, windows);
    EXPECT_EQ(prepare_save_dialog_for_check("a.txt", "C:\\no such folder").folder, documents_folder());
}

TEST(FileDialogs, DocumentsAndShellItemPaths) {
    const std::optional<std::string> documents = documents_folder();
    ASSERT_TRUE(documents);
    EXPECT_TRUE(ascii_lower(*documents).ends_with("\\documents")) << *documents;
    EXPECT_EQ(ascii_lower(shell_item_path_of(*documents).value_or("")), ascii_lower(*documents));
    // "This PC" is a virtual folder: no file-system path.
    EXPECT_EQ(shell_item_path_of("::{20D04FE0-3AEA-1069-A2D8-08002B30309D}"), std::nullopt);
    EXPECT_EQ(shell_item_path_of("C:\\no such folder\\x.txt"), std::nullopt);
}
