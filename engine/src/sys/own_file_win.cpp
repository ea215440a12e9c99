/*
 * Reads a whole file into memory in 64 KiB chunks with ReadFile, and reports open or read failures
 * with GetLastError.
 */
#include "sys/own_file.h"

#include <fmt/format.h>

#include "sys/win.h"

Result<std::string> read_own_file(const std::string& path) {
    // Every share mode is granted, so a file that others have open for writing or deleting can
    // still be read.
    const UniqueHandle file(CreateFileW(to_wide(path).c_str(), GENERIC_READ,
                                        FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                        FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file) return Error{fmt::format("Could not open {}.", path), GetLastError()};
    std::string bytes;
    char buffer[65536];
    for (;;) {
        DWORD got = 0;
        if (!ReadFile(file.get(), buffer, sizeof buffer, &got, nullptr))
            return Error{fmt::format("Could not read {}.", path), GetLastError()};
        // A successful read of zero bytes is the end of the file.
        if (got == 0) break;
        bytes.append(buffer, got);
    }
    return bytes;
}
