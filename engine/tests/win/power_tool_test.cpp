// Console output read from a pipe: Windows' console programs write in the console's OEM code
// page, so the bytes are decoded from it (Wine's code page tables are Windows' own).
#include "sys/power_tool.h"

#include <gtest/gtest.h>

TEST(ConsoleOutputText, DecodesTheOemCodePage) {
    struct Case {
        std::string_view bytes;
        uint32_t code_page;
        std::string_view text;
    };
    const Case cases[] = {
        // German and French words (code page 850).
        {"\x81" "ber \x84nderung", 850, "\xC3\xBC" "ber \xC3\xA4nderung"},
        {"Demande d'ex\x82" "cution", 850, "Demande d'ex\xC3\xA9" "cution"},
        // Russian (code page 866): "Нет" (none).
        {"\x8D\xA5\xE2", 866, "\xD0\x9D\xD0\xB5\xD1\x82"},
        // A system set to UTF-8 writes UTF-8.
        {"\xC3\xBC" "ber", 65001, "\xC3\xBC" "ber"},
        {"DISPLAY:\r\nNone.\r\n", 437, "DISPLAY:\r\nNone.\r\n"},
        {"", 850, ""},
    };
    for (const Case& c : cases) EXPECT_EQ(console_output_text(c.bytes, c.code_page), c.text) << c.bytes;
}
