#include "sys/sensor_driver.h"

#include "sys/win.h"

#include <shlobj.h>

namespace {

using OpenFn = HRESULT(__stdcall*)(HANDLE*);
using LoadFn = HRESULT(__stdcall*)(HANDLE, const UCHAR*, SIZE_T);
using ExecuteFn = HRESULT(__stdcall*)(HANDLE, PCSTR, const ULONG64*, SIZE_T, PULONG64, SIZE_T, PSIZE_T);
using CloseFn = HRESULT(__stdcall*)(HANDLE);
using VersionFn = HRESULT(__stdcall*)(ULONG*);

template <class Fn>
Fn as(void* p) {
    return reinterpret_cast<Fn>(p);
}

}  // namespace

std::optional<std::string> program_files_folder() {
    PWSTR path = nullptr;
    const HRESULT hr = SHGetKnownFolderPath(FOLDERID_ProgramFiles, 0, nullptr, &path);
    std::optional<std::string> folder;
    if (SUCCEEDED(hr) && path) folder = from_wide(path);
    CoTaskMemFree(path);
    return folder;
}

bool is_plain_file(const std::string& path) {
    const DWORD attributes = GetFileAttributesW(to_wide(path).c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) return false;
    return (attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)) == 0;
}

LibraryLoad load_driver_code(const std::string& path, DriverLibraryCode& code) {
    code = {};
    HMODULE module =
        LoadLibraryExW(to_wide(path).c_str(), nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32 | LOAD_LIBRARY_SEARCH_DLL_LOAD_DIR);
    if (!module) return LibraryLoad::WouldNotLoad;
    const auto find = [module](const char* name) {
        return reinterpret_cast<void*>(GetProcAddress(module, name));
    };
    code.module = module;
    code.open = find("pawnio_open");
    code.load = find("pawnio_load");
    code.execute = find("pawnio_execute");
    code.close = find("pawnio_close");
    code.version = find("pawnio_version");
    if (!code.open || !code.load || !code.execute || !code.close) {
        FreeLibrary(module);
        code = {};
        return LibraryLoad::LacksFunctions;
    }
    return LibraryLoad::Loaded;
}

void unload_driver_code(void* module) {
    if (module) FreeLibrary(static_cast<HMODULE>(module));
}

int32_t driver_open(const DriverLibraryCode& code, void** handle) {
    HANDLE h = nullptr;
    const HRESULT hr = as<OpenFn>(code.open)(&h);
    *handle = h;
    return hr;
}

int32_t driver_load(const DriverLibraryCode& code, void* handle, const uint8_t* image, size_t size) {
    return as<LoadFn>(code.load)(handle, image, size);
}

int32_t driver_execute(const DriverLibraryCode& code, void* handle, const char* name, const uint64_t* in,
                       size_t in_count, uint64_t* out, size_t out_count, size_t* returned) {
    SIZE_T got = 0;
    const HRESULT hr = as<ExecuteFn>(code.execute)(handle, name, reinterpret_cast<const ULONG64*>(in), in_count,
                                                   reinterpret_cast<PULONG64>(out), out_count, &got);
    *returned = got;
    return hr;
}

int32_t driver_close(const DriverLibraryCode& code, void* handle) { return as<CloseFn>(code.close)(handle); }

int32_t driver_version(const DriverLibraryCode& code, uint32_t* version) {
    ULONG v = 0;
    const HRESULT hr = as<VersionFn>(code.version)(&v);
    *version = v;
    return hr;
}

void* make_named_mutex(const char* name) { return CreateMutexW(nullptr, FALSE, to_wide(name).c_str()); }

bool wait_named_mutex(void* mutex, uint32_t milliseconds) {
    const DWORD result = WaitForSingleObject(static_cast<HANDLE>(mutex), milliseconds);
    return result == WAIT_OBJECT_0 || result == WAIT_ABANDONED;
}

void release_named_mutex(void* mutex) { ReleaseMutex(static_cast<HANDLE>(mutex)); }

void close_named_mutex(void* mutex) { CloseHandle(static_cast<HANDLE>(mutex)); }
