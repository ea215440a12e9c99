// Test helper for the Windows tree: a library with the sensor driver library's entry points, so
// that the real finder, signer check and loader run under Wine. It answers every module call
// "ioctl_read_msr" with the number asked plus one; built a second time without the version
// entry point (FAKE_PAWNIO_NO_VERSION).
#include <windows.h>

#include <cstring>

extern "C" {

__declspec(dllexport) HRESULT __stdcall pawnio_open(HANDLE* handle) {
    *handle = reinterpret_cast<HANDLE>(static_cast<INT_PTR>(0x5A5A));
    return S_OK;
}

__declspec(dllexport) HRESULT __stdcall pawnio_load(HANDLE, const UCHAR*, SIZE_T size) {
    return size > 0 ? S_OK : E_INVALIDARG;
}

__declspec(dllexport) HRESULT __stdcall pawnio_execute(HANDLE handle, PCSTR name, const ULONG64* in, SIZE_T in_count,
                                                       PULONG64 out, SIZE_T out_count, PSIZE_T returned) {
    *returned = 0;
    if (handle != reinterpret_cast<HANDLE>(static_cast<INT_PTR>(0x5A5A))) return E_HANDLE;
    if (std::strcmp(name, "ioctl_read_msr") != 0 || in_count < 1 || out_count < 1)
        return static_cast<HRESULT>(0xD00000BB);  // STATUS_NOT_SUPPORTED as the driver wraps it
    out[0] = in[0] + 1;
    *returned = 1;
    return S_OK;
}

__declspec(dllexport) HRESULT __stdcall pawnio_close(HANDLE) { return S_OK; }

#ifndef FAKE_PAWNIO_NO_VERSION
__declspec(dllexport) HRESULT __stdcall pawnio_version(ULONG* version) {
    *version = 0x020001;
    return S_OK;
}
#endif
}
