#include "sys/file_version.h"

#include <gtest/gtest.h>

#include <map>

namespace {

// A version resource as a table of query paths to values.
VersionQuery table(std::map<std::u16string, std::u16string> values) {
    return [values = std::move(values)](const std::u16string& path) -> std::optional<std::u16string> {
        const auto found = values.find(path);
        if (found == values.end()) return std::nullopt;
        return found->second;
    };
}

}  // namespace

TEST(FileVersion, QueryPathsAreLowerCaseHex) {
    EXPECT_EQ(version_string_path({0x0409, 0x04B0}, u"CompanyName"), u"\\StringFileInfo\\040904b0\\CompanyName");
    EXPECT_EQ(version_string_path({0x0000, 0x04E4}, u"FileDescription"), u"\\StringFileInfo\\000004e4\\FileDescription");
}

TEST(FileVersion, FileWithoutTranslationListFallsBackToThreeFixedPairs) {
    struct Case {
        const char16_t* block;
    };
    const Case cases[] = {{u"040904b0"}, {u"040904e4"}, {u"000004b0"}};
    for (const Case& c : cases) {
        const std::u16string prefix = std::u16string(u"\\StringFileInfo\\") + c.block + u"\\";
        const auto strings = pick_version_strings(version_translations({}), table({
                                                                            {prefix + u"FileDescription", u"Photo viewer"},
                                                                            {prefix + u"CompanyName", u"Quemby Lab"},
                                                                        }));
        EXPECT_EQ(strings.description, "Photo viewer");
        EXPECT_EQ(strings.company, "Quemby Lab");
    }
    // Some other language and no translation list: nothing found.
    const auto none = pick_version_strings(version_translations({}),
                                           table({{u"\\StringFileInfo\\040704b0\\CompanyName", u"Firma"}}));
    EXPECT_FALSE(none.description);
    EXPECT_FALSE(none.company);
}

TEST(FileVersion, ListedPairsComeFirstAndTheFirstNonEmptyValueWins) {
    const VersionTranslation listed[] = {{0x0407, 0x04B0}, {0x040C, 0x04B0}};
    const auto strings = pick_version_strings(version_translations(listed), table({
        {u"\\StringFileInfo\\040704b0\\FileDescription", u"  \t\u00A0\u3000"},  // blank: skipped
        {u"\\StringFileInfo\\040c04b0\\FileDescription", std::u16string(u" Visionneuse \0junk", 18)},
        {u"\\StringFileInfo\\040904b0\\FileDescription", u"Viewer"},
        {u"\\StringFileInfo\\040704b0\\CompanyName", u"Quemby Lab GmbH"},
        {u"\\StringFileInfo\\040904b0\\CompanyName", u"Quemby Lab"},
    }));
    EXPECT_EQ(strings.description, "Visionneuse");
    EXPECT_EQ(strings.company, "Quemby Lab GmbH");
}

TEST(FileVersion, ValueIsKeptInsideTheBlock) {
    // A damaged file's resource can claim a value longer than the block it lies in.
    std::byte block[64] = {};
    const std::span<const std::byte> all(block);
    struct Case {
        const void* value;
        size_t bytes;
        const void* expected_start;
        size_t expected_bytes;
    };
    const Case cases[] = {
        {block + 10, 20, block + 10, 20},
        {block + 10, 54, block + 10, 54},    // ends exactly at the block's end
        {block + 10, 1000, block + 10, 54},  // cut at the end
        {block + 64, 4, nullptr, 0},         // starts at the end
        {nullptr, 4, nullptr, 0},
        {block + 10, 0, nullptr, 0},
    };
    for (const Case& c : cases) {
        const std::span<const std::byte> inside = value_in_block(all, c.value, c.bytes);
        EXPECT_EQ(inside.size(), c.expected_bytes) << c.bytes;
        if (c.expected_start) {
            EXPECT_EQ(static_cast<const void*>(inside.data()), c.expected_start);
        }
    }
    const std::byte other[8] = {};
    EXPECT_TRUE(value_in_block(all, other, 8).empty());  // another object altogether
}
