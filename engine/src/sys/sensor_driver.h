#pragma once
// What the sensor driver needs of Windows: the Program Files folder, a plain-file test, the
// driver library's entry points, named mutexes and the processor's CPUID identity.

#include <cstdint>
#include <optional>
#include <string>

// The Program Files known folder; none when Windows does not give it.
std::optional<std::string> program_files_folder();

// A regular file: not a folder, not a link or other reparse point.
bool is_plain_file(const std::string& path);

// The driver library's entry points, loaded with its dependencies searched in System32 and the
// library's own folder only.
struct DriverLibraryCode {
    void* module = nullptr;
    void* open = nullptr;
    void* load = nullptr;
    void* execute = nullptr;
    void* close = nullptr;
    void* version = nullptr;  // may be missing
};

enum class LibraryLoad { Loaded, WouldNotLoad, LacksFunctions };
// Loads the library at path; on anything but Loaded nothing stays loaded.
LibraryLoad load_driver_code(const std::string& path, DriverLibraryCode& code);
void unload_driver_code(void* module);

// The five calls through the loaded entry points.
int32_t driver_open(const DriverLibraryCode& code, void** handle);
int32_t driver_load(const DriverLibraryCode& code, void* handle, const uint8_t* image, size_t size);
int32_t driver_execute(const DriverLibraryCode& code, void* handle, const char* name, const uint64_t* in,
                       size_t in_count, uint64_t* out, size_t out_count, size_t* returned);
int32_t driver_close(const DriverLibraryCode& code, void* handle);
int32_t driver_version(const DriverLibraryCode& code, uint32_t* version);

// Named mutexes shared with other monitoring programs (no security attributes, not owned).
void* make_named_mutex(const char* name);
// True when the mutex was had within the time (also when its last owner left it abandoned).
bool wait_named_mutex(void* mutex, uint32_t milliseconds);
void release_named_mutex(void* mutex);
void close_named_mutex(void* mutex);

// CPUID leaf 0's maker text and leaf 1's EAX.
struct CpuidIdentity {
    std::string maker;
    uint32_t leaf1_eax = 0;
};
CpuidIdentity read_cpuid_identity();
