/*
 * Reads Windows' per-app network usage through raw Windows Runtime calls, with combase functions
 * found at run time. The NetworkInformation factory is fetched once and kept. Each of its
 * connection profiles is asked for attributed usage over the span, and each asynchronous answer is
 * awaited through an event-signalling handler, then cancelled on timeout. The entries of every
 * profile that answered are merged; only when none answers is the result an error.
 */
#include "sys/network_usage.h"

#include "sys/error_text.h"
#include "sys/com_win.h"
#include "sys/network_usage_abi.h"
#include "sys/win.h"
#include <unknwn.h>

#include <atomic>
#include <iterator>

namespace {

constexpr GUID network_information_statics = {
    0x5074F851, 0x950D, 0x4165, {0x9C, 0x15, 0x36, 0x56, 0x19, 0x48, 0x1E, 0xEA}};
constexpr HRESULT not_initialized = static_cast<HRESULT>(0x800401F0);  // CO_E_NOTINITIALIZED

using CreateString = HRESULT(WINAPI*)(const wchar_t*, UINT32, void**);
using DeleteString = HRESULT(WINAPI*)(void*);
using StringBuffer = const wchar_t*(WINAPI*)(void*, UINT32*);
using GetFactory = HRESULT(WINAPI*)(void*, REFIID, void**);
using IncrementMta = HRESULT(WINAPI*)(void**);

// The completion handler: it only signals its event. It owns the event, so a handler that
// Windows calls after the wait gave up still signals a live handle.
class CompletionSignal final : public UsageHandler {
public:
    // A manual-reset event that starts unsignalled. If creation fails the handle is null, and no
    // wait is attempted.
    CompletionSignal() : event_(CreateEventW(nullptr, TRUE, FALSE, nullptr)) {}
    HANDLE event() const { return event_; }

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** out) override {
        if (!out) return E_POINTER;
        *out = nullptr;
        // IAgileObject is accepted as well, so Windows may call the handler on any thread instead
        // of marshalling the call.
        static const GUID own = to_guid(attributed_usage_handler_id);
        if (IsEqualGUID(riid, own) || IsEqualGUID(riid, IID_IUnknown) || IsEqualGUID(riid, agile_object)) {
            *out = static_cast<UsageHandler*>(this);
            AddRef();
            return S_OK;
        }
        return E_NOINTERFACE;
    }
    // The count starts at 1 for the creator; Windows adds its own reference when the handler is
    // stored as Completed.
    ULONG STDMETHODCALLTYPE AddRef() override { return ++refs_; }
    ULONG STDMETHODCALLTYPE Release() override {
        const ULONG left = --refs_;
        // The destructor is private, so the last Release is the only way an instance ends.
        if (left == 0) delete this;
        return left;
    }
    HRESULT STDMETHODCALLTYPE Invoke(UsageOperation*, INT32) override {
        SetEvent(event_);
        return S_OK;
    }

private:
    ~CompletionSignal() {
        if (event_) CloseHandle(event_);
    }
    std::atomic<ULONG> refs_{1};
    HANDLE event_;
};

// Takes ownership of a runtime string: converts its UTF-16 to UTF-8, then deletes it even when it
// could not be read. A null string, or a missing WindowsGetStringRawBuffer, gives empty text.
std::string runtime_text(void* text) {
    static const auto buffer = find_function<StringBuffer>(L"combase.dll", "WindowsGetStringRawBuffer");
    static const auto remove = find_function<DeleteString>(L"combase.dll", "WindowsDeleteString");
    if (!text) return {};
    std::string utf8;
    if (buffer) {
        UINT32 length = 0;
        const wchar_t* chars = buffer(text, &length);
        if (chars) utf8 = from_wide(std::wstring_view(chars, length));
    }
    if (remove) remove(text);
    return utf8;
}

Error failure(HRESULT hr) {
    const std::string words = windows_error_text(static_cast<uint32_t>(hr));
    // When Windows has no text for the code, the generic sentence is used instead; the code is
    // kept either way.
    return Error{words.empty() ? no_count_text : words, static_cast<uint32_t>(hr)};
}

// The activation factory of NetworkInformation, reached once and kept for the process.
Result<IUnknown*> network_information() {
    // The factory pointer shared by every caller; its reference is never released.
    static std::atomic<IUnknown*> kept{nullptr};
    if (IUnknown* statics = kept.load()) return statics;
    static const auto create = find_function<CreateString>(L"combase.dll", "WindowsCreateString");
    static const auto remove = find_function<DeleteString>(L"combase.dll", "WindowsDeleteString");
    static const auto factory = find_function<GetFactory>(L"combase.dll", "RoGetActivationFactory");
    static const auto increment = find_function<IncrementMta>(L"combase.dll", "CoIncrementMTAUsage");
    if (!create || !remove || !factory) return Error{no_count_text, ERROR_PROC_NOT_FOUND};
    static constexpr wchar_t class_name[] = L"Windows.Networking.Connectivity.NetworkInformation";
    void* name = nullptr;
    // std::size counts the closing NUL, which the runtime string's length leaves out.
    HRESULT hr = create(class_name, static_cast<UINT32>(std::size(class_name) - 1), &name);
    if (FAILED(hr)) return Error{no_count_text, static_cast<uint32_t>(hr)};
    IUnknown* statics = nullptr;
    hr = factory(name, network_information_statics, reinterpret_cast<void**>(&statics));
    // On a thread without COM, CoIncrementMTAUsage keeps a multithreaded apartment alive and the
    // request is made once more. The cookie is dropped, so that apartment lasts for the rest of
    // the process.
    if (hr == not_initialized && increment) {
        void* cookie = nullptr;
        increment(&cookie);
        hr = factory(name, network_information_statics, reinterpret_cast<void**>(&statics));
    }
    remove(name);
    if (FAILED(hr)) return failure(hr);
    if (!statics) return Error{no_count_text, 0};
    IUnknown* expected = nullptr;
    if (!kept.compare_exchange_strong(expected, statics)) {
        statics->Release();  // another thread stored its factory first
        return expected;
    }
    return statics;
}

// Waits for a started operation at most wait_ms; one that does not finish in time is cancelled.
bool await_operation(UsageOperation* operation, AsyncInfo* info, uint32_t wait_ms) {
    INT32 status = status_started;
    if (FAILED(info->get_Status(&status))) return false;
    // An operation that has already ended, however it ended, needs no wait; GetResults then
    // decides the outcome.
    if (status != status_started) return true;
    // Created on the heap with its own reference count, since Windows may still hold and invoke
    // the handler after a timeout.
    auto* signal = new CompletionSignal();
    bool finished = false;
    if (signal->event() && SUCCEEDED(operation->put_Completed(signal))) {
        finished = WaitForSingleObject(signal->event(), wait_ms) == WAIT_OBJECT_0;
        if (!finished) info->Cancel();
    }
    // Drops only this function's reference; the reference Windows took keeps the handler and its
    // event alive.
    signal->Release();
    return finished;
}

// One profile's raw entries; false when the profile did not answer.
bool profile_usage(IUnknown* profile, uint64_t start, uint64_t end, uint32_t wait_ms, std::vector<AppNetUsage>& raw) {
    Com<ConnectionProfile3> third;
    // A profile without the third connection-profile interface counts as not answering.
    if (FAILED(profile->QueryInterface(connection_profile3, third.void_out())) || !third) return false;
    Com<UsageOperation> operation;
    const RuntimeDateTime from{static_cast<INT64>(start)};
    const RuntimeDateTime to{static_cast<INT64>(end)};
    // Both TriStates are 0, so neither roaming nor shared use is filtered out.
    if (FAILED(third->GetAttributedNetworkUsageAsync(from, to, UsageStates{0, 0}, operation.out())) || !operation)
        return false;
    Com<AsyncInfo> info;
    if (FAILED(operation->QueryInterface(async_info, info.void_out())) || !info) return false;
    if (!await_operation(operation.get(), info.get(), wait_ms)) return false;
    Com<ObjectVectorView> results;
    if (FAILED(operation->GetResults(results.out())) || !results) return false;
    UINT32 size = 0;
    // A size that cannot be read gives no entries, yet the profile still counts as answered.
    if (FAILED(results->get_Size(&size))) size = 0;
    for (UINT32 i = 0; i < size; ++i) {
        Com<AttributedUsage> usage;
        if (FAILED(results->GetAt(i, reinterpret_cast<IUnknown**>(usage.out()))) || !usage) continue;
        AppNetUsage entry;
        UINT64 bytes = 0;
        // A figure that cannot be read stays 0, and an id that cannot be read stays empty.
        if (SUCCEEDED(usage->get_BytesReceived(&bytes))) entry.received = bytes;
        bytes = 0;
        if (SUCCEEDED(usage->get_BytesSent(&bytes))) entry.sent = bytes;
        void* id = nullptr;
        if (SUCCEEDED(usage->get_AttributionId(&id))) entry.id = runtime_text(id);
        raw.push_back(std::move(entry));
    }
    return true;
}

}  // namespace

Result<std::vector<AppNetUsage>> network_usage_from(void* statics_object, uint64_t start, uint64_t end,
                                                    uint32_t wait_ms) {
    // The caller keeps ownership of the statics object; nothing here releases it.
    auto* statics = static_cast<NetworkInformation*>(statics_object);
    Com<ObjectVectorView> profiles;
    const HRESULT hr = statics->GetConnectionProfiles(profiles.out());
    if (FAILED(hr)) return failure(hr);
    if (!profiles) return Error{no_count_text, 0};
    UINT32 count = 0;
    if (FAILED(profiles->get_Size(&count))) count = 0;
    std::vector<AppNetUsage> raw;
    bool answered = false;
    for (UINT32 i = 0; i < count; ++i) {
        Com<IUnknown> profile;
        if (FAILED(profiles->GetAt(i, profile.out())) || !profile) continue;
        // A single answering profile, even one with no entries, makes the result a list rather
        // than the error.
        if (profile_usage(profile.get(), start, end, wait_ms, raw)) answered = true;
    }
    if (!answered) return Error{no_count_text, 0};
    return merge_network_usage(raw);
}

bool network_usage_present() { return true; }

Result<std::vector<AppNetUsage>> app_network_usage(uint64_t start, uint64_t end) {
    Result<IUnknown*> statics = network_information();
    if (!statics) return statics.error();
    // Each profile may hold the call for up to usage_wait_ms, so three silent profiles take about
    // 90 seconds.
    return network_usage_from(*statics, start, end, usage_wait_ms);
}
