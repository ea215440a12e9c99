#include "sys/trace.h"

// Linux has no kernel trace sessions: every call answers as Windows does without the feature.
TraceCalls system_trace_calls() {
    TraceCalls calls;
    calls.start = [](const std::string&, TraceHandle&) { return error_not_supported; };
    calls.enable = [](TraceHandle, TraceProvider, uint32_t, const std::vector<uint32_t>*) { return error_not_supported; };
    calls.stop = [](const std::string&) { return error_not_supported; };
    calls.open = [](const std::string&, TraceSink*, uint32_t& error) -> std::optional<TraceHandle> {
        error = error_not_supported;
        return std::nullopt;
    };
    calls.process = [](TraceHandle) {};
    calls.close = [](TraceHandle) {};
    calls.start_thread = [](std::function<void()>) { return false; };
    return calls;
}

bool event_tracing_present() { return false; }

uint32_t describe_trace_event(const TraceEventRecord&, std::byte*, uint32_t&) { return error_not_supported; }

std::optional<std::vector<std::string>> running_trace_session_names() { return std::nullopt; }
