#pragma once
// Threads that each show one dialog which blocks until the user answers (the shell's file
// dialogs), then hand the answer on. Finished threads are joined as new ones start; quitting
// never waits for a dialog still open: its thread is left to end with the process and its
// answer is dropped.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

class DialogThreads {
public:
    using Answer = std::optional<std::string>;

    DialogThreads();
    ~DialogThreads();
    DialogThreads(const DialogThreads&) = delete;
    DialogThreads& operator=(const DialogThreads&) = delete;

    // Runs show() on a thread of its own, then deliver(answer) on that thread, unless this
    // object went first. False when no thread could start (nothing runs then).
    bool start(std::function<Answer()> show, std::function<void(Answer)> deliver);

    // The threads not yet joined, after joining those that have finished.
    size_t held();

private:
    struct Gate;
    struct Shown {
        std::thread thread;
        std::shared_ptr<bool> finished;  // read and written under the gate's lock
    };
    void join_finished();

    std::shared_ptr<Gate> gate_;
    std::vector<Shown> shown_;
};
