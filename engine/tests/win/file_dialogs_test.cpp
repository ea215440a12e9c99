// Without a display the shell's dialogs cannot be made: that reads as a cancel.
#include "sys/file_dialogs.h"

#include <gtest/gtest.h>

#include "sys/env.h"

TEST(FileDialogsHeadless, NoDialogIsACancel) {
    if (env_var("DISPLAY").value_or("") != "") GTEST_SKIP() << "a display is present";
    EXPECT_FALSE(prepare_pick_dialog_for_check(false).created);
    EXPECT_FALSE(prepare_save_dialog_for_check("a.txt").created);
}
