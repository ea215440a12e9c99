/*
 * Reads Windows' event logs through wevtapi functions looked up once. query_events opens a query
 * newest first, makes a render context for the creation time and event id, and pulls events in
 * batches of 16, rendering each first as those two values and then as XML. Every event handle is
 * closed whether kept or not, and the context and query are closed once max events are kept or the
 * log yields no more.
 */
#include "sys/events.h"

#include <vector>

#include "sys/win.h"

namespace {

using EvtHandle = HANDLE;
using EvtQueryFn = EvtHandle(WINAPI*)(EvtHandle, LPCWSTR, LPCWSTR, DWORD);
using EvtNextFn = BOOL(WINAPI*)(EvtHandle, DWORD, EvtHandle*, DWORD, DWORD, DWORD*);
using EvtCreateRenderContextFn = EvtHandle(WINAPI*)(DWORD, LPCWSTR*, DWORD);
using EvtRenderFn = BOOL(WINAPI*)(EvtHandle, EvtHandle, DWORD, DWORD, void*, DWORD*, DWORD*);
using EvtCloseFn = BOOL(WINAPI*)(EvtHandle);

// Values of winevt.h's flags and enums that these calls take.
constexpr DWORD evt_query_channel_path = 0x1;
constexpr DWORD evt_query_reverse_direction = 0x200;
constexpr DWORD evt_render_context_values = 0;
constexpr DWORD evt_render_event_values = 0;
constexpr DWORD evt_render_event_xml = 1;
constexpr DWORD evt_var_type_uint16 = 6;
constexpr DWORD evt_var_type_file_time = 17;

// EVT_VARIANT: an 8-byte value, its count and its type.
struct EvtVariant {
    uint64_t value;
    DWORD count;
    DWORD type;
};
// EvtRender writes an array of these, so the layout must match EVT_VARIANT's 16 bytes.
static_assert(sizeof(EvtVariant) == 16);

struct Wevtapi {
    EvtQueryFn query = find_function<EvtQueryFn>(L"wevtapi.dll", "EvtQuery");
    EvtNextFn next = find_function<EvtNextFn>(L"wevtapi.dll", "EvtNext");
    EvtCreateRenderContextFn context = find_function<EvtCreateRenderContextFn>(L"wevtapi.dll", "EvtCreateRenderContext");
    EvtRenderFn render = find_function<EvtRenderFn>(L"wevtapi.dll", "EvtRender");
    EvtCloseFn close = find_function<EvtCloseFn>(L"wevtapi.dll", "EvtClose");
    explicit operator bool() const { return query && next && context && render && close; }
};

}  // namespace

bool event_logs_present() { return true; }

Result<std::vector<RawEvent>> query_events(std::string_view channel, std::string_view query_text, size_t max) {
    // Looked up on the first call only; an Error follows if any of the five is missing.
    static const Wevtapi api;
    std::vector<RawEvent> events;
    if (!api) return Error{"Windows' event log interface is missing.", ERROR_PROC_NOT_FOUND};
    // A structured query names its logs itself.
    const bool structured = query_text.starts_with("<");
    const std::wstring path = to_wide(channel);
    // A structured query passes no channel; reverse direction gives newest first.
    const EvtHandle query = api.query(nullptr, structured ? nullptr : path.c_str(), to_wide(query_text).c_str(),
                                      evt_query_channel_path | evt_query_reverse_direction);
    if (!query) return Error{"Windows refused the query of its " + std::string(channel) + " log.", GetLastError()};
    LPCWSTR paths[] = {L"Event/System/TimeCreated/@SystemTime", L"Event/System/EventID"};
    // The paths' order puts the time in values[0] and the id in values[1].
    const EvtHandle context = api.context(2, paths, evt_render_context_values);
    if (!context) {
        const DWORD code = GetLastError();
        api.close(query);
        return Error{"Windows could not read the events of its " + std::string(channel) + " log.", code};
    }
    std::vector<EvtVariant> values(8192 / sizeof(EvtVariant));
    bool more = true;
    while (more && events.size() < max) {
        EvtHandle batch[16] = {};
        DWORD returned = 0;
        // Waits up to 1000 ms; a failed call, including the end of the results, stops the loop.
        if (!api.next(query, 16, batch, 1000, 0, &returned) || returned == 0) break;
        for (DWORD i = 0; i < returned; ++i) {
            // Cleared so a type left by the previous event is never read as this one's.
            std::fill(values.begin(), values.end(), EvtVariant{});
            DWORD used = 0;
            DWORD count = 0;
            // The max check also holds inside a batch, since 16 events may exceed the room left.
            if (api.render(context, batch[i], evt_render_event_values, 8192, values.data(), &used, &count) && count >= 2 &&
                events.size() < max) {
                RawEvent e;
                if (values[0].type == evt_var_type_file_time) e.time = values[0].value;
                if (values[1].type == evt_var_type_uint16) e.id = static_cast<uint16_t>(values[1].value);
                // 16384 units are 32768 bytes; longer XML fails to render, and the event keeps an
                // empty xml.
                std::vector<char16_t> xml(16384, 0);
                DWORD xml_used = 0;
                DWORD properties = 0;
                if (api.render(nullptr, batch[i], evt_render_event_xml, 32768, xml.data(), &xml_used, &properties))
                    e.xml = rendered_xml(xml, xml_used);
                events.push_back(std::move(e));
            }
            api.close(batch[i]);
        }
        more = returned > 0;
    }
    api.close(context);
    api.close(query);
    return events;
}
