#pragma once
// The save of a text file of the data folder that other copies of the program rewrite under its
// lock file (settings.txt, rules.txt) and that the user may change at any moment in an editor,
// which takes no lock. An editor that empties the file and then writes it shows a read in between
// a file cut short; one that writes a new file and renames it can replace the file between a
// save's read and its rename. So nothing is taken from a read that may be cut short, and the file
// is replaced only while it is still the one the save merged over.

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "base/result.h"
#include "sys/files.h"

// One look at such a file: its stamp and bytes; neither when it is missing.
struct FileLook {
    std::optional<FileStamp> stamp;
    std::optional<std::string> text;
    bool operator==(const FileLook&) const = default;
};

// How many reads read_steadily takes at most, and the pause between two.
inline constexpr int steady_read_tries = 20;
inline constexpr std::chrono::milliseconds steady_read_pause{50};

// Whether two looks, the later one a pause after the other, show a file that nobody is writing:
// they agree on its size, time and bytes, and it is missing or ends with a line end, as every
// save of it does. An empty file, or one that ends part-way through a line, may be a write under
// way; on the last try (last) two agreeing looks are taken as they are, since an editor may leave
// the last line without its line end.
bool looks_settled(const FileLook& earlier, const FileLook& later, bool last);

// Why read_steadily failed: the file could not be read, or it kept changing through every read.
struct SteadyReadFailure {
    bool kept_changing = false;
    Error error;  // the sentence, naming the file
};

// Whether a look shows the file just as this copy last read or wrote it whole: such a file is no
// write cut short, and is taken at the first read.
using KnownLook = std::function<bool(const FileLook&)>;

// Reads the file until looks_settled holds for two reads in a row, up to steady_read_tries reads
// steady_read_pause apart, or until a read that known knows.
Result<FileLook> read_steadily(const std::string& path, uint64_t largest, SteadyReadFailure* failure = nullptr,
                               const KnownLook& known = {});

// What a save makes of the file as it is now: the text to write, or none when the file already
// says it all.
using MergeOver = std::function<std::optional<std::string>(const FileLook& now)>;

// How save_merged ended.
struct MergedSave {
    enum Step : uint8_t { Saved, LockRefused, Unread, KeptChanging, WriteFailed };
    Step step = Saved;
    Error error;                     // unless Saved: the lock's, the read's or the write's error
    FileLook over;                   // the file the last merge went over
    std::optional<std::string> text;  // Saved: the text written, none when the file already said it
    std::optional<FileStamp> stamp;   // Saved: the file's stamp just after, read under the lock
};

// How many times save_merged merges at most, when the file keeps changing under it.
inline constexpr int merge_tries = 5;

// Under the lock file beside path (lock_attempts tries 50 ms apart): reads the file steadily
// (known: as read_steadily), merges over it, and writes the text through a sibling
// (write_file_within's bound, largest) that goes in place only while the file is still the one
// merged over; when it is not, reads and merges again, up to merge_tries times.
MergedSave save_merged(const std::string& path, uint64_t largest, int lock_attempts, const MergeOver& merge,
                       const KnownLook& known = {});
