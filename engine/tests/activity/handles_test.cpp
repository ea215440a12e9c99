/*
 * Checks the handle report's wording: the refusal sentence, whose flag picks the elevated or the
 * non-elevated form; the listing built from either a HandleList or a plain sentence; and that
 * list_open_handles answers pid 0xFFFFFFF0 with the refusal for the current elevation.
 */
#include "activity/handles.h"

#include <gtest/gtest.h>

#include "sys/elevation.h"
#include "sys/process_control.h"

TEST(HandlesDeniedText, BothForms) {
    EXPECT_EQ(handles_denied_text("the handles", true),
              "Windows does not show the handles for this process, even to an administrator.");
    EXPECT_EQ(handles_denied_text("its loaded files", false),
              "Windows shows its loaded files only for your own programs. Run Varnoke as administrator to see the rest.");
}

TEST(HandleLinesText, ListAndSentence) {
    // The header counts the two listed entries (2, not 30) and puts the 1 into the unnamed note.
    // Handles print in uppercase hex, and the last entry field is not shown.
    const HandleList list{{{"File", "C:\\a.txt", 0x4c, 0x12019F}, {"Key", "HKLM\\SOFTWARE", 0x1a0, 0x20019}}, 30, 1};
    EXPECT_EQ(handle_lines_text(list),
              "Handles: 2 (1 pipes or files not named)\n"
              "  0x4C File C:\\a.txt\n"
              "  0x1A0 Key HKLM\\SOFTWARE\n");
    EXPECT_EQ(handle_lines_text(std::string("Windows does not show the handles.")),
              "Handles: Windows does not show the handles.\n");
}

TEST(ListOpenHandles, UnknownProcessIsDenied) {
    const HandlesAnswer answer = list_open_handles(0xFFFFFFF0u, 10);
    ASSERT_TRUE(std::holds_alternative<std::string>(answer));
    EXPECT_EQ(std::get<std::string>(answer), handles_denied_text("the handles", is_elevated()));
}
