// The handle-naming thread: one thread for every request, and a call that blocks makes later
// requests skip naming until it returns, rather than start more threads.
#include "sys/name_resolver.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>
#include <set>
#include <thread>

#include "wait_until.h"

namespace {

void* handle(uintptr_t n) { return reinterpret_cast<void*>(n); }

// Names handle n "name n"; handle 99 blocks until let go. Records the naming threads and the
// handles released.
struct FakeNames {
    std::mutex lock;
    std::condition_variable changed;
    bool let_go = false;
    std::set<std::thread::id> threads;
    std::multiset<uintptr_t> released;

    // By default the patience is long enough that only a stuck call runs it out.
    NameResolver resolver(std::chrono::milliseconds patience = generous_wait) {
        return NameResolver(
            [this](void* h) {
                std::unique_lock guard(lock);
                threads.insert(std::this_thread::get_id());
                if (h == handle(99)) changed.wait(guard, [&] { return let_go; });
                return "name " + std::to_string(reinterpret_cast<uintptr_t>(h));
            },
            [this](void* h) {
                std::lock_guard guard(lock);
                released.insert(reinterpret_cast<uintptr_t>(h));
                changed.notify_all();
            },
            patience, "test-names");
    }
    // Waits (bounded) until handle n was released.
    bool wait_released(uintptr_t n) {
        std::unique_lock guard(lock);
        return changed.wait_for(guard, std::chrono::seconds(60), [&] { return released.contains(n); });
    }
};

using Names = std::vector<std::optional<std::string>>;

}  // namespace

TEST(NameResolver, NamesInOrderOnOneThread) {
    FakeNames fake;
    NameResolver resolver = fake.resolver();
    EXPECT_EQ(resolver.resolve({handle(1), handle(2), handle(3)}), (Names{"name 1", "name 2", "name 3"}));
    EXPECT_EQ(resolver.resolve({handle(4)}), (Names{"name 4"}));
    EXPECT_EQ(resolver.resolve({}), Names{});
    std::lock_guard guard(fake.lock);
    EXPECT_EQ(fake.threads.size(), 1u);
    EXPECT_EQ(fake.released, (std::multiset<uintptr_t>{1, 2, 3, 4}));
}

TEST(NameResolver, StuckCallIsSkippedUntilItReturns) {
    FakeNames fake;
    NameResolver resolver = fake.resolver(std::chrono::seconds(3));
    // The request stops waiting at the blocked handle; what it did not reach goes unnamed.
    EXPECT_EQ(resolver.resolve({handle(1), handle(99), handle(2)}), (Names{"name 1", std::nullopt, std::nullopt}));
    {
        std::lock_guard guard(fake.lock);
        EXPECT_TRUE(fake.released.contains(2));
        EXPECT_FALSE(fake.released.contains(99));  // still inside its call
    }
    // While the call is stuck, a request names nothing and hands its handles straight back.
    EXPECT_EQ(resolver.resolve({handle(5), handle(6)}), (Names{std::nullopt, std::nullopt}));
    {
        std::lock_guard guard(fake.lock);
        EXPECT_TRUE(fake.released.contains(5) && fake.released.contains(6));
    }
    {
        std::lock_guard guard(fake.lock);
        fake.let_go = true;
        fake.changed.notify_all();
    }
    ASSERT_TRUE(fake.wait_released(99));
    // Once the call returned, the same thread names again.
    EXPECT_EQ(resolver.resolve({handle(7)}), (Names{"name 7"}));
    std::lock_guard guard(fake.lock);
    EXPECT_EQ(fake.threads.size(), 1u);
    EXPECT_EQ(fake.released, (std::multiset<uintptr_t>{1, 2, 5, 6, 7, 99}));
}
