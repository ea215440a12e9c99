#include "benchmarks/result_file.h"

#include <gtest/gtest.h>

#include "sys/files.h"
#include "scratch_folder.h"

TEST(ResultFile, JoinNames) {
    const struct {
        std::vector<std::string> names;
        std::string joined;
    } cases[] = {
        {{}, ""},
        {{" ", ""}, ""},
        {{"Frankfurt"}, "Frankfurt"},
        {{"A", " A ", "B"}, "A and B"},
        {{"Frankfurt", "Paris", "London"}, "Frankfurt, Paris and London"},
        {{"a", "A"}, "a and A"},
    };
    for (const auto& c : cases) EXPECT_EQ(join_names(c.names), c.joined);
}

TEST(ResultFile, KeepsTheLastTen) {
    std::vector<int> results;
    for (int i = 0; i < 12; ++i) results.push_back(i);
    keep_last_results(results);
    ASSERT_EQ(results.size(), 10u);
    EXPECT_EQ(results.front(), 2);
    EXPECT_EQ(results.back(), 11);
}

TEST(ResultFile, WritesIntoAMissingFolderAndReadsBack) {
    ScratchFolder folder;
    const std::string path = join_path(folder.file("new"), "tests.txt");
    EXPECT_TRUE(read_result_lines(path).empty());
    ASSERT_TRUE(write_result_lines(path, {"one", "", "three"}));
    EXPECT_EQ(read_file_shared(path).value(), "one\n\nthree\n");
    EXPECT_EQ(read_result_lines(path), (std::vector<std::string>{"one", "", "three"}));
}

TEST(ResultFile, CrlfAndAMissingLastLineEnd) {
    ScratchFolder folder;
    const std::string path = folder.file("tests.txt");
    ASSERT_TRUE(write_file_atomically(path, "a\r\nb"));
    EXPECT_EQ(read_result_lines(path), (std::vector<std::string>{"a", "b"}));
}
