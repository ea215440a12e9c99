#include "processes/waitchain.h"

#include <gtest/gtest.h>

#include "sys/win.h"

// Wine's wait chain functions are stubs: the chain reads as unreadable. Where Windows reads
// it, node 0 is the thread asked about.
TEST(WaitChainOnWindows, ReadingOwnThreadGivesAnAnswer) {
    const uint32_t tid = GetCurrentThreadId();
    for (int i = 0; i < 2; ++i) {  // the second read follows the one-time COM registration
        const WaitChainRead r = read_wait_chain(tid);
        if (r.unreadable) {
            EXPECT_TRUE(r.nodes.empty());
            EXPECT_FALSE(r.is_cycle);
        } else {
            ASSERT_FALSE(r.nodes.empty());
            ASSERT_TRUE(std::holds_alternative<WaitThreadNode>(r.nodes[0]));
            EXPECT_EQ(std::get<WaitThreadNode>(r.nodes[0]).tid, tid);
        }
    }
}

TEST(WaitChainOnWindows, UnknownThreadIsUnreadable) {
    const WaitChainRead r = read_wait_chain(0xFFFFFFF0u);
    EXPECT_TRUE(r.unreadable);
    EXPECT_TRUE(r.nodes.empty());
}
