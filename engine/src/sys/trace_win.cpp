#include "sys/trace.h"

// clang-format off
#include "sys/win.h"
#include <evntrace.h>
#include <evntcons.h>
// clang-format on

#include <algorithm>

#include "sys/threads.h"

namespace {

constexpr GUID file_provider = {0xEDD08927, 0x9CC4, 0x4E65, {0xB9, 0x70, 0xC2, 0x56, 0x0F, 0xB5, 0xC2, 0x89}};
constexpr GUID network_provider = {0x7DD42A49, 0x5329, 0x4832, {0x8D, 0xFD, 0x43, 0xD9, 0x79, 0x15, 0x3A, 0x88}};
constexpr ULONG filter_type_pid = 0x80000004;  // EVENT_FILTER_TYPE_PID
constexpr UCHAR level_information = 4;         // TRACE_LEVEL_INFORMATION
constexpr size_t listed_sessions = 64;
constexpr size_t listed_block = trace_properties_header + 2 * 1024;

// EVENT_TRACE_PROPERTIES with room for the name behind it, zero-filled, as a start and a stop
// both want it.
std::vector<std::byte> session_properties(const std::wstring& name) {
    std::vector<std::byte> buffer(trace_properties_size(name.size()));
    auto* p = reinterpret_cast<EVENT_TRACE_PROPERTIES*>(buffer.data());
    p->Wnode.BufferSize = static_cast<ULONG>(buffer.size());
    p->Wnode.ClientContext = 1;
    p->Wnode.Flags = WNODE_FLAG_TRACED_GUID;
    p->BufferSize = 64;
    p->MinimumBuffers = 4;
    p->MaximumBuffers = 32;
    p->LogFileMode = EVENT_TRACE_REAL_TIME_MODE;
    p->FlushTimer = 1;
    p->LoggerNameOffset = trace_properties_header;
    return buffer;
}

void WINAPI deliver_event(EVENT_RECORD* event) {
    if (!event || !event->UserContext) return;
    const EVENT_HEADER& header = event->EventHeader;
    TraceEventRecord record;
    record.provider = IsEqualGUID(header.ProviderId, file_provider)      ? TraceProvider::File
                      : IsEqualGUID(header.ProviderId, network_provider) ? TraceProvider::Network
                                                                         : TraceProvider::Other;
    record.id = header.EventDescriptor.Id;
    record.version = header.EventDescriptor.Version;
    record.pid = header.ProcessId;
    record.flags = header.Flags;
    if (event->UserData && event->UserDataLength)
        record.user_data = {static_cast<const std::byte*>(event->UserData), event->UserDataLength};
    record.native = event;
    static_cast<TraceSink*>(event->UserContext)->on_event(record);
}

}  // namespace

bool event_tracing_present() { return true; }

TraceCalls system_trace_calls() {
    TraceCalls calls;
    calls.start = [](const std::string& name, TraceHandle& handle) -> uint32_t {
        const std::wstring wide = to_wide(name);
        std::vector<std::byte> properties = session_properties(wide);
        TRACEHANDLE h = 0;
        const ULONG status =
            StartTraceW(&h, wide.c_str(), reinterpret_cast<EVENT_TRACE_PROPERTIES*>(properties.data()));
        handle = h;
        return status;
    };
    calls.enable = [](TraceHandle handle, TraceProvider provider, uint32_t control,
                      const std::vector<uint32_t>* pids) -> uint32_t {
        const bool file = provider == TraceProvider::File;
        ENABLE_TRACE_PARAMETERS parameters{};
        EVENT_FILTER_DESCRIPTOR filter{};
        if (pids) {
            filter.Ptr = reinterpret_cast<ULONGLONG>(pids->data());
            filter.Size = static_cast<ULONG>(4 * pids->size());
            filter.Type = filter_type_pid;
            parameters.Version = ENABLE_TRACE_PARAMETERS_VERSION_2;
            parameters.EnableFilterDesc = &filter;
            parameters.FilterDescCount = 1;
        }
        return EnableTraceEx2(handle, file ? &file_provider : &network_provider, control, level_information,
                              file ? 0x390 : 0x30, 0, 0, pids ? &parameters : nullptr);
    };
    calls.stop = [](const std::string& name) -> uint32_t {
        const std::wstring wide = to_wide(name);
        std::vector<std::byte> properties = session_properties(wide);
        return ControlTraceW(0, wide.c_str(), reinterpret_cast<EVENT_TRACE_PROPERTIES*>(properties.data()),
                             EVENT_TRACE_CONTROL_STOP);
    };
    calls.open = [](const std::string& name, TraceSink* sink, uint32_t& error) -> std::optional<TraceHandle> {
        std::wstring wide = to_wide(name);
        EVENT_TRACE_LOGFILEW logfile{};
        logfile.LoggerName = wide.data();
        logfile.ProcessTraceMode = PROCESS_TRACE_MODE_REAL_TIME | PROCESS_TRACE_MODE_EVENT_RECORD;
        logfile.EventRecordCallback = deliver_event;
        logfile.Context = sink;
        const TRACEHANDLE handle = OpenTraceW(&logfile);
        if (handle == INVALID_PROCESSTRACE_HANDLE) {
            error = GetLastError();
            return std::nullopt;
        }
        return handle;
    };
    calls.process = [](TraceHandle handle) {
        TRACEHANDLE h = handle;
        ProcessTrace(&h, 1, nullptr, nullptr);
    };
    calls.close = [](TraceHandle handle) { CloseTrace(handle); };
    calls.start_thread = [](std::function<void()> body) {
        auto thread = start_named_thread("trace", default_thread_stack, std::move(body));
        if (!thread) return false;
        thread->detach();
        return true;
    };
    return calls;
}

uint32_t describe_trace_event(const TraceEventRecord& record, std::byte* buffer, uint32_t& size) {
    using Describe = ULONG(WINAPI*)(const EVENT_RECORD*, ULONG, void*, void*, ULONG*);
    static const auto describe = find_function<Describe>(L"tdh.dll", "TdhGetEventInformation");
    if (!describe || !record.native) return error_not_supported;
    ULONG needed = size;
    const ULONG status = describe(static_cast<const EVENT_RECORD*>(record.native), 0, nullptr, buffer, &needed);
    size = needed;
    return status;
}

std::optional<std::vector<std::string>> running_trace_session_names() {
    std::vector<std::byte> blocks(listed_sessions * listed_block);
    std::vector<EVENT_TRACE_PROPERTIES*> pointers(listed_sessions);
    for (size_t i = 0; i < listed_sessions; ++i) {
        auto* p = reinterpret_cast<EVENT_TRACE_PROPERTIES*>(blocks.data() + i * listed_block);
        p->Wnode.BufferSize = listed_block;
        p->LoggerNameOffset = trace_properties_header;
        p->LogFileNameOffset = trace_properties_header + 1024;
        pointers[i] = p;
    }
    ULONG count = 0;
    const ULONG status = QueryAllTracesW(pointers.data(), listed_sessions, &count);
    if (status != ERROR_SUCCESS && status != ERROR_MORE_DATA) return std::nullopt;
    std::vector<std::string> names;
    for (size_t i = 0; i < std::min<size_t>(count, listed_sessions); ++i) {
        const std::span<const std::byte> block(blocks.data() + i * listed_block, listed_block);
        names.push_back(wide_string_at(block, pointers[i]->LoggerNameOffset));
    }
    return names;
}
