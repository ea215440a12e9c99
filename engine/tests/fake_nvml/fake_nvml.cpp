// Test helper for the Windows tree: a library with some of NVIDIA's management library entry
// points, so the real loader runs under Wine. One device named "NVIDIA Test GPU" at 47 °C; built
// a second time without the device count (FAKE_NVML_NO_COUNT), which the loader must refuse.
#include <cstdint>
#include <cstdio>

namespace {
int started = 0;
void* const device = reinterpret_cast<void*>(static_cast<intptr_t>(0x60));
}  // namespace

extern "C" {

__declspec(dllexport) int nvmlInit_v2() {
    ++started;
    return 0;
}

__declspec(dllexport) int nvmlShutdown() {
    --started;
    return started == 0 ? 0 : 1;
}

#ifndef FAKE_NVML_NO_COUNT
__declspec(dllexport) int nvmlDeviceGetCount_v2(unsigned* count) {
    *count = started > 0 ? 1 : 0;
    return started > 0 ? 0 : 1;
}
#endif

__declspec(dllexport) int nvmlDeviceGetHandleByIndex_v2(unsigned index, void** handle) {
    if (index != 0) return 2;
    *handle = device;
    return 0;
}

__declspec(dllexport) int nvmlDeviceGetName(void* handle, char* name, unsigned size) {
    if (handle != device) return 2;
    std::snprintf(name, size, "NVIDIA Test GPU");
    return 0;
}

__declspec(dllexport) int nvmlDeviceGetTemperature(void* handle, unsigned sensor, unsigned* celsius) {
    if (handle != device || sensor != 0) return 2;
    *celsius = 47;
    return 0;
}

__declspec(dllexport) int nvmlDeviceGetMemoryInfo(void* handle, unsigned long long* memory) {
    if (handle != device) return 2;
    memory[0] = 4ull << 30;  // total
    memory[1] = 3ull << 30;  // free
    memory[2] = 1ull << 30;  // used
    return 0;
}
}
