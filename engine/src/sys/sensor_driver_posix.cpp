// Linux has no sensor driver: no library is found or loaded, and the mutexes are plain locks
// of this process.
#include "sys/sensor_driver.h"

#include <sys/stat.h>

#include <mutex>

std::optional<std::string> program_files_folder() { return std::nullopt; }

bool is_plain_file(const std::string& path) {
    struct stat info {};
    return lstat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

LibraryLoad load_driver_code(const std::string&, DriverLibraryCode& code) {
    code = {};
    return LibraryLoad::WouldNotLoad;
}

void unload_driver_code(void*) {}
int32_t driver_open(const DriverLibraryCode&, void** handle) {
    *handle = nullptr;
    return int32_t(0x80070002);
}
int32_t driver_load(const DriverLibraryCode&, void*, const uint8_t*, size_t) { return int32_t(0x80070002); }
int32_t driver_execute(const DriverLibraryCode&, void*, const char*, const uint64_t*, size_t, uint64_t*, size_t,
                       size_t* returned) {
    *returned = 0;
    return int32_t(0x80070002);
}
int32_t driver_close(const DriverLibraryCode&, void*) { return 0; }
int32_t driver_version(const DriverLibraryCode&, uint32_t* version) {
    *version = 0;
    return int32_t(0x80070002);
}

void* make_named_mutex(const char*) { return new std::timed_mutex; }
bool wait_named_mutex(void* mutex, uint32_t milliseconds) {
    return static_cast<std::timed_mutex*>(mutex)->try_lock_for(std::chrono::milliseconds(milliseconds));
}
void release_named_mutex(void* mutex) { static_cast<std::timed_mutex*>(mutex)->unlock(); }
void close_named_mutex(void* mutex) { delete static_cast<std::timed_mutex*>(mutex); }
