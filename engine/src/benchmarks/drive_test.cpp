/*
 * Measures how fast a volume reads and writes through one unbuffered test file. run_drive_test
 * picks the folder, checks free room, fills the transfer buffers with pseudo-random bytes and
 * creates the file. It then writes the file in full with several 1 MB writes in flight, and runs
 * every kind of drive_test_kinds as a timed read row and then a timed write row through run_row.
 * Both phases use one DriveFile cycle: start a request per slot, wait for a completion, restart
 * that slot, and at the end check that nothing is still in flight. Progress passes through a
 * throttled Reporter, and stop is read after each completion.
 */
#include "benchmarks/drive_test.h"

#include <algorithm>
#include <cctype>
#include <cstring>

#include <fmt/format.h>

#include "sys/clock.h"
#include "sys/drive_file.h"
#include "sys/env.h"
#include "sys/memory_block.h"

namespace {

// Each slot has its own buffer of this size, and the buffers sit back to back, so slot n starts at
// n * buffer_bytes; the test file's size is also rounded down to a multiple of it.
constexpr uint64_t buffer_bytes = 1'048'576;
// A folder whose known free space is below this refuses the test before any memory is allocated or
// any file is made.
constexpr uint64_t room_needed = 2'147'483'648;
// The write phase starts at most this many writes at once, and write k first goes through slot k.
constexpr size_t file_writes_in_flight = 8;

// A 64-bit xorshift generator with shifts 13, 7 and 17; a zero state would stay zero, so every
// seed must be nonzero.
struct Xorshift {
    uint64_t state;
    uint64_t next() {
        state ^= state << 13;
        state ^= state >> 7;
        state ^= state << 17;
        return state;
    }
};

// Reports progress, but at most every 250 ms.
struct Reporter {
    // Held by reference, so the caller's function must outlive the Reporter; an empty function
    // turns every report off.
    const std::function<void(const DriveProgress&)>& progress;
    ProgressThrottle throttle;
    // The listener is checked before the throttle, so with no listener the throttle is never
    // asked.
    void operator()(const DriveProgress& p) {
        if (progress && throttle.due(monotonic_seconds())) progress(p);
    }
};

enum class RowEnd { Done, Stopped, Failed };

// speed is empty whenever a request failed, a wait left requests in flight or no time passed; the
// row still ends Done then.
struct RowRun {
    RowEnd end = RowEnd::Done;
    std::optional<double> speed;
};

// Keeps the test's requests in flight for the row time, then lets them finish.
RowRun run_row(DriveFile& file, unsigned char* buffers, uint64_t file_bytes, const DriveTestKind& kind, bool write,
               double row_seconds, const std::atomic<bool>& stop, const std::function<void(double, double)>& report) {
    // The number of block positions, at least 1 so the modulo below never divides by zero; a 1 GB
    // file with 4 KB blocks gives 262,144 positions.
    const uint64_t blocks = std::max<uint64_t>(file_bytes / kind.block_bytes, 1);
    // The seed depends only on block size and direction, so each row repeats its own offset
    // sequence from run to run, and a kind's read and write rows differ.
    Xorshift random{kind.block_bytes ^ (write ? 1u : 0u) ^ 0x2545F4914F6CDD1DULL};
    uint64_t next_block = 0;
    auto next_offset = [&] {
        // Sequential kinds wrap back to the file's start after its last block; random kinds take
        // any block of the file.
        const uint64_t block = kind.random ? random.next() % blocks : next_block++ % blocks;
        return block * kind.block_bytes;
    };
    const double start = monotonic_seconds();
    double last_done = start;
    uint64_t bytes = 0;
    bool failed = false;
    // Queue depth is the kind's in_flight capped by the file's slots, and each slot uses only its
    // own buffer.
    const size_t slots = std::min<size_t>(kind.in_flight, drive_file_slots);
    // When a first start fails, the rest are not started and the loop below only drains what is
    // running.
    for (size_t slot = 0; slot < slots; ++slot) {
        if (!file.start(slot, write, next_offset(), buffers + slot * buffer_bytes, kind.block_bytes)) {
            failed = true;
            break;
        }
    }
    while (const std::optional<DriveCompletion> done = file.wait()) {
        // A failed completion adds no bytes and leaves last_done alone, so it does not stretch the
        // row's time.
        if (!done->ok) failed = true;
        else {
            bytes += kind.block_bytes;
            last_done = monotonic_seconds();
        }
        // Stop is read after every completion; stopping cancels what is left and gives no speed.
        if (stop.load()) {
            file.cancel_all();
            return {RowEnd::Stopped, std::nullopt};
        }
        // Time runs to the last successful completion, not to now; the rate reported is the
        // average so far.
        const double t = last_done - start;
        report(t, t > 0 ? static_cast<double>(bytes) / t : 0);
        // Past the row time, or after a failure, the freed slot is not refilled, so each
        // completion shrinks the queue until wait has nothing left.
        if (failed || t >= row_seconds) continue;  // let the rest drain
        if (!file.start(done->slot, write, next_offset(), buffers + done->slot * buffer_bytes, kind.block_bytes))
            failed = true;
    }
    // Such a row gets no speed rather than a partial one.
    if (file.in_flight() > 0) {  // a wait failed or took too long
        file.cancel_all();
        return {RowEnd::Done, std::nullopt};
    }
    const double seconds = last_done - start;
    if (failed || seconds <= 0) return {RowEnd::Done, std::nullopt};
    // Drained requests count too, so the span can exceed row_seconds: 600 MB over 3.2 s gives
    // 187.5 MB/s.
    return {RowEnd::Done, static_cast<double>(bytes) / seconds};
}

// A failed outcome with both speed tables empty; the text is shown inside "The test could not run:
// {}.".
DriveOutcome failure(std::string text) { return {DriveTestEnd::Failed, {}, {}, std::move(text)}; }

}  // namespace

// A case-insensitive prefix match: volume "C:" with temp folder "c:\Users\x\Temp" gives the temp
// folder, while volume "D:" gives "D:\".
std::string drive_test_folder(const std::string& volume, const std::string& temp_folder) {
    if (!volume.empty() && temp_folder.size() >= volume.size() &&
        std::equal(volume.begin(), volume.end(), temp_folder.begin(),
                   [](char a, char b) { return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b)); }))
        return temp_folder;
    return volume + "\\";
}

DriveOutcome run_drive_test(const std::string& volume, const std::atomic<bool>& stop,
                            const std::function<void(const DriveProgress&)>& progress, const DriveTestSize& size,
                            OwnSystem system) {
    const bool linux_system = system == OwnSystem::Linux;
    // A folder given in size replaces the chosen one, and no temp folder is asked for then.
    const std::string folder = size.folder.empty() ? drive_test_folder(volume, temp_folder()) : size.folder;
    // An unknown free size does not block the test; only a known shortfall does.
    const std::optional<uint64_t> free = size.free_bytes ? size.free_bytes : free_bytes_at(folder);
    if (free && *free < room_needed)
        return failure(fmt::format("{} has under 2 GB free; the test needs room for its 1 GB file", volume));

    MemoryBlock buffers = MemoryBlock::allocate_for_transfers(drive_file_slots * buffer_bytes);
    // Rounds down to whole megabytes: 1,500,000 becomes 1,048,576, and anything under 1 MB becomes
    // 0 and refuses the test.
    const uint64_t file_bytes = size.file_bytes / buffer_bytes * buffer_bytes;
    if (!buffers || file_bytes == 0) return failure("the test could not be set up");
    // Written data cannot be compressed: each buffer holds its own pseudo-random sequence.
    for (uint64_t i = 0; i < drive_file_slots; ++i) {
        // Seeds differ per buffer, and each buffer takes 131,072 eight-byte words.
        Xorshift fill{(i + 1) ^ 0x9E3779B97F4A7C15ULL};
        for (uint64_t at = 0; at < buffer_bytes; at += 8) {
            const uint64_t word = fill.next();
            std::memcpy(buffers.data() + i * buffer_bytes + at, &word, 8);  // x86 is little-endian
        }
    }

    // create fills refusal with its reason; a reason it does not name falls through to the error
    // code.
    DriveFileRefusal refusal = DriveFileRefusal::None;
    Result<DriveFile> opened = DriveFile::create(join_path(folder, drive_test_file_name), refusal);
    if (!opened) {
        if (refusal == DriveFileRefusal::AccessDenied)
            return failure(linux_system ? "the system did not let Varnoke write there"
                                        : "Windows did not let Varnoke write there");
        if (refusal == DriveFileRefusal::Link)
            return failure(fmt::format("{} is a link to another place, so Varnoke makes no test file there", folder));
        if (refusal == DriveFileRefusal::BeyondUser)
            return failure(fmt::format("Varnoke runs as administrator and makes its test file only where your own "
                                       "rights may write, which {} is not",
                                       folder));
        return failure(fmt::format("the test file could not be made ({}error {})", linux_system ? "" : "Windows ",
                                   opened.error().code));
    }
    DriveFile& file = *opened;
    Reporter report{progress, {}};
    // Reported before the first write, so the panel shows the stage at once.
    report({DriveStage::TestFile, 0, 0, 0, 0});

    // The write phase: the whole file in 1 MB writes, 8 in flight.
    const uint64_t writes = file_bytes / buffer_bytes;
    // started counts writes issued and written counts completions; write k always goes to offset k
    // MB.
    uint64_t started = 0, written = 0;
    const double write_start = monotonic_seconds();
    for (; started < std::min<uint64_t>(writes, file_writes_in_flight); ++started) {
        if (!file.start(started, true, started * buffer_bytes, buffers.data() + started * buffer_bytes, buffer_bytes))
            return failure("the test file could not be written");
    }
    while (const std::optional<DriveCompletion> done = file.wait()) {
        if (!done->ok) {
            file.cancel_all();
            return failure("the test file could not be written");
        }
        ++written;
        if (stop.load()) {
            file.cancel_all();
            return {DriveTestEnd::Stopped, {}, {}, {}};
        }
        const double t = monotonic_seconds() - write_start;
        // The write phase is the first of 17 parts, so halfway through the fraction is 0.5 / 17,
        // about 0.029.
        report({DriveStage::TestFile, 0, 0, t > 0 ? written * static_cast<double>(buffer_bytes) / t : 0,
                static_cast<float>(static_cast<double>(written) / writes / 17)});
        // The freed slot takes the next write with its unchanged buffer, until every write has
        // been issued.
        if (started < writes) {
            if (!file.start(done->slot, true, started * buffer_bytes, buffers.data() + done->slot * buffer_bytes, buffer_bytes)) {
                file.cancel_all();
                return failure("the test file could not be written");
            }
            ++started;
        }
    }
    if (file.in_flight() > 0) {  // a wait failed or took too long
        file.cancel_all();
        return failure("the test file could not be written");
    }

    DriveOutcome outcome;
    // Pass 0 reads and pass 1 writes, since pass == 1 is passed as write.
    for (uint8_t pass = 0; pass < 2; ++pass) {
        for (uint8_t test = 0; test < drive_test_kinds.size(); ++test) {
            // One part for the file and two per test before this row: pass 1, test 2 gives 1 + 8 +
            // 4 = 13, so the row fills 13/17 to 15/17.
            const double parts_before = 1 + pass * 8 + test * 2;
            report({DriveStage::Test, pass, test, 0, static_cast<float>(parts_before / 17)});
            // Called before run_row starts its clock, with no request in flight.
            if (size.before_row) size.before_row(pass, test);
            const RowRun row = run_row(file, buffers.data(), file_bytes, drive_test_kinds[test], pass == 1, size.row_seconds,
                                       stop, [&](double t, double rate) {
                                           // Capped at 1, so draining past the row time does not
                                           // spill into the next row's parts.
                                           const double share = std::min(t / size.row_seconds, 1.0);
                                           report({DriveStage::Test, pass, test, rate,
                                                   static_cast<float>((parts_before + 2 * share) / 17)});
                                       });
            // A stop drops every speed measured so far, while a row without a speed only leaves
            // that entry empty.
            if (row.end == RowEnd::Stopped) return {DriveTestEnd::Stopped, {}, {}, {}};
            (pass == 0 ? outcome.reads : outcome.writes)[test] = row.speed;
        }
    }
    return outcome;
}

// Empty for Done, since a finished test has speeds to show instead.
std::string drive_test_notice(const DriveOutcome& outcome) {
    switch (outcome.end) {
        case DriveTestEnd::Stopped: return "Stopped. The test file is gone; nothing was kept.";
        case DriveTestEnd::Failed: return fmt::format("The test could not run: {}.", outcome.failure);
        case DriveTestEnd::Done: break;
    }
    return {};
}

std::optional<DriveChoice> drive_test_target(const std::optional<std::string>& chosen, const std::vector<DriveChoice>& choices) {
    // With nothing chosen the first choice is taken; a chosen volume that is no longer offered
    // gives none, even when other choices exist.
    if (!chosen) return choices.empty() ? std::nullopt : std::optional(choices.front());
    const auto found = std::find_if(choices.begin(), choices.end(), [&](const DriveChoice& c) { return c.volume == *chosen; });
    return found != choices.end() ? std::optional(*found) : std::nullopt;
}
