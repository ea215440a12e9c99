#pragma once
// Real-time kernel trace sessions (StartTraceW, EnableTraceEx2, OpenTraceW, ProcessTrace,
// CloseTrace, ControlTraceW, QueryAllTracesW) behind a table of plain calls, the description of
// an event (TdhGetEventInformation), and the pure pieces they share. Linux has no kernel trace:
// a start fails with ERROR_NOT_SUPPORTED and no session is ever listed.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

enum class TraceProvider : uint8_t {
    File = 0,     // Microsoft-Windows-Kernel-File
    Network = 1,  // Microsoft-Windows-Kernel-Network
    Other = 2,
};

inline constexpr uint16_t trace_flag_64_bit = 0x40;  // EVENT_HEADER_FLAG_64_BIT_HEADER

// One event as its consumer receives it.
struct TraceEventRecord {
    TraceProvider provider = TraceProvider::Other;
    uint16_t id = 0;
    uint8_t version = 0;
    uint32_t pid = 0;    // the header's process id
    uint16_t flags = 0;  // the header's flags
    std::span<const std::byte> user_data;
    const void* native = nullptr;  // Windows' EVENT_RECORD, for describe_trace_event
};

// Receives an opened session's events on its consumer thread.
class TraceSink {
public:
    virtual ~TraceSink() = default;
    virtual void on_event(const TraceEventRecord& record) = 0;
};

using TraceHandle = uint64_t;

inline constexpr uint32_t trace_enable_provider = 1;  // EVENT_CONTROL_CODE_ENABLE_PROVIDER
inline constexpr uint32_t trace_capture_state = 2;    // EVENT_CONTROL_CODE_CAPTURE_STATE

inline constexpr uint32_t error_access_denied = 5;
inline constexpr uint32_t error_not_supported = 50;
inline constexpr uint32_t error_insufficient_buffer = 122;
inline constexpr uint32_t error_already_exists = 183;

// The Windows calls a session is made of; tests give fakes.
struct TraceCalls {
    // StartTraceW with a fresh properties buffer: Windows' code, the handle on success.
    std::function<uint32_t(const std::string& name, TraceHandle& handle)> start;
    // EnableTraceEx2 at level 4 with the provider's match-any keywords (file 0x390, network
    // 0x30); with a process filter of these ids when `pids` is given.
    std::function<uint32_t(TraceHandle handle, TraceProvider provider, uint32_t control,
                           const std::vector<uint32_t>* pids)>
        enable;
    // ControlTraceW(EVENT_TRACE_CONTROL_STOP) with a fresh properties buffer: Windows' code.
    std::function<uint32_t(const std::string& name)> stop;
    // OpenTraceW for real-time event records delivered to the sink; none with the last error.
    std::function<std::optional<TraceHandle>(const std::string& name, TraceSink* sink, uint32_t& error)> open;
    // ProcessTrace on one handle: returns when the session stops.
    std::function<void(TraceHandle handle)> process;
    std::function<void(TraceHandle handle)> close;
    // Runs body on a new thread named "trace" that nobody joins; false when none was created.
    std::function<bool(std::function<void()> body)> start_thread;
};

TraceCalls system_trace_calls();

// Whether the system has event tracing at all: Windows does, Linux not.
bool event_tracing_present();

// TdhGetEventInformation for an event of an opened session (only on its consumer thread):
// Windows' code; `size` is the buffer's size going in and the size needed coming out.
uint32_t describe_trace_event(const TraceEventRecord& record, std::byte* buffer, uint32_t& size);

// The names of the running sessions (QueryAllTracesW with room for 64); none when it fails.
std::optional<std::vector<std::string>> running_trace_session_names();

// Stops the sessions of this program's names that no running copy owns, then the plain names
// "Varnoke trace" and "Varnoke short trace".
void stop_stale_trace_sessions();

// ---- Plain rules (both trees) ----

inline constexpr size_t trace_properties_header = 120;  // EVENT_TRACE_PROPERTIES

// Bytes of a session's properties buffer: the structure, 1,024 bytes, the name with its NUL,
// rounded up to a multiple of 8.
size_t trace_properties_size(size_t name_units);

// The NUL-terminated UTF-16 string `offset` bytes into the buffer, read up to its first NUL
// unit or its end (a trailing odd byte ignored), invalid sequences as U+FFFD; empty when the
// offset lies beyond the buffer.
std::string wide_string_at(std::span<const std::byte> buffer, uint64_t offset);

// The process id of a session name "Varnoke trace <pid>" or "Varnoke short trace <pid>"
// (decimal, an optional "+"); none for any other name.
std::optional<uint32_t> trace_session_pid(std::string_view name);

// Of the running sessions, the names to stop: this program's names whose process is not this
// one and is not another copy of it (its image path, lower-cased, ends with `own_file`, the
// lower-cased file name of this program; empty when unknown).
std::vector<std::string> stale_trace_sessions(const std::vector<std::string>& running, uint32_t own_pid,
                                              std::string_view own_file,
                                              const std::function<std::optional<std::string>(uint32_t)>& image_of);
