/*
 * Starts and stops named kernel trace sessions for file and network events, and owns one while it
 * runs. start_trace_session starts the session and enables the providers the options ask for. It
 * then opens the session with a TraceConsumer over new shared counts and runs the processing on
 * its own thread. Any failure after the start stops the session again. The returned TraceSession
 * stops the session by name, only once, when it is stopped, destroyed or assigned over; a move
 * hands its active flag on.
 */
#include "activity/trace_session.h"

#include <fmt/format.h>

#include <memory>
#include <utility>

#include "sys/elevation.h"

namespace {

constexpr size_t filtered_pid_limit = 8;  // Windows filters at most 8 ids itself

TraceError refused(uint32_t code, bool elevated) {
    // Access denied is put down to missing rights only when the process is not elevated; otherwise
    // it is a plain failure carrying the code.
    if (code == error_access_denied && !elevated) return {TraceErrorKind::NeedsAdmin, code};
    return {TraceErrorKind::Failed, code};
}

}  // namespace

TraceSession::TraceSession(std::string name, SharedTraceState shared, TraceCalls calls)
    : name_(std::move(name)), shared_(std::move(shared)), calls_(std::move(calls)), active_(true) {}

TraceSession::TraceSession(TraceSession&& other) noexcept
    : name_(std::move(other.name_)),
      shared_(std::move(other.shared_)),
      calls_(std::move(other.calls_)),
      active_(std::exchange(other.active_, false)) {}

TraceSession& TraceSession::operator=(TraceSession&& other) noexcept {
    if (this != &other) {
        // Stops the session this object already owns before taking over the other's.
        stop();
        name_ = std::move(other.name_);
        shared_ = std::move(other.shared_);
        calls_ = std::move(other.calls_);
        active_ = std::exchange(other.active_, false);
    }
    return *this;
}

TraceSession::~TraceSession() { stop(); }

bool TraceSession::stop() {
    // A second stop, or a stop on a moved-from session, returns false without calling
    // stop_trace_session.
    if (!std::exchange(active_, false)) return false;
    return stop_trace_session(name_, calls_);
}

TraceStart start_trace_session(const std::string& name, const TraceOptions& options, const TraceCalls& calls,
                               bool elevated, EventDescriber describe) {
    TraceHandle session = 0;
    uint32_t status = calls.start(name, session);
    // A session left over under the same name is stopped and the start is retried once.
    if (status == error_already_exists) {
        stop_trace_session(name, calls);
        status = calls.start(name, session);
    }
    if (status != 0) return refused(status, elevated);

    const auto give_up = [&](uint32_t code) {
        stop_trace_session(name, calls);
        return refused(code, elevated);
    };
    if (options.files) {
        uint32_t enabled = 1;
        // The kernel-side filter is tried only for 1 to 8 ids. Otherwise, or when that call fails,
        // the provider is enabled for every process and the state's pid filter does the filtering.
        if (options.pids && !options.pids->empty() && options.pids->size() <= filtered_pid_limit)
            enabled = calls.enable(session, TraceProvider::File, trace_enable_provider, &*options.pids);
        if (enabled != 0) enabled = calls.enable(session, TraceProvider::File, trace_enable_provider, nullptr);
        if (enabled != 0) return give_up(enabled);
        // The result of this capture-state enable is not checked.
        calls.enable(session, TraceProvider::File, trace_capture_state, nullptr);
    }
    if (options.network) {
        if (const uint32_t enabled = calls.enable(session, TraceProvider::Network, trace_enable_provider, nullptr))
            return give_up(enabled);
    }

    // The counts filter on the same pids whether or not the kernel filtered them.
    SharedTraceState shared = new_shared_trace_state(options.pids);
    auto consumer = std::make_shared<TraceConsumer>(shared, std::move(describe));
    uint32_t error = 0;
    const std::optional<TraceHandle> handle = calls.open(name, consumer.get(), error);
    if (!handle) {
        consumer.reset();
        return give_up(error);
    }
    // The thread holds its own copy of the consumer, so it outlives this function while events are
    // processed and is released only after the handle closes.
    const bool started = calls.start_thread([calls, handle = *handle, consumer]() mutable {
        calls.process(handle);
        calls.close(handle);
        consumer.reset();
    });
    if (!started) {
        calls.close(*handle);
        consumer.reset();
        stop_trace_session(name, calls);
        // A thread that fails to start has no Windows code, so the error carries 0.
        return TraceError{TraceErrorKind::Failed, 0};
    }
    return TraceSession(name, std::move(shared), calls);
}

TraceStart start_trace_session(const std::string& name, const TraceOptions& options) {
    if (!event_tracing_present()) return TraceError{TraceErrorKind::Absent, 0};
    return start_trace_session(name, options, system_trace_calls(), is_elevated());
}

bool stop_trace_session(const std::string& name, const TraceCalls& calls) { return calls.stop(name) == 0; }

bool stop_trace_session(const std::string& name) { return stop_trace_session(name, system_trace_calls()); }

std::string trace_error_text(const TraceError& error, std::string_view watched) {
    if (error.kind == TraceErrorKind::Absent)
        return fmt::format("Varnoke watches {} through Windows' event tracing, which this system does not have.",
                           watched);
    if (error.kind == TraceErrorKind::NeedsAdmin)
        return fmt::format(
            "Windows shows {} only to administrators. Varnoke is running without administrator rights.", watched);
    return fmt::format("Windows would not start watching {} (error {}).", watched, error.code);
}

// Example: base "short trace" and pid 1234 give "short trace 1234".
std::string trace_session_name(std::string_view base, uint32_t pid) { return fmt::format("{} {}", base, pid); }
