#pragma once
// A thread that names handles whose naming call can block for good (a file handle of a pipe
// that nobody answers). Each request waits a bounded time for each next name; a handle it stops
// waiting for is released unnamed. A thread stuck in one call is left to it and the next request
// starts a new one; once `abandoned_thread_cap` threads are left stuck, requests name nothing
// until one of their calls returns, so stuck calls never pile up threads.

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class NameResolver {
public:
    static constexpr size_t abandoned_thread_cap = 4;

    using Name = std::function<std::string(void* handle)>;  // runs on the resolver's thread
    using Release = std::function<void(void* handle)>;      // called once for every handle

    // `patience`: how long a request waits for its next name, and how long one call may run
    // before the thread counts as stuck. `thread_name`: the thread's name for debuggers.
    NameResolver(Name name, Release release, std::chrono::milliseconds patience, std::string thread_name);
    // Never waits for the thread: a stuck call ends with the process.
    ~NameResolver();
    NameResolver(const NameResolver&) = delete;
    NameResolver& operator=(const NameResolver&) = delete;

    // The names of the handles, in their order; none for a handle not named in time (or when
    // every thread allowed is stuck, or none can start). Every handle is released, named or not.
    std::vector<std::optional<std::string>> resolve(const std::vector<void*>& handles);

private:
    struct State;
    std::shared_ptr<State> state_;
};
