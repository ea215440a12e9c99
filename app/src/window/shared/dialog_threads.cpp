/*
 * Runs one thread per dialog and keeps each thread until it can be joined. A shared gate lets
 * threads that outlive this object skip delivery.
 */
#include "window/shared/dialog_threads.h"

#include <mutex>

// Closed when the owner goes: an answer is handed on only while it is open.
struct DialogThreads::Gate {
    std::mutex lock;
    bool open = true;
};

DialogThreads::DialogThreads() : gate_(std::make_shared<Gate>()) {}

// The gate closes under its lock first. A thread in the middle of deliver finishes before this
// goes on, and any later thread skips deliver. Threads that have not finished are detached.
DialogThreads::~DialogThreads() {
    {
        std::lock_guard guard(gate_->lock);
        gate_->open = false;
    }
    join_finished();
    for (Shown& shown : shown_) shown.thread.detach();
}

bool DialogThreads::start(std::function<Answer()> show, std::function<void(Answer)> deliver) {
    join_finished();
    auto finished = std::make_shared<bool>(false);
    try {
        // The thread holds its own reference to the gate, which keeps the gate alive after this
        // object is gone.
        std::thread thread([gate = gate_, finished, show = std::move(show), deliver = std::move(deliver)] {
            Answer answer = show();
            std::lock_guard guard(gate->lock);
            if (gate->open) deliver(std::move(answer));
            *finished = true;
        });
        shown_.push_back({std::move(thread), std::move(finished)});
    } catch (const std::system_error&) {
        return false;
    }
    return true;
}

size_t DialogThreads::held() {
    join_finished();
    return shown_.size();
}

// finished turns true under the lock only after deliver, so the join then waits only for the
// thread's return.
void DialogThreads::join_finished() {
    std::vector<Shown> running;
    for (Shown& shown : shown_) {
        bool finished = false;
        {
            std::lock_guard guard(gate_->lock);
            finished = *shown.finished;
        }
        if (finished)
            shown.thread.join();  // it has only its return left
        else
            running.push_back(std::move(shown));
    }
    shown_ = std::move(running);
}
