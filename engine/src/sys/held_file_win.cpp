/*
 * The Windows half of HeldFile: handles are kept in handle_ as integers. open_plain_file opens the
 * name itself with FILE_FLAG_OPEN_REPARSE_POINT and keeps the handle only if
 * handle_names_plain_file accepts it. Share modes do the holding: both a writer and a reader share
 * only reading, so others cannot write, rename or delete the file while it is open.
 * create_for_writing holds the parent folder while the file is made, and every error carries
 * GetLastError as its code.
 */
#include "sys/held_file.h"

#include <fmt/format.h>

#include <algorithm>

#include "sys/env.h"
#include "sys/error_text.h"
#include "sys/files.h"
#include "sys/reparse.h"
#include "sys/win.h"

namespace {

HANDLE as_handle(intptr_t h) { return reinterpret_cast<HANDLE>(h); }

Error file_error(std::string_view what, const std::string& path) {
    const DWORD code = GetLastError();
    return Error{fmt::format("Could not {} {}: {}", what, path, system_error_text(code)), code};
}

// Opens the name itself, never what a link or junction there points at, and keeps only a plain
// file; otherwise INVALID_HANDLE_VALUE with the last error set.
HANDLE open_plain_file(const std::string& path, DWORD access, DWORD share, DWORD disposition) {
    // FILE_READ_ATTRIBUTES is added so the handle can be inspected whatever access the caller
    // asked for.
    const HANDLE h = CreateFileW(to_wide(path).c_str(), access | FILE_READ_ATTRIBUTES, share, nullptr, disposition,
                                 FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (h == INVALID_HANDLE_VALUE) return h;
    if (!handle_names_plain_file(h)) {
        CloseHandle(h);
        // Set after CloseHandle so file_error reports the refusal, not the close.
        SetLastError(ERROR_CANT_ACCESS_FILE);
        return INVALID_HANDLE_VALUE;
    }
    return h;
}

}  // namespace

void HeldFile::close() {
    if (handle_ != -1) CloseHandle(as_handle(handle_));
    handle_ = -1;
}

Result<HeldFile> HeldFile::create_for_writing(const std::string& path) {
    // Its folder is held while the file is made, so it cannot be swapped for a link meanwhile.
    Result<HeldFolder> folder = HeldFolder::hold(parent_folder(path));
    if (!folder) return Error{fmt::format("Could not create {}: {}", path, folder.error().message), folder.error().code};
    // Emptied only once it is known to be a plain file.
    const HANDLE h = open_plain_file(path, GENERIC_WRITE, FILE_SHARE_READ, OPEN_ALWAYS);
    if (h == INVALID_HANDLE_VALUE) return file_error("create", path);
    // A new handle stands at offset 0, so this empties the file.
    if (!SetEndOfFile(h)) {
        Error error = file_error("create", path);
        CloseHandle(h);
        return error;
    }
    HeldFile file;
    file.handle_ = reinterpret_cast<intptr_t>(h);
    file.path_ = path;
    return file;
}

Result<HeldFile> HeldFile::hold_for_reading(const std::string& path) {
    // Sharing only reading makes others' opens for writing or deleting fail while this is open.
    const HANDLE h = open_plain_file(path, GENERIC_READ, FILE_SHARE_READ, OPEN_EXISTING);
    if (h == INVALID_HANDLE_VALUE) return file_error("open", path);
    HeldFile file;
    file.handle_ = reinterpret_cast<intptr_t>(h);
    file.path_ = path;
    return file;
}

Result<void> HeldFile::write(std::string_view bytes) {
    while (!bytes.empty()) {
        // WriteFile takes a DWORD length, so at most 1 GiB goes per call; a 3 GiB buffer takes
        // three calls.
        const DWORD chunk = bytes.size() > (1u << 30) ? (1u << 30) : static_cast<DWORD>(bytes.size());
        DWORD written = 0;
        if (!WriteFile(as_handle(handle_), bytes.data(), chunk, &written, nullptr)) return file_error("write", path_);
        if (written == 0) return Error{fmt::format("Could not write {}: the disk took nothing.", path_), ERROR_DISK_FULL};
        bytes.remove_prefix(written);
    }
    return {};
}

Result<uint64_t> HeldFile::size() {
    LARGE_INTEGER size{};
    if (!GetFileSizeEx(as_handle(handle_), &size)) return file_error("read the size of", path_);
    return static_cast<uint64_t>(size.QuadPart);
}

Result<std::string> HeldFile::read_all(uint64_t max_bytes) {
    Result<uint64_t> total = size();
    if (!total) return total.error();
    if (*total > max_bytes) return Error{fmt::format("{} is larger than expected.", path_), 0};
    LARGE_INTEGER start{};
    // The handle's file position is shared by reads and writes, so reading restarts from offset 0.
    if (!SetFilePointerEx(as_handle(handle_), start, nullptr, FILE_BEGIN)) return file_error("read", path_);
    std::string bytes(static_cast<size_t>(*total), '\0');
    size_t done = 0;
    while (done < bytes.size()) {
        const DWORD want = static_cast<DWORD>(std::min<size_t>(bytes.size() - done, 1u << 30));
        DWORD got = 0;
        if (!ReadFile(as_handle(handle_), bytes.data() + done, want, &got, nullptr)) return file_error("read", path_);
        // The file shrank while being read; the result is cut to what arrived.
        if (got == 0) break;
        done += got;
    }
    bytes.resize(done);
    return bytes;
}
