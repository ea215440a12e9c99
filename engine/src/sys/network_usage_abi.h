/*
 * Declares hand-written COM and Windows Runtime interfaces, and the ids queried on them, for
 * walking connection profiles to their attributed usage. Each struct holds only the leading vtable
 * slots that get called, and its methods follow its base's in slot order. Reordering or inserting
 * a method makes calls land on the wrong slot.
 */
#pragma once
// The Windows Runtime interfaces that Windows' own network count walks, declared in their
// documented vtable order (Windows tree only: the count and its tests).
#include "sys/win.h"
#include <unknwn.h>

#include "sys/winrt_id.h"

inline constexpr GUID connection_profile3 = {0x578C2528, 0x4CD9, 0x4161, {0x80, 0x45, 0x20, 0x1C, 0xFD, 0x5B, 0x11, 0x5C}};
inline constexpr GUID async_info = {0x00000036, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};
inline constexpr GUID agile_object = {0x94EA2B94, 0xE9CC, 0x49E0, {0xC0, 0xFF, 0xEE, 0x64, 0xCA, 0x8F, 0x5B, 0x90}};
// The first AsyncStatus value; any other value means the operation has already ended, one way or
// another.
inline constexpr INT32 status_started = 0;  // AsyncStatus

// Copies a WinrtId field by field into the Win32 GUID layout, with Data4 copied byte by byte.
inline GUID to_guid(const WinrtId& id) {
    GUID g{id.data1, id.data2, id.data3, {}};
    for (size_t i = 0; i < 8; ++i) g.Data4[i] = id.data4[i];
    return g;
}

// The three IInspectable slots, which every runtime interface places right after IUnknown's.
struct RuntimeObject : IUnknown {
    virtual HRESULT STDMETHODCALLTYPE GetIids(ULONG*, IID**) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetRuntimeClassName(void**) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetTrustLevel(int*) = 0;
};
// Only the first two IVectorView slots. Items come back as IUnknown, and each caller chooses the
// type to use.
struct ObjectVectorView : RuntimeObject {
    virtual HRESULT STDMETHODCALLTYPE GetAt(UINT32 index, IUnknown** item) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_Size(UINT32* size) = 0;
};
struct NetworkInformation : RuntimeObject {
    virtual HRESULT STDMETHODCALLTYPE GetConnectionProfiles(ObjectVectorView** profiles) = 0;
};
// Ticks of 100 ns since 1601, the same count as a file time, so callers pass file times in
// unchanged.
struct RuntimeDateTime {
    INT64 universal_time;
};
struct UsageStates {
    INT32 roaming;  // TriStates: 0 is DoNotCare
    INT32 shared;
};
// Forward-declared because the handler's Invoke and the operation's Completed property name each
// other.
struct UsageOperation;
struct UsageHandler : IUnknown {
    virtual HRESULT STDMETHODCALLTYPE Invoke(UsageOperation* operation, INT32 status) = 0;
};
struct UsageOperation : RuntimeObject {
    virtual HRESULT STDMETHODCALLTYPE put_Completed(UsageHandler* handler) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_Completed(UsageHandler** handler) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetResults(ObjectVectorView** results) = 0;
};
struct ConnectionProfile3 : RuntimeObject {
    virtual HRESULT STDMETHODCALLTYPE GetAttributedNetworkUsageAsync(RuntimeDateTime start, RuntimeDateTime end,
                                                                     UsageStates states,
                                                                     UsageOperation** operation) = 0;
};
struct AsyncInfo : RuntimeObject {
    virtual HRESULT STDMETHODCALLTYPE get_Id(UINT32* id) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_Status(INT32* status) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_ErrorCode(HRESULT* code) = 0;
    virtual HRESULT STDMETHODCALLTYPE Cancel() = 0;
    virtual HRESULT STDMETHODCALLTYPE Close() = 0;
};
struct AttributedUsage : RuntimeObject {
    virtual HRESULT STDMETHODCALLTYPE get_BytesSent(UINT64* bytes) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_BytesReceived(UINT64* bytes) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_AttributionId(void** id) = 0;
};
