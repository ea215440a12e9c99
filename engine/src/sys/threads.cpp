#include "sys/threads.h"

#include <pthread.h>

#include <cstring>

#include "sys/thread_name.h"

namespace {

struct Start {
    std::string name;
    std::function<void()> body;
};

void* thread_main(void* argument) {
    std::unique_ptr<Start> start(static_cast<Start*>(argument));
    set_thread_name(start->name);
    start->body();
    return nullptr;
}

}  // namespace

struct NamedThread::Native {
    pthread_t thread{};
    bool joinable = true;
};

NamedThread::NamedThread() = default;
NamedThread::NamedThread(std::unique_ptr<Native> native) : native_(std::move(native)) {}
NamedThread::NamedThread(NamedThread&&) noexcept = default;
NamedThread& NamedThread::operator=(NamedThread&& other) noexcept {
    if (this != &other) {
        detach();
        native_ = std::move(other.native_);
    }
    return *this;
}
NamedThread::~NamedThread() { detach(); }

bool NamedThread::joinable() const { return native_ && native_->joinable; }

void NamedThread::join() {
    if (!joinable()) return;
    pthread_join(native_->thread, nullptr);
    native_->joinable = false;
}

void NamedThread::detach() {
    if (!joinable()) return;
    pthread_detach(native_->thread);
    native_->joinable = false;
}

Result<NamedThread> start_named_thread(std::string name, size_t stack_bytes, std::function<void()> body) {
    pthread_attr_t attributes;
    pthread_attr_init(&attributes);
    pthread_attr_setstacksize(&attributes, stack_bytes);
    auto start = std::make_unique<Start>(Start{name, std::move(body)});
    auto native = std::make_unique<NamedThread::Native>();
    const int error = pthread_create(&native->thread, &attributes, thread_main, start.get());
    pthread_attr_destroy(&attributes);
    if (error != 0)
        return Error{"Could not start the thread \"" + name + "\": " + std::strerror(error) + ".",
                     static_cast<uint32_t>(error)};
    start.release();  // the thread owns it now
    return NamedThread(std::move(native));
}
