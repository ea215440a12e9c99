#pragma once
// The drive test's file: opened unshared, unbuffered (where the file system allows it) and for
// requests that run side by side; it is gone once closed, even when the process is killed.

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "base/result.h"

// One finished request: the slot it was started in and whether all its bytes moved.
struct DriveCompletion {
    size_t slot = 0;
    bool ok = false;
};

// Requests run in up to drive_file_slots slots at once; buffers and lengths are multiples of
// 4096 bytes, offsets too, and buffers 4096-byte aligned.
constexpr size_t drive_file_slots = 32;

// Finished requests not yet handed out, oldest first: one wake can bring several.
struct DriveCompletionQueue {
    std::array<DriveCompletion, drive_file_slots> ready{};
    size_t first = 0;
    size_t count = 0;

    void push(DriveCompletion completion) {
        ready[(first + count) % ready.size()] = completion;
        ++count;
    }
    DriveCompletion pop() {
        const DriveCompletion completion = ready[first];
        first = (first + 1) % ready.size();
        --count;
        return completion;
    }
};

// AccessDenied: Windows refused the folder; Link: the folder or the file is a link, or the file
// was reached elsewhere; BeyondUser: an elevated copy, the folder lies beyond the user's own rights.
enum class DriveFileRefusal : uint8_t { None, AccessDenied, Other, Link, BeyondUser };

class DriveFile {
public:
    struct Native;
    DriveFile();
    DriveFile(DriveFile&&) noexcept;
    DriveFile& operator=(DriveFile&&) noexcept;
    ~DriveFile();  // cancels what is in flight, waits for it, and closes (deleting the file)

    // Creates the file anew. A refusal says whether the folder may not be written. The folder
    // (which TEMP, the user's to set, may name) is held while the file is made, and refused when
    // it is a link; an elevated copy makes the file only where the user's own rights may add one,
    // as that folder's own security says, never over a name already there (Windows).
    static Result<DriveFile> create(const std::string& path, DriveFileRefusal& refusal);

    // Starts one read or write in a free slot. A request refused later, when the system takes
    // it, finishes as failed.
    Result<void> start(size_t slot, bool write, uint64_t offset, void* buffer, uint32_t length);
    // Waits up to 10 s for the next request to finish; none when nothing is in flight or the
    // wait failed or timed out (in_flight() then stays above 0).
    std::optional<DriveCompletion> wait();
    // Cancels every request in flight and waits until they have all finished.
    void cancel_all();
    size_t in_flight() const;

private:
    explicit DriveFile(std::unique_ptr<Native> native);
    std::unique_ptr<Native> native_;
};

// The bytes free to the user on the volume that holds folder; none when it cannot be read.
std::optional<uint64_t> free_bytes_at(const std::string& folder);
