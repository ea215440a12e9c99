#include "sys/threads.h"

#include <gtest/gtest.h>

#include <atomic>

TEST(NamedThread, RunsItsBodyAndJoins) {
    std::atomic<int> ran = 0;
    Result<NamedThread> thread = start_named_thread("instance", 256 * 1024, [&] {
        // A 64 KiB buffer on the stack fits the 256 KiB asked for.
        volatile char buffer[64 * 1024];
        buffer[0] = 1;
        ran = buffer[0];
    });
    ASSERT_TRUE(thread.ok()) << thread.error().message;
    EXPECT_TRUE(thread->joinable());
    thread->join();
    EXPECT_FALSE(thread->joinable());
    EXPECT_EQ(ran, 1);
}
