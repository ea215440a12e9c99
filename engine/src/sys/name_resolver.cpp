#include "sys/name_resolver.h"

#include <condition_variable>
#include <deque>
#include <mutex>
#include <set>
#include <thread>

#include "sys/thread_name.h"

namespace {

using Clock = std::chrono::steady_clock;

struct NameJob {
    uint64_t request = 0;
    size_t index = 0;
    void* handle = nullptr;
};

struct NameReply {
    uint64_t request = 0;
    size_t index = 0;
    std::string name;
};

}  // namespace

// One naming thread and its queue. A thread stuck in a call is abandoned: its queue is taken
// away, and it ends once the call returns.
struct NameWorker {
    std::condition_variable work;  // jobs queued, abandoned, or stopping
    std::deque<NameJob> jobs;
    bool busy = false;  // inside a naming call
    Clock::time_point busy_since;
    uint64_t in_hand = 0;  // the request of the job taken, until its reply is in (0: none)
    bool abandoned = false;
};

struct NameResolver::State {
    Name name;
    Release release;
    std::chrono::milliseconds patience;
    std::string thread_name;

    std::mutex lock;
    std::condition_variable replied;  // a reply, or a job finished
    std::deque<NameReply> replies;
    std::set<uint64_t> waiting;  // requests still waiting for their replies
    uint64_t last_request = 0;
    std::shared_ptr<NameWorker> current;
    size_t abandoned_stuck = 0;  // abandoned threads still inside their call
    bool stopping = false;

    void run(const std::shared_ptr<NameWorker>& worker) {
        set_thread_name(thread_name);
        std::unique_lock guard(lock);
        for (;;) {
            worker->work.wait(guard, [&] { return stopping || worker->abandoned || !worker->jobs.empty(); });
            if (stopping || worker->abandoned) return;
            const NameJob job = worker->jobs.front();
            worker->jobs.pop_front();
            worker->in_hand = job.request;
            worker->busy = true;
            worker->busy_since = Clock::now();
            guard.unlock();
            std::string text = name(job.handle);
            guard.lock();
            worker->busy = false;  // the call returned: no longer stuck
            guard.unlock();
            release(job.handle);  // before the reply: a request ends with its handles released
            guard.lock();
            if (waiting.contains(job.request)) replies.push_back({job.request, job.index, std::move(text)});
            worker->in_hand = 0;
            replied.notify_all();
            if (worker->abandoned) {
                --abandoned_stuck;
                return;
            }
        }
    }

    bool current_stuck() const {
        return current && current->busy && Clock::now() - current->busy_since > patience;
    }

    // Leaves the current thread to its call, taking its queue: the handles queued go back unnamed.
    std::vector<void*> abandon_current() {
        std::vector<void*> left;
        current->abandoned = true;
        ++abandoned_stuck;
        for (const NameJob& job : current->jobs) left.push_back(job.handle);
        current->jobs.clear();
        current.reset();
        return left;
    }
};

NameResolver::NameResolver(Name name, Release release, std::chrono::milliseconds patience, std::string thread_name)
    : state_(std::make_shared<State>()) {
    state_->name = std::move(name);
    state_->release = std::move(release);
    state_->patience = patience;
    state_->thread_name = std::move(thread_name);
}

NameResolver::~NameResolver() {
    std::deque<NameJob> left;
    {
        std::lock_guard guard(state_->lock);
        state_->stopping = true;
        if (state_->current) {
            left.swap(state_->current->jobs);
            state_->current->work.notify_all();
        }
    }
    for (const NameJob& job : left) state_->release(job.handle);
}

std::vector<std::optional<std::string>> NameResolver::resolve(const std::vector<void*>& handles) {
    std::vector<std::optional<std::string>> names(handles.size());
    State& s = *state_;
    std::unique_lock guard(s.lock);
    std::vector<void*> unreached;
    const bool stuck = s.current_stuck();
    if (stuck && s.abandoned_stuck < abandoned_thread_cap) unreached = s.abandon_current();
    if (!s.current) {
        try {
            auto worker = std::make_shared<NameWorker>();
            std::thread([state = state_, worker] { state->run(worker); }).detach();
            s.current = std::move(worker);
        } catch (...) {
        }
    }
    const std::shared_ptr<NameWorker> worker = s.current;
    if (!worker || s.current_stuck() || handles.empty()) {
        guard.unlock();
        for (void* handle : unreached) s.release(handle);
        for (void* handle : handles) s.release(handle);
        return names;
    }

    const uint64_t request = ++s.last_request;
    s.waiting.insert(request);
    for (size_t i = 0; i < handles.size(); ++i) worker->jobs.push_back({request, i, handles[i]});
    worker->work.notify_all();

    const auto own_reply = [&] {
        for (const NameReply& r : s.replies)
            if (r.request == request) return true;
        return false;
    };
    const auto own_jobs_left = [&] {
        for (const NameJob& j : worker->jobs)
            if (j.request == request) return true;
        return false;
    };
    size_t received = 0;
    while (received < handles.size()) {
        if (!s.replied.wait_for(guard, s.patience, own_reply)) break;
        for (auto it = s.replies.begin(); it != s.replies.end();) {
            if (it->request != request) {
                ++it;
                continue;
            }
            names[it->index] = std::move(it->name);
            ++received;
            it = s.replies.erase(it);
        }
        // Between its call and its reply the worker is not busy, but the job is still in hand.
        if (!own_jobs_left() && worker->in_hand != request) break;
    }

    // What was not reached goes back unnamed; a call still running releases its own handle.
    for (auto it = worker->jobs.begin(); it != worker->jobs.end();) {
        if (it->request == request) {
            unreached.push_back(it->handle);
            it = worker->jobs.erase(it);
        } else {
            ++it;
        }
    }
    s.waiting.erase(request);
    guard.unlock();
    for (void* handle : unreached) s.release(handle);
    return names;
}
