#pragma once
// Named threads with a chosen stack size (std::thread offers neither).

#include <cstddef>
#include <functional>
#include <memory>
#include <string>

#include "base/result.h"

inline constexpr size_t default_thread_stack = 2 * 1024 * 1024;

// A started thread. Join it, or let it go (detach) when it ends with the process.
class NamedThread {
public:
    struct Native;
    NamedThread();
    explicit NamedThread(std::unique_ptr<Native> native);
    NamedThread(NamedThread&&) noexcept;
    NamedThread& operator=(NamedThread&&) noexcept;
    ~NamedThread();  // lets a thread that was neither joined nor detached go

    bool joinable() const;
    void join();
    void detach();

private:
    std::unique_ptr<Native> native_;
};

// Starts body on a thread of that name and stack size; the error when the system refuses.
Result<NamedThread> start_named_thread(std::string name, size_t stack_bytes, std::function<void()> body);
