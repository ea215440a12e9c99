/*
 * Windows side of the drive test's file: the file is opened overlapped and unbuffered and bound to
 * an I/O completion port, and each slot's OVERLAPPED both carries a request and, by its place in
 * the array, names the slot when its completion comes back. start counts a request into in_flight
 * and in_port; take moves completions from the port into the ready queue, and next hands them out
 * one at a time, so wait, cancel_all and the destructor all go through next. create holds the
 * folder while it checks the user's rights there and, after making the file, where the file
 * actually landed.
 */
#include "sys/drive_file.h"

#include <array>

#include "sys/elevation.h"
#include "sys/env.h"
#include "sys/held_data_folder.h"
#include "sys/reparse.h"
#include "sys/win.h"

struct DriveFile::Native {
    HANDLE file = INVALID_HANDLE_VALUE;
    HANDLE port = nullptr;
    std::array<OVERLAPPED, drive_file_slots> requests{};
    std::array<uint32_t, drive_file_slots> lengths{};
    DriveCompletionQueue ready;  // one wake takes every completion the port holds
    size_t in_flight = 0;  // started and not yet handed out
    // Differs from in_flight by what sits in ready: taken from the port but not yet handed out.
    size_t in_port = 0;    // started and not yet taken from the port

    ~Native() {
        // The OVERLAPPED entries must stay valid until the system has finished each request, so
        // the in-flight ones are cancelled and drained before the arrays go.
        if (in_flight > 0) {
            CancelIoEx(file, nullptr);
            drain();
        }
        if (port) CloseHandle(port);
        if (file != INVALID_HANDLE_VALUE) CloseHandle(file);
    }

    // Takes every completion the port holds, waiting up to 10 s for the first; false when none
    // came in that time or the port failed.
    bool take() {
        std::array<OVERLAPPED_ENTRY, drive_file_slots> entries{};
        ULONG got = 0;
        // Asks for at most in_port entries, so one wake never takes more than was started; 10'000
        // is the 10 s limit in milliseconds, and FALSE makes the wait non-alertable.
        if (!GetQueuedCompletionStatusEx(port, entries.data(), static_cast<ULONG>(in_port), &got, 10'000, FALSE))
            return false;
        for (ULONG i = 0; i < got; ++i) {
            // The slot comes from pointer arithmetic, which holds because every request uses its
            // own slot's element of requests.
            const auto slot = static_cast<size_t>(entries[i].lpOverlapped - requests.data());
            // Internal holds the request's status: 0 when it succeeded.
            const bool ok = entries[i].lpOverlapped->Internal == 0 && entries[i].dwNumberOfBytesTransferred == lengths[slot];
            ready.push({slot, ok});
        }
        in_port -= got;
        return got > 0;
    }

    std::optional<DriveCompletion> next() {
        if (in_flight == 0) return std::nullopt;
        // The port is waited on only when the ready queue is empty; a timeout returns none and
        // leaves in_flight as it was.
        if (ready.count == 0 && !take()) return std::nullopt;
        --in_flight;
        return ready.pop();
    }

    void drain() {
        while (next()) {
        }
    }
};

DriveFile::DriveFile() = default;
DriveFile::DriveFile(std::unique_ptr<Native> native) : native_(std::move(native)) {}
DriveFile::DriveFile(DriveFile&&) noexcept = default;
DriveFile& DriveFile::operator=(DriveFile&&) noexcept = default;
DriveFile::~DriveFile() = default;

Result<DriveFile> DriveFile::create(const std::string& path, DriveFileRefusal& refusal) {
    // Other covers every failure not sorted below, so each early return reports something; None is
    // set only once the port exists.
    refusal = DriveFileRefusal::Other;
    const std::string folder_path = parent_folder(path);
    // The held folder lives to the end of create, so its handle backs both the rights check and
    // opened_in_folder below.
    Result<HeldFolder> folder = HeldFolder::hold(folder_path);
    if (!folder) {
        const uint32_t code = folder.error().code;
        // ERROR_CANT_ACCESS_FILE maps to Link, ERROR_ACCESS_DENIED to AccessDenied; any other code
        // keeps Other.
        if (code == ERROR_CANT_ACCESS_FILE) refusal = DriveFileRefusal::Link;
        if (code == ERROR_ACCESS_DENIED) refusal = DriveFileRefusal::AccessDenied;
        return Error{"The test file could not be made.", code};
    }
    PlaceReading place;
    // Only user_may_add is filled, so place_verdict takes its no-file branch and gives Use or
    // BeyondUser; user_may_on_handle answers true without a split token.
    place.user_may_add = user_may_on_handle(reinterpret_cast<HANDLE>(folder->handle()), UserWrite::AddFile);
    if (place_verdict(place) != PlaceVerdict::Use) {
        refusal = DriveFileRefusal::BeyondUser;
        return Error{"The test file could not be made.", ERROR_ACCESS_DENIED};
    }
    // Share mode 0 keeps every other opener out while the file is open, DELETE access goes with
    // FILE_FLAG_DELETE_ON_CLOSE, and FILE_FLAG_OPEN_REPARSE_POINT opens a link at the name itself
    // rather than its target.
    auto native = std::make_unique<Native>();
    // Elevated, only a name nobody made: an existing one (a link included) is left as it is.
    native->file = CreateFileW(to_wide(path).c_str(), GENERIC_READ | GENERIC_WRITE | DELETE, 0, nullptr,
                               is_elevated() ? CREATE_NEW : CREATE_ALWAYS,
                               FILE_FLAG_NO_BUFFERING | FILE_FLAG_OVERLAPPED | FILE_FLAG_DELETE_ON_CLOSE |
                                   FILE_FLAG_OPEN_REPARSE_POINT | FILE_ATTRIBUTE_TEMPORARY,
                               nullptr);
    if (native->file == INVALID_HANDLE_VALUE) {
        const DWORD code = GetLastError();
        refusal = code == ERROR_ACCESS_DENIED || code == ERROR_WRITE_PROTECT ? DriveFileRefusal::AccessDenied
                                                                             : DriveFileRefusal::Other;
        return Error{"The test file could not be made.", code};
    }
    // A folder above swapped for a link put the file elsewhere: it goes as it closes.
    const size_t cut = path.find_last_of("\\/");
    // Example: C:\tmp\t.bin gives t.bin; a path with no separator is its own name.
    const std::string_view name = std::string_view(path).substr(cut == std::string::npos ? 0 : cut + 1);
    // Returning here leaves the handle owned by native, whose destructor closes it with nothing in
    // flight, and the delete-on-close flag removes the file.
    if (!handle_names_plain_file(native->file) ||
        !opened_in_folder(native->file, reinterpret_cast<HANDLE>(folder->handle()), name)) {
        refusal = DriveFileRefusal::Link;
        return Error{"The test file could not be made.", ERROR_CANT_ACCESS_FILE};
    }
    // The completion key 0 is unused, since slots come from the OVERLAPPED pointer; one concurrent
    // thread suffices as only the waiting caller takes from the port.
    native->port = CreateIoCompletionPort(native->file, nullptr, 0, 1);
    if (!native->port) return Error{"The test could not be set up.", GetLastError()};
    refusal = DriveFileRefusal::None;
    return DriveFile(std::move(native));
}

Result<void> DriveFile::start(size_t slot, bool write, uint64_t offset, void* buffer, uint32_t length) {
    OVERLAPPED& request = native_->requests[slot];
    // Reset before each use so the previous request's status and fields do not carry over.
    request = OVERLAPPED{};
    // Example: offset 0x1'0000'2000 splits into Offset 0x2000 and OffsetHigh 1.
    request.Offset = static_cast<DWORD>(offset);
    request.OffsetHigh = static_cast<DWORD>(offset >> 32);
    native_->lengths[slot] = length;
    const BOOL done = write ? WriteFile(native_->file, buffer, length, nullptr, &request)
                            : ReadFile(native_->file, buffer, length, nullptr, &request);
    if (!done && GetLastError() != ERROR_IO_PENDING) return Error{"The request could not start.", GetLastError()};
    // A request that finished at once still posts its completion to the port.
    ++native_->in_flight;
    ++native_->in_port;
    return {};
}

std::optional<DriveCompletion> DriveFile::wait() { return native_->next(); }

void DriveFile::cancel_all() {
    // Nothing started means nothing to cancel or drain.
    if (native_->in_flight == 0) return;
    CancelIoEx(native_->file, nullptr);
    native_->drain();
}

size_t DriveFile::in_flight() const { return native_ ? native_->in_flight : 0; }

std::optional<uint64_t> free_bytes_at(const std::string& folder) {
    ULARGE_INTEGER available{};
    // The first figure is the space free to the calling user, which can be less than the volume's
    // free space when quotas apply.
    if (!GetDiskFreeSpaceExW(to_wide(folder).c_str(), &available, nullptr, nullptr)) return std::nullopt;
    return available.QuadPart;
}
