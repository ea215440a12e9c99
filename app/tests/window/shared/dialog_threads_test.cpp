// The threads of the shell's file dialogs: a finished one is joined when the next starts, and
// quitting while a dialog is still open neither waits for it nor takes its late answer.
#include "window/shared/dialog_threads.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <future>
#include <mutex>

namespace {

// A dialog the test answers: show() blocks until answer() is called.
struct OpenDialog {
    std::mutex lock;
    std::condition_variable changed;
    std::optional<DialogThreads::Answer> given;
    bool delivered = false;

    DialogThreads::Answer show() {
        std::unique_lock guard(lock);
        changed.wait(guard, [&] { return given.has_value(); });
        return *given;
    }
    void answer(DialogThreads::Answer path) {
        std::lock_guard guard(lock);
        given = std::move(path);
        changed.notify_all();
    }
    void deliver() {
        std::lock_guard guard(lock);
        delivered = true;
        changed.notify_all();
    }
    bool wait_delivered() {
        std::unique_lock guard(lock);
        return changed.wait_for(guard, std::chrono::seconds(60), [&] { return delivered; });
    }
};

// Polls a condition every 10 ms for up to a minute.
template <class Condition>
bool eventually(Condition condition) {
    for (int i = 0; i < 6000; ++i) {
        if (condition()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
}

}  // namespace

TEST(DialogThreads, FinishedThreadsAreJoinedAsNewOnesStart) {
    DialogThreads threads;
    OpenDialog first;
    DialogThreads::Answer got;
    ASSERT_TRUE(threads.start([&] { return first.show(); }, [&](DialogThreads::Answer a) {
        got = std::move(a);
        first.deliver();
    }));
    EXPECT_EQ(threads.held(), 1u);
    first.answer("C:\\Users\\ann\\report.txt");
    ASSERT_TRUE(first.wait_delivered());
    EXPECT_EQ(got, "C:\\Users\\ann\\report.txt");
    EXPECT_TRUE(eventually([&] { return threads.held() == 0; }));

    OpenDialog second;
    ASSERT_TRUE(threads.start([&] { return second.show(); }, [&](DialogThreads::Answer) { second.deliver(); }));
    EXPECT_EQ(threads.held(), 1u);
    second.answer(std::nullopt);  // a cancel
    ASSERT_TRUE(second.wait_delivered());
}

TEST(DialogThreads, QuittingNeverWaitsForAnOpenDialog) {
    auto dialog = std::make_shared<OpenDialog>();
    auto delivered = std::make_shared<std::atomic<bool>>(false);
    auto threads = std::make_unique<DialogThreads>();
    const std::weak_ptr<OpenDialog> alive = dialog;
    // The thread's own copy of the dialog goes when the thread ends.
    ASSERT_TRUE(threads->start([dialog] { return dialog->show(); },
                               [delivered](DialogThreads::Answer) { *delivered = true; }));
    OpenDialog* open = dialog.get();
    dialog.reset();

    auto gone = std::async(std::launch::async, [&] { threads.reset(); });
    const bool quit_at_once = gone.wait_for(std::chrono::seconds(60)) == std::future_status::ready;
    EXPECT_TRUE(quit_at_once) << "the owner waited for the open dialog";

    // Answered after the owner went, the dialog's thread ends without handing the answer on.
    open->answer("late");
    EXPECT_TRUE(eventually([&] { return alive.expired(); }));
    EXPECT_FALSE(*delivered);
    gone.wait();
}
