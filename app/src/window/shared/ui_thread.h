#pragma once
// The UI thread's one state cell and the only two ways into it: with_view (on the UI thread,
// when no one else holds the View) and post_to_ui (from any thread: a worker's result, run on
// the UI thread as a continuation). A continuation that finds the View busy (a nested event
// loop further up the stack) waits in order and runs as soon as the outer borrow ends; only a
// sample finding it busy is dropped, since the next one follows within seconds.

#include <QObject>
#include <QPointer>
#include <QThread>

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>

struct View;
class UiThread;

// How a worker thread reaches the UI thread: through `ui` while it is set. The UiThread clears
// it, under the lock, before it goes, so a worker that finishes late posts nothing.
struct WorkerGate {
    std::mutex lock;
    UiThread* ui = nullptr;
};

class UiThread {
public:
    // Made on the UI thread; continuations run in its event loop.
    UiThread();
    ~UiThread();
    UiThread(const UiThread&) = delete;
    UiThread& operator=(const UiThread&) = delete;

    // Takes the View (V is View, complete where this is called) and opens its workers' gate.
    template <class V>
    void set_view(std::unique_ptr<V> view) {
        std::shared_ptr<WorkerGate> gate = view ? view->workers : nullptr;
        replace_view(std::move(view), std::move(gate));
    }
    View* view_for_tests() { return view_.get(); }

    // Runs f with the View when called on the UI thread while no one holds it; false (and
    // nothing run) otherwise. Continuations that arrived during the borrow run when it ends.
    bool with_view(const std::function<void(View&)>& f);

    // What a post carries: a worker's result, which is never dropped while the View exists, or
    // a sample, which is dropped when the View is busy.
    enum class Kind { Result, Sample };
    // Queues f for the UI thread; false once posting is closed (the event loop has ended).
    bool post_to_ui(std::function<void(View&)> f, Kind kind = Kind::Result);

    // How many posts have been queued so far: a test waits on it to know that a worker's
    // result has reached the UI thread.
    uint64_t posted_for_tests();

    // Posting opens just before the event loop runs and closes once it has returned.
    void open_posting();
    void close_posting();
    // After the loop: runs the results still queued, in order, and drops the samples.
    void run_leftovers();

private:
    struct Item {
        std::function<void(View&)> run;
        Kind kind;
    };
    void drain();
    void replace_view(std::shared_ptr<View> view, std::shared_ptr<WorkerGate> gate);

    QThread* ui_thread_;
    std::unique_ptr<QObject> context_;  // lives on the UI thread; the queued calls target it
    std::shared_ptr<View> view_;  // shared only to carry the View's deleter from the caller
    std::shared_ptr<WorkerGate> gate_;
    bool borrowed_ = false;

    std::mutex lock_;  // guards open_, queue_ and posted_
    bool open_ = false;
    std::deque<Item> queue_;
    uint64_t posted_ = 0;
};

// A worker's way to the UI thread: queues f as a result while the gate is open; false once the
// UI thread has gone.
bool post_through(const std::shared_ptr<WorkerGate>& gate, std::function<void(View&)> f);

// Runs f on the View now, or, when it is borrowed further up the stack, once it is free.
void with_view_or_later(UiThread& ui, std::function<void(View&)> f);
