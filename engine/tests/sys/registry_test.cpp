#include "sys/registry.h"

#include <gtest/gtest.h>

TEST(Registry, TextOfStringBuffer) {
    struct Case {
        std::u16string units;
        std::optional<std::string> text;
    };
    const Case cases[] = {
        {std::u16string(u"Intel(R) Core(TM)\0\0\0", 20), "Intel(R) Core(TM)"},
        {std::u16string(u"  padded  \0", 11), "padded"},
        {std::u16string(u"before\0after\0", 13), "before"},
        {std::u16string(u"   \t\0", 5), std::nullopt},
        {std::u16string(u"\0", 1), std::nullopt},
        {u"", std::nullopt},
        {u"no terminator", "no terminator"},
        {std::u16string{u'a', char16_t(0xD800), u'b', 0}, "a\xEF\xBF\xBD" "b"},  // unpaired surrogate
        {u"\u3000wide\u00A0", "wide"},
    };
    for (const auto& c : cases) EXPECT_EQ(registry_text(c.units), c.text);
}

#ifndef _WIN32
TEST(Registry, LinuxHasNoValues) {
    EXPECT_EQ(reg_get_string(RegistryRoot::LocalMachine, "HARDWARE\\DESCRIPTION\\System\\CentralProcessor\\0",
                             "ProcessorNameString"),
              std::nullopt);
    EXPECT_EQ(reg_get_dword("SYSTEM\\CurrentControlSet\\Control\\Session Manager", "ProtectionMode"), std::nullopt);
}
#endif
