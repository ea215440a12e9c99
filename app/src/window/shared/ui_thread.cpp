/*
 * Runs callbacks against the View on the UI thread. Worker threads reach it through a WorkerGate,
 * whose lock guards the back-pointer that replace_view sets and clears. Posts land in a locked
 * queue, and one queued Qt call per post drains it on the thread of context_, the constructing
 * thread. borrowed_ keeps a callback from re-entering the View: with_view refuses, and drain stops
 * while a borrow is open. Posting must be opened with open_posting before anything is queued.
 */
#include "window/shared/ui_thread.h"

#include <QMetaObject>

UiThread::UiThread() : ui_thread_(QThread::currentThread()), context_(std::make_unique<QObject>()) {}

UiThread::~UiThread() { replace_view(nullptr, nullptr); }

// The old gate is cut first, under its lock, so a worker already inside post_through finishes
// first and any later one gets false.
void UiThread::replace_view(std::shared_ptr<View> view, std::shared_ptr<WorkerGate> gate) {
    if (gate_) {
        std::lock_guard hold(gate_->lock);
        gate_->ui = nullptr;
    }
    view_ = std::move(view);
    gate_ = std::move(gate);
    if (gate_) {
        std::lock_guard hold(gate_->lock);
        gate_->ui = this;
    }
}

bool UiThread::with_view(const std::function<void(View&)>& f) {
    if (QThread::currentThread() != ui_thread_ || borrowed_ || !view_) return false;
    borrowed_ = true;
    f(*view_);
    borrowed_ = false;
    drain();
    return true;
}

bool post_through(const std::shared_ptr<WorkerGate>& gate, std::function<void(View&)> f) {
    std::lock_guard hold(gate->lock);
    return gate->ui && gate->ui->post_to_ui(std::move(f));
}

bool UiThread::post_to_ui(std::function<void(View&)> f, Kind kind) {
    {
        std::lock_guard hold(lock_);
        if (!open_) return false;
        queue_.push_back({std::move(f), kind});
        ++posted_;
    }
    // One queued call per post; each drains whatever is waiting, so none is lost or run twice.
    QMetaObject::invokeMethod(context_.get(), [this] { drain(); }, Qt::QueuedConnection);
    return true;
}

uint64_t UiThread::posted_for_tests() {
    std::lock_guard hold(lock_);
    return posted_;
}

void UiThread::open_posting() {
    std::lock_guard hold(lock_);
    open_ = true;
}

void UiThread::close_posting() {
    std::lock_guard hold(lock_);
    open_ = false;
}

// Each item runs with borrowed_ set, so a with_view call from inside it returns false and its work
// queues behind the rest. Items are taken one per lock so that workers can keep posting while
// items run.
void UiThread::drain() {
    for (;;) {
        if (borrowed_ || !view_) {
            // Busy: results wait for the end of the borrow; samples go.
            std::lock_guard hold(lock_);
            std::erase_if(queue_, [](const Item& item) { return item.kind == Kind::Sample; });
            return;
        }
        Item item;
        {
            std::lock_guard hold(lock_);
            if (queue_.empty()) return;
            item = std::move(queue_.front());
            queue_.pop_front();
        }
        borrowed_ = true;
        item.run(*view_);
        borrowed_ = false;
    }
}

void UiThread::run_leftovers() {
    {
        std::lock_guard hold(lock_);
        std::erase_if(queue_, [](const Item& item) { return item.kind == Kind::Sample; });
    }
    drain();
}

// Runs at once when possible, otherwise posts; posting can still fail while closed.
void with_view_or_later(UiThread& ui, std::function<void(View&)> f) {
    if (!ui.with_view(f)) ui.post_to_ui(std::move(f));
}
