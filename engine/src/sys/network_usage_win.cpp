#include "sys/network_usage.h"

#include "sys/error_text.h"
#include "sys/win.h"
#include <unknwn.h>

#include <iterator>

namespace {

constexpr GUID network_information_statics = {
    0x5074F851, 0x950D, 0x4165, {0x9C, 0x15, 0x36, 0x56, 0x19, 0x48, 0x1E, 0xEA}};
constexpr HRESULT not_initialized = static_cast<HRESULT>(0x800401F0);  // CO_E_NOTINITIALIZED

using CreateString = HRESULT(WINAPI*)(const wchar_t*, UINT32, void**);
using DeleteString = HRESULT(WINAPI*)(void*);
using GetFactory = HRESULT(WINAPI*)(void*, REFIID, void**);
using IncrementMta = HRESULT(WINAPI*)(void**);

// The activation factory of NetworkInformation; an error with Windows' words when there is none.
Result<IUnknown*> network_information() {
    static const auto create = find_function<CreateString>(L"combase.dll", "WindowsCreateString");
    static const auto remove = find_function<DeleteString>(L"combase.dll", "WindowsDeleteString");
    static const auto factory = find_function<GetFactory>(L"combase.dll", "RoGetActivationFactory");
    static const auto increment = find_function<IncrementMta>(L"combase.dll", "CoIncrementMTAUsage");
    if (!create || !remove || !factory) return Error{no_count_text, ERROR_PROC_NOT_FOUND};
    static constexpr wchar_t class_name[] = L"Windows.Networking.Connectivity.NetworkInformation";
    void* name = nullptr;
    HRESULT hr = create(class_name, static_cast<UINT32>(std::size(class_name) - 1), &name);
    if (FAILED(hr)) return Error{no_count_text, static_cast<uint32_t>(hr)};
    IUnknown* statics = nullptr;
    hr = factory(name, network_information_statics, reinterpret_cast<void**>(&statics));
    if (hr == not_initialized && increment) {
        void* cookie = nullptr;
        increment(&cookie);
        hr = factory(name, network_information_statics, reinterpret_cast<void**>(&statics));
    }
    remove(name);
    if (FAILED(hr) || !statics) {
        const std::string words = windows_error_text(static_cast<uint32_t>(hr));
        return Error{words.empty() ? no_count_text : words, static_cast<uint32_t>(hr)};
    }
    return statics;
}

}  // namespace

// Reaches NetworkInformation; the walk over its connection profiles is not built yet, so a PC
// that has it answers as one whose profiles gave nothing.
Result<std::vector<AppNetUsage>> app_network_usage(uint64_t, uint64_t) {
    Result<IUnknown*> statics = network_information();
    if (!statics) return statics.error();
    (*statics)->Release();
    return Error{no_count_text, 0};
}
