// The handle-naming thread: one thread for every request while none blocks; a thread stuck in
// a call is left to it and a new one names the next request, up to a small cap of stuck threads.
#include "sys/name_resolver.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>
#include <set>
#include <thread>

#include "wait_until.h"

namespace {

void* handle(uintptr_t n) { return reinterpret_cast<void*>(n); }

// Names handle n "name n"; handles from 90 block until let go. Records the naming threads, the
// handles whose naming began and the handles released. The resolver's threads share it: a
// thread left stuck in a call runs on after the test that made it.
struct FakeNames : std::enable_shared_from_this<FakeNames> {
    std::mutex lock;
    std::condition_variable changed;
    bool let_go = false;
    std::set<std::thread::id> threads;
    std::set<uintptr_t> entered;
    std::multiset<uintptr_t> released;

    std::string name(void* h) {
        std::unique_lock guard(lock);
        threads.insert(std::this_thread::get_id());
        entered.insert(reinterpret_cast<uintptr_t>(h));
        if (reinterpret_cast<uintptr_t>(h) >= 90) changed.wait(guard, [&] { return let_go; });
        return "name " + std::to_string(reinterpret_cast<uintptr_t>(h));
    }
    void release(void* h) {
        std::lock_guard guard(lock);
        released.insert(reinterpret_cast<uintptr_t>(h));
        changed.notify_all();
    }
    // By default the patience is long enough that only a stuck call runs it out.
    NameResolver resolver(std::chrono::milliseconds patience = generous_wait) {
        return NameResolver([self = shared_from_this()](void* h) { return self->name(h); },
                            [self = shared_from_this()](void* h) { self->release(h); }, patience, "test-names");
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
    const auto fake_names = std::make_shared<FakeNames>();
    FakeNames& fake = *fake_names;
    NameResolver resolver = fake.resolver();
    EXPECT_EQ(resolver.resolve({handle(1), handle(2), handle(3)}), (Names{"name 1", "name 2", "name 3"}));
    EXPECT_EQ(resolver.resolve({handle(4)}), (Names{"name 4"}));
    EXPECT_EQ(resolver.resolve({}), Names{});
    std::lock_guard guard(fake.lock);
    EXPECT_EQ(fake.threads.size(), 1u);
    EXPECT_EQ(fake.released, (std::multiset<uintptr_t>{1, 2, 3, 4}));
}

TEST(NameResolver, StuckThreadIsLeftAndANewOneNames) {
    const auto fake_names = std::make_shared<FakeNames>();
    FakeNames& fake = *fake_names;
    NameResolver resolver = fake.resolver(std::chrono::milliseconds(500));
    // The request stops waiting at the blocked handle; what it did not reach goes unnamed.
    EXPECT_EQ(resolver.resolve({handle(1), handle(99), handle(2)}), (Names{"name 1", std::nullopt, std::nullopt}));
    {
        std::lock_guard guard(fake.lock);
        EXPECT_TRUE(fake.released.contains(2));
        EXPECT_FALSE(fake.released.contains(99));  // still inside its call
    }
    // Once the call has run past the patience, the next request gets a thread of its own.
    ASSERT_TRUE(wait_until([&] { return resolver.resolve({handle(5)}) == Names{"name 5"}; }));
    EXPECT_EQ(resolver.resolve({handle(6)}), (Names{"name 6"}));
    {
        std::lock_guard guard(fake.lock);
        EXPECT_EQ(fake.threads.size(), 2u);
        fake.let_go = true;
        fake.changed.notify_all();
    }
    ASSERT_TRUE(fake.wait_released(99));  // the abandoned thread releases its handle when the call returns
    EXPECT_EQ(resolver.resolve({handle(7)}), (Names{"name 7"}));
    std::lock_guard guard(fake.lock);
    EXPECT_EQ(fake.threads.size(), 2u);
    EXPECT_EQ(fake.released.count(5), 1u);
    EXPECT_TRUE(fake.released.contains(6) && fake.released.contains(7));
}

TEST(NameResolver, StuckThreadsAreCapped) {
    const auto fake_names = std::make_shared<FakeNames>();
    FakeNames& fake = *fake_names;
    NameResolver resolver = fake.resolver(std::chrono::milliseconds(300));
    const auto entered = [&](uintptr_t n) {
        std::lock_guard guard(fake.lock);
        return fake.entered.contains(n);
    };
    // Each blocking handle strands one thread: the first, then one more for each abandoned.
    constexpr uintptr_t stuck = NameResolver::abandoned_thread_cap + 1;
    for (uintptr_t n = 90; n < 90 + stuck; ++n)
        ASSERT_TRUE(wait_until([&] {
            resolver.resolve({handle(n)});
            return entered(n);
        })) << n;
    // With the cap reached, requests name nothing: the first may still wait out the patience,
    // after which the last thread counts as stuck for the second.
    EXPECT_EQ(resolver.resolve({handle(1)}), (Names{std::nullopt}));
    EXPECT_EQ(resolver.resolve({handle(2)}), (Names{std::nullopt}));
    {
        std::lock_guard guard(fake.lock);
        EXPECT_EQ(fake.threads.size(), stuck);
        EXPECT_FALSE(fake.entered.contains(1) || fake.entered.contains(2));
        EXPECT_TRUE(fake.released.contains(1) && fake.released.contains(2));
        fake.let_go = true;
        fake.changed.notify_all();
    }
    // Once their calls return, naming goes on.
    EXPECT_TRUE(wait_until([&] { return resolver.resolve({handle(3)}) == Names{"name 3"}; }));
}
