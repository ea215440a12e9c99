#include "sys/memory_info.h"

#include <gtest/gtest.h>

TEST(MemoryInfo, CommitFiguresOfThisPc) {
    const std::optional<CommitFigures> figures = read_commit_figures();
    ASSERT_TRUE(figures);
    EXPECT_GT(figures->commit_limit, 0u);
    EXPECT_GT(figures->commit_total, 0u);
#ifdef _WIN32
    // Counted in whole pages of 4096 bytes; Wine gives no file cache figure.
    EXPECT_EQ(figures->commit_limit % 4096, 0u);
    EXPECT_EQ(figures->commit_total % 4096, 0u);
#endif
}
