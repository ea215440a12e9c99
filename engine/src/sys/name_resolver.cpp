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

struct NameResolver::State {
    Name name;
    Release release;
    std::chrono::milliseconds patience;
    std::string thread_name;

    std::mutex lock;
    std::condition_variable work;     // jobs queued, or stopping
    std::condition_variable replied;  // a reply, or a job finished
    std::deque<NameJob> jobs;
    std::deque<NameReply> replies;
    std::set<uint64_t> waiting;  // requests still waiting for their replies
    uint64_t last_request = 0;
    bool started = false;
    bool busy = false;
    Clock::time_point busy_since;
    bool stopping = false;

    void run() {
        set_thread_name(thread_name);
        std::unique_lock guard(lock);
        for (;;) {
            work.wait(guard, [&] { return stopping || !jobs.empty(); });
            if (stopping) return;
            const NameJob job = jobs.front();
            jobs.pop_front();
            busy = true;
            busy_since = Clock::now();
            guard.unlock();
            std::string text = name(job.handle);
            guard.lock();
            busy = false;  // the call returned: no longer stuck
            guard.unlock();
            release(job.handle);  // before the reply: a request ends with its handles released
            guard.lock();
            if (waiting.contains(job.request)) replies.push_back({job.request, job.index, std::move(text)});
            replied.notify_all();
        }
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
        left.swap(state_->jobs);
    }
    state_->work.notify_all();
    for (const NameJob& job : left) state_->release(job.handle);
}

std::vector<std::optional<std::string>> NameResolver::resolve(const std::vector<void*>& handles) {
    std::vector<std::optional<std::string>> names(handles.size());
    State& s = *state_;
    std::unique_lock guard(s.lock);
    const bool stuck = s.busy && Clock::now() - s.busy_since > s.patience;
    if (!s.started && !stuck) {
        try {
            std::thread([state = state_] { state->run(); }).detach();
            s.started = true;
        } catch (...) {
        }
    }
    if (stuck || !s.started || handles.empty()) {
        guard.unlock();
        for (void* handle : handles) s.release(handle);
        return names;
    }

    const uint64_t request = ++s.last_request;
    s.waiting.insert(request);
    for (size_t i = 0; i < handles.size(); ++i) s.jobs.push_back({request, i, handles[i]});
    s.work.notify_all();

    const auto own_reply = [&] {
        for (const NameReply& r : s.replies)
            if (r.request == request) return true;
        return false;
    };
    const auto own_jobs_left = [&] {
        for (const NameJob& j : s.jobs)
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
        if (!own_jobs_left() && !s.busy) break;
    }

    // What was not reached goes back unnamed; a call still running releases its own handle.
    std::vector<void*> unreached;
    for (auto it = s.jobs.begin(); it != s.jobs.end();) {
        if (it->request == request) {
            unreached.push_back(it->handle);
            it = s.jobs.erase(it);
        } else {
            ++it;
        }
    }
    s.waiting.erase(request);
    guard.unlock();
    for (void* handle : unreached) s.release(handle);
    return names;
}
