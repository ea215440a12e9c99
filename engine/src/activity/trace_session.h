#pragma once
// A real-time kernel trace session of file and network activity: started, consumed on its own
// thread "trace" into a shared TraceState, and stopped exactly once.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "activity/trace_counts.h"
#include "activity/trace_decode.h"
#include "sys/trace.h"

struct TraceOptions {
    std::optional<std::vector<uint32_t>> pids;  // absent: every process
    bool files = false;
    bool network = false;
};

enum class TraceErrorKind : uint8_t {
    NeedsAdmin = 0,
    Failed = 1,
    Absent = 2,  // the system has no event tracing (Linux)
};

struct TraceError {
    TraceErrorKind kind = TraceErrorKind::Failed;
    uint32_t code = 0;  // Windows' code; 0 when the consumer thread could not be created
    bool operator==(const TraceError&) const = default;
};

// One running session. Dropping it while `active` stops the session.
class TraceSession {
public:
    TraceSession(std::string name, SharedTraceState shared, TraceCalls calls);
    TraceSession(TraceSession&& other) noexcept;
    TraceSession& operator=(TraceSession&& other) noexcept;
    TraceSession(const TraceSession&) = delete;
    TraceSession& operator=(const TraceSession&) = delete;
    ~TraceSession();

    const std::string& name() const { return name_; }
    const SharedTraceState& shared() const { return shared_; }
    bool active() const { return active_; }
    // Stops the session now; later stops and the drop do nothing. True when Windows stopped one.
    bool stop();

private:
    std::string name_;
    SharedTraceState shared_;
    TraceCalls calls_;
    bool active_ = false;
};

using TraceStart = std::variant<TraceSession, TraceError>;

// Starts a session under the name, enables the providers the options ask for, opens it and
// starts its consumer. Access denied means "needs administrator rights" only for a process
// that is not elevated; an elevated one that Windows refuses gets the error with its code.
TraceStart start_trace_session(const std::string& name, const TraceOptions& options, const TraceCalls& calls,
                               bool elevated, EventDescriber describe = describe_trace_event);
TraceStart start_trace_session(const std::string& name, const TraceOptions& options);

// Stops the session of that name, also one an earlier run left; true when Windows returned 0.
bool stop_trace_session(const std::string& name, const TraceCalls& calls);
bool stop_trace_session(const std::string& name);

// "Windows would not start watching {} (error {}).", "Windows shows {} only to
// administrators. Varnoke is running without administrator rights." or, where the system has no
// event tracing, "Varnoke watches {} through Windows' event tracing, which this system does not
// have."
std::string trace_error_text(const TraceError& error, std::string_view watched);

// "Varnoke trace 1234".
std::string trace_session_name(std::string_view base, uint32_t pid);
